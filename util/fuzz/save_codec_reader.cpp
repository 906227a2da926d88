// Reads fuzzer input as saved records of every form, in the current layout,
// under an earlier layout and as JSON text. Each read must fail cleanly or
// give a value whose bytes read back to the same value.

#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "save_codec_test_support.h"
#include "sim/snapshot/saved_ids.h"
#include "util/native_x87.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using codec_test::Cell;
using codec_test::InternedId;

struct Empty {
  static constexpr std::string_view kSavedName = "Empty";
  template <class V>
  void fields(V&) {}
};

struct Attack {
  std::uint64_t target = 0;
  bool force = false;
  std::vector<std::uint8_t> data;
  template <class V>
  void fields(V& v) {
    v.field("target", target);
    v.field("force", force);
    v.field("data", data);
  }
};

struct Stop {};

using Order = std::variant<Stop, Cell, Attack, std::pair<std::uint32_t, std::string>>;

enum class Speed : std::uint8_t { Slow, Normal, Fast, Added };

struct Tree {
  std::vector<Tree> children;
  std::unique_ptr<Tree> next;
  std::optional<std::string> label;
  static constexpr std::string_view kSavedName = "Tree";
  template <class V>
  void fields(V& v) {
    v.field("children", children);
    v.field("next", next);
    v.field("label", label);
  }
};

struct Legacy {
  std::int32_t a = 0;
  std::array<std::int32_t, 3> triple{};
  std::optional<std::optional<std::string>> name;
  std::vector<std::string> names;
  Cell at;
  std::map<std::int8_t, std::optional<std::uint16_t>> timing;
  static constexpr std::string_view kSavedName = "Legacy";
  template <class V>
  void fields(V& v) {
    v.field("a", a);
    v.field("triple", triple);
    v.field("name", name);
    v.field("names", names);
    v.field("at", at);
    v.field("timing", timing);
  }
};

struct Record {
  bool flag = false;
  std::uint8_t byte = 0;
  std::int64_t wide = 0;
  sc::u128 mask = 0;
  double real = 0;
  util::native_x87::NativeF32Bits bits;
  std::array<util::native_x87::NativeF64Bits, 3> doubles{};
  std::string text;
  std::vector<Order> orders;
  std::map<std::uint32_t, std::set<std::uint64_t>> sets;
  std::unordered_map<std::string, std::vector<std::string>> sections;
  std::map<InternedId, Cell> by_id;
  std::set<std::pair<std::string, std::string>> keys;
  std::vector<Empty> empties;
  std::deque<Speed> speeds;
  std::tuple<std::uint16_t, std::uint16_t, std::int32_t> triple{};
  Legacy legacy;
  Tree tree;
  static constexpr std::string_view kSavedName = "Record";
  template <class V>
  void fields(V& v) {
    v.field("flag", flag);
    v.field("byte", byte);
    v.field("wide", wide);
    v.field("mask", mask);
    v.field("real", real);
    v.field("bits", bits);
    v.field("doubles", doubles);
    v.field("text", text);
    v.field("orders", orders);
    v.field("sets", sets);
    v.field("sections", sections);
    v.field("by_id", by_id);
    v.field("keys", keys);
    v.field("empties", empties);
    v.field("speeds", speeds);
    v.field("triple", triple);
    v.field("legacy", legacy);
    v.field("tree", tree);
  }
};

// The JSON form has no 128-bit numbers; this record leaves them out.
struct JsonRecord {
  Legacy legacy;
  std::vector<Order> orders;
  std::map<InternedId, Cell> by_id;
  std::set<std::pair<std::string, std::string>> keys;
  std::vector<Empty> empties;
  Tree tree;
  std::optional<Speed> speed;
  static constexpr std::string_view kSavedName = "JsonRecord";
  template <class V>
  void fields(V& v) {
    v.field("legacy", legacy);
    v.field("orders", orders);
    v.field("by_id", by_id, sc::kJsonDefault);
    v.field("keys", keys);
    v.field("empties", empties, sc::kJsonDefault);
    v.field("tree", tree);
    v.field("speed", speed);
  }
};

}  // namespace

template <>
struct util::save_codec::VariantForm<Order> {
  static constexpr std::string_view kName = "Order";
  static constexpr std::array<VariantInfo, 4> kVariants = {{
      {"Stop", VariantKind::Unit},
      {"Move", VariantKind::Newtype},
      {"Attack", VariantKind::Struct},
      {"Tagged", VariantKind::Tuple},
  }};
};

template <>
struct util::save_codec::EnumForm<Speed> {
  static constexpr std::string_view kName = "Speed";
  static constexpr std::array<std::string_view, 4> kVariants = {"Slow", "Normal", "Fast", "Added"};
};

namespace {

// Decoding the re-encoded value gives the same bytes again.
template <class T>
void check_round_trip(const T& value) {
  auto once = sc::serialize(value);
  if (!once) return;
  auto back = sc::deserialize<T>(*once);
  if (!back || !back->rest.empty()) std::abort();
  auto twice = sc::serialize(back->value);
  if (!twice || *twice != *once) std::abort();
}

constexpr std::string_view kLegacyLacks[] = {"triple", "name", "timing"};
constexpr std::string_view kLegacyRemoves[] = {"names", "a"};
constexpr std::string_view kCellLacks[] = {"y"};
constexpr sc::FieldList kLacking[] = {{"Legacy", kLegacyLacks}, {"Cell", kCellLacks}};
constexpr sc::FieldList kRemoved[] = {{"Legacy", kLegacyRemoves}};
constexpr std::uint8_t kTriple[] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 9};
constexpr std::uint8_t kShortName[] = {1};
constexpr sc::AbsentBytes kAbsent[] = {{"Legacy", "triple", kTriple}, {"Legacy", "name", kShortName}};
constexpr sc::AbsentVariant kAddedVariants[] = {{"Speed", "Added"}, {"Order", "Tagged"}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0] % 4;
  const std::span<const std::uint8_t> input(data + 1, size - 1);
  switch (mode) {
    case 0: {
      auto read = sc::deserialize<Record>(input);
      if (read) {
        check_round_trip(read->value);
        (void)sim::snapshot::saved_ids::walk(read->value, 8);
      }
      break;
    }
    case 1: {
      const bool with_absent = !input.empty() && (input[0] & 1);
      const sc::PreviousLayout previous{
          .lacking_fields = kLacking,
          .absent_bytes = with_absent ? std::span<const sc::AbsentBytes>(kAbsent) : std::span<const sc::AbsentBytes>(),
          .removed_fields = kRemoved,
          .absent_variants = kAddedVariants};
      std::vector<sc::Insertion> insertions;
      std::vector<sc::Removal> removals;
      auto read = sc::deserialize_previous_with_removals<Record>(input, previous, insertions, removals);
      for (const sc::Removal& r : removals) {
        if (r.start > input.size() || r.length > input.size() - r.start) std::abort();
      }
      for (const sc::Insertion& i : insertions) {
        if (i.position > input.size()) std::abort();
      }
      if (read) check_round_trip(read->value);
      break;
    }
    case 2: {
      const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
      auto read = sc::from_json_text<JsonRecord>(text);
      if (read) {
        auto written = sc::to_json_text(*read);
        if (!written) std::abort();
        auto again = sc::from_json_text<JsonRecord>(*written);
        if (!again || *sc::to_json_text(*again) != *written) std::abort();
      }
      break;
    }
    default: {
      auto read = sc::deserialize<std::vector<Tree>>(input);
      if (read) check_round_trip(read->value);
      break;
    }
  }
  return 0;
}
