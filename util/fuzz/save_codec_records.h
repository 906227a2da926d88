/*
 * Describes each record to the codec through a fields template, which hands a visitor the name and
 * a reference of each member in turn. Record and JsonRecord are the roots, and both reach Legacy,
 * Tree and Order. Order and Speed have no fields function, so the specialisations after the
 * namespace give their names, matched to alternatives and enumerators by position. The layout
 * tables of the fuzz target refer to these types, fields and variants by the same strings, so a
 * rename has to be made in both places.
 */
#pragma once

// The records the save codec fuzz target reads, shared with its seed writer:
// every kind of saved form, and a layout with fields added since.

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <unordered_map>
#include <variant>
#include <vector>
#include "save_codec_test_support.h"
#include "util/native_x87.h"
#include "util/save_codec/save_codec.h"

namespace save_codec_fuzz {

namespace sc = util::save_codec;
using codec_test::Cell;
using codec_test::InternedId;

// With no members, a list of these differs from another only in its length.
struct Empty {
  static constexpr std::string_view kSavedName = "Empty";
  template <class V>
  void fields(V&) {}
};

// It has no kSavedName of its own; its name and those of the other alternatives come from the
// variant table of Order.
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

// The values 0 to 3 are also the positions in EnumForm's kVariants. The fuzz target treats Added
// as a later addition, so it stays at the end, where it doesn't shift the others.
enum class Speed : std::uint8_t { Slow, Normal, Fast, Added };

// A tree holds itself through a vector and a pointer, both of which allow an incomplete type. A
// default tree has no children and a null next, which ends the recursion. The unique_ptr makes
// Tree move-only, and with it Record and JsonRecord.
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

// The earlier layout in the fuzz target lacks triple, name and timing. Two of them sit between
// older fields and one at the end, so filling them in happens in the middle of a record as well as
// after its last old field.
struct Legacy {
  std::int32_t a = 0;
  std::array<std::int32_t, 3> triple{};
  // Three states must stay apart: no outer value, an outer value that holds nothing, and a string,
  // which may be empty.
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
  // This map has no fixed iteration order, yet the round trip compares the bytes written from two
  // separately built maps, so the written order must not depend on it.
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
    // Of these fields only by_id and empties pass kJsonDefault, so the JSON reads cover fields
    // with and without it.
    v.field("by_id", by_id, sc::kJsonDefault);
    v.field("keys", keys);
    v.field("empties", empties, sc::kJsonDefault);
    v.field("tree", tree);
    v.field("speed", speed);
  }
};

}  // namespace save_codec_fuzz

// Entry i describes alternative i of the std::variant, so the two lists must change together:
// index 1 is Cell, saved as "Move", and index 3 is the pair, saved as "Tagged". The kind follows
// the alternative's shape.
template <>
struct util::save_codec::VariantForm<save_codec_fuzz::Order> {
  static constexpr std::string_view kName = "Order";
  static constexpr std::array<VariantInfo, 4> kVariants = {{
      {"Stop", VariantKind::Unit},
      {"Move", VariantKind::Newtype},
      {"Attack", VariantKind::Struct},
      {"Tagged", VariantKind::Tuple},
  }};
};

// Entry i names the enumerator with value i, so Fast, which is 2, is "Fast" in the table.
template <>
struct util::save_codec::EnumForm<save_codec_fuzz::Speed> {
  static constexpr std::string_view kName = "Speed";
  static constexpr std::array<std::string_view, 4> kVariants = {"Slow", "Normal", "Fast", "Added"};
};
