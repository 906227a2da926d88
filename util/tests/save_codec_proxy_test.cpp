// Types saved as another type: a writer may take a view of the proxy, and a
// reader may refuse what it read, with the refusal's own text in every form.

#include <gtest/gtest.h>

#include <expected>

#include "save_codec_test_support.h"
#include "sim/snapshot/saved_ids.h"

namespace {

using namespace codec_test;
namespace layout = util::save_codec::layout;

struct PercentError {
  std::uint8_t value = 0;
  std::string message() const { return fmt::format("{} is above 100 percent", value); }
};

// Saved as a u8 that must not exceed 100.
struct Percent {
  std::uint8_t value = 0;
};

// Three words saved as a list; to_proxy lends them as a span.
struct Triple {
  std::array<std::uint16_t, 3> words{};
};

struct Gauge {
  Percent fill;
  Triple marks;
  static constexpr std::string_view kSavedName = "Gauge";
  template <class V>
  void fields(V& v) {
    v.field("fill", fill);
    v.field("marks", marks);
  }
};

}  // namespace

template <>
struct util::save_codec::ProxyForm<Percent> {
  using Proxy = std::uint8_t;
  static Proxy to_proxy(const Percent& p) { return p.value; }
  static std::expected<void, PercentError> from_proxy(Percent& p, Proxy&& value) {
    if (value > 100) return std::unexpected(PercentError{value});
    p.value = value;
    return {};
  }
};

template <>
struct util::save_codec::ProxyForm<Triple> {
  using Proxy = std::vector<std::uint16_t>;
  static std::span<const std::uint16_t> to_proxy(const Triple& t) { return t.words; }
  static void from_proxy(Triple& t, Proxy&& words) {
    for (std::size_t i = 0; i < t.words.size() && i < words.size(); ++i) t.words[i] = words[i];
  }
};

namespace {

TEST(SaveCodecProxy, ViewsWriteAsTheProxy) {
  const Gauge gauge{{42}, {{1, 2, 258}}};
  EXPECT_EQ(encoded(gauge), "2a 03 00 00 00 00 00 00 00 01 00 02 00 02 01");
  auto back = sc::deserialize<Gauge>(*sc::serialize(gauge));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->value.fill.value, 42);
  EXPECT_EQ(back->value.marks.words, (std::array<std::uint16_t, 3>{1, 2, 258}));
  EXPECT_EQ(*sc::to_json_text(gauge), R"({"fill":42,"marks":[1,2,258]})");
  EXPECT_EQ(*layout::describe<Gauge>(), "Gauge\nGauge struct{fill:u8,marks:seq<u16>}\n");
  EXPECT_TRUE(sim::snapshot::saved_ids::walk(gauge, 0));
}

TEST(SaveCodecProxy, RefusalsCarryTheirOwnText) {
  EXPECT_EQ(read_error<Gauge>("65 00 00 00 00 00 00 00 00"), "101 is above 100 percent");
  EXPECT_EQ(read_error<Gauge>("64 00 00 00 00 00 00 00 00"), "ok");
  auto json = sc::from_json_text<Gauge>(R"({"fill":200,"marks":[]})");
  ASSERT_FALSE(json);
  EXPECT_EQ(json.error().message(), "200 is above 100 percent");
  // A refused map key is refused the same way.
  auto key = sc::from_json_text<
      std::map<Percent, std::uint8_t, decltype([](Percent a, Percent b) { return a.value < b.value; })>>(
      R"({"101":1})");
  ASSERT_FALSE(key);
  EXPECT_EQ(key.error().message(), "101 is above 100 percent");
}

}  // namespace
