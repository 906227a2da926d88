/*
 * Converts between byte vectors and spaced hex text, and wraps the codec so that a test can
 * compare a whole write or read as one string. The encoded function serializes and then formats,
 * while read_error parses, deserializes and keeps only the outcome. The sample types list their
 * fields through a fields() visitor, and types that are not plain records get a codec
 * specialization at the end. Those specializations stand outside codec_test because they must be
 * declared in a namespace enclosing the codec's own.
 */
#pragma once

// Helpers shared by the save codec tests and fuzz targets: hex text of bytes
// and a few small records with every kind of saved form.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "util/error.h"
#include "util/save_codec/save_codec.h"

namespace codec_test {

namespace sc = util::save_codec;

// "01 02 ff" for {1, 2, 255}.
inline std::string hex(std::span<const std::uint8_t> bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // The space goes before each byte but the first, so the text has no trailing space and empty
    // input gives an empty string.
    if (i > 0) out += ' ';
    out += fmt::format("{:02x}", bytes[i]);
  }
  return out;
}

// Bytes from "01 02 ff" (spaces ignored).
inline std::vector<std::uint8_t> bytes(std::string_view text) {
  std::vector<std::uint8_t> out;
  std::string digits;
  for (char c : text) {
    if (c == ' ') continue;
    digits += c;
    // Digits are paired across spaces, so "0 1" gives one byte, and a single digit left at the end
    // is dropped without an error.
    if (digits.size() == 2) {
      // A pair that does not begin with a number makes std::stoul throw, which fails the calling
      // test.
      out.push_back(static_cast<std::uint8_t>(std::stoul(digits, nullptr, 16)));
      digits.clear();
    }
  }
  return out;
}

template <class T>
std::string encoded(const T& value) {
  auto out = sc::serialize(value);
  // The prefix keeps a failure from matching expected hex, and the test output then shows the
  // reason.
  if (!out) return "error: " + out.error().message();
  return hex(*out);
}

// The error text of reading a T from the bytes, or "ok".
template <class T>
std::string read_error(std::string_view hex_text) {
  const auto input = bytes(hex_text);
  auto r = sc::deserialize<T>(input);
  // "ok" does not mean all input was used; leftover bytes are not reported here.
  return r ? std::string("ok") : r.error().message();
}

struct Cell {
  std::int16_t x = 0;
  std::int16_t y = 0;
  static constexpr std::string_view kSavedName = "Cell";
  template <class V>
  void fields(V& v) {
    v.field("x", x);
    v.field("y", y);
  }
  friend bool operator==(const Cell&, const Cell&) = default;
  friend auto operator<=>(const Cell&, const Cell&) = default;
};

// A number that names an interned string; saved as the newtype "InternedId".
struct InternedId {
  std::uint32_t value = 0;
  // Defaulting the three-way comparison also supplies equality, which records holding an id rely
  // on.
  friend auto operator<=>(const InternedId&, const InternedId&) = default;
};

// Has no saved name of its own; as an alternative of Order it is named by the variant table below.
struct Attack {
  std::uint64_t target = 0;
  bool force = false;
  template <class V>
  void fields(V& v) {
    v.field("target", target);
    v.field("force", force);
  }
  friend bool operator==(const Attack&, const Attack&) = default;
};

// Stop, Move(Cell), Attack { target, force }.
using Order = std::variant<std::monostate, Cell, Attack>;

enum class Speed : std::uint8_t { Slow, Normal, Fast };

// Checksum(u8), or a kind that is never saved.
struct TriggerMovie {};
using Continuation = std::variant<std::uint8_t, TriggerMovie>;

struct Unit {
  std::uint32_t id = 0;
  Cell at;
  // Takes a tag byte, then two more bytes when present, so a Unit is 9 or 11 bytes long.
  std::optional<std::int16_t> hp;
  static constexpr std::string_view kSavedName = "Unit";
  template <class V>
  void fields(V& v) {
    v.field("id", id);
    v.field("at", at);
    v.field("hp", hp);
  }
  friend bool operator==(const Unit&, const Unit&) = default;
};

struct Scene {
  std::vector<Unit> units;
  std::map<std::uint32_t, Order> orders;
  static constexpr std::string_view kSavedName = "Scene";
  template <class V>
  void fields(V& v) {
    v.field("units", units);
    v.field("orders", orders);
  }
  friend bool operator==(const Scene&, const Scene&) = default;
};

}  // namespace codec_test

template <>
struct util::save_codec::NewtypeForm<codec_test::InternedId> {
  static constexpr std::string_view kName = "InternedId";
  using Inner = std::uint32_t;
  static Inner get(const codec_test::InternedId& v) { return v.value; }
  static void set(codec_test::InternedId& v, Inner inner) { v.value = inner; }
};

template <>
struct util::save_codec::VariantForm<codec_test::Order> {
  static constexpr std::string_view kName = "Order";
  // Entries follow the order of the alternatives in Order: the empty state is Stop, Cell is Move,
  // Attack keeps its fields.
  static constexpr std::array<VariantInfo, 3> kVariants = {{
      {"Stop", VariantKind::Unit},
      {"Move", VariantKind::Newtype},
      {"Attack", VariantKind::Struct},
  }};
};

template <>
struct util::save_codec::EnumForm<codec_test::Speed> {
  static constexpr std::string_view kName = "Speed";
  // The order has to match the enumerators, since names are found by index.
  static constexpr std::array<std::string_view, 3> kVariants = {"Slow", "Normal", "Fast"};
};

template <>
struct util::save_codec::VariantForm<codec_test::Continuation> {
  static constexpr std::string_view kName = "Continuation";
  // The second alternative still needs an entry to keep the table as long as the variant, but it
  // is marked as having no written form.
  static constexpr std::array<VariantInfo, 2> kVariants = {{
      {"Checksum", VariantKind::Newtype},
      {"TriggerMovie", VariantKind::Unwritable},
  }};
};
