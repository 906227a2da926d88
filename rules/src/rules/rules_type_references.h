#pragma once

// The type references that the rules name by key, resolved after the passes,
// and the fixed key tables through which they reach a rule set.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/object_type/category.h"

namespace rules::ruleset {
class RuleSet;
}

namespace rules::rules_type_references {

// How a pointer setter stores its name: an empty name absent, as written,
// or absent and otherwise ASCII upper-cased.
enum class PointerForm : std::uint8_t { OptionalName, PlainName, UpperOptionalName };

struct PointerRow {
  std::string_view key;
  PointerForm form;
};

// What a list setter stores: the list as written, each name upper-cased,
// only the names of known types of the row's category, the construction
// yards, or nothing.
enum class ListForm : std::uint8_t { AsWritten, Upper, KnownTypes, BuildConst, Nothing };

struct ListRow {
  std::string_view key;
  ListForm form;
  object_type::ObjectCategory category;  // for KnownTypes and BuildConst
};

extern const std::array<PointerRow, 46> kPointers;
extern const std::array<PointerRow, 9> kDefaultParticleSystems;
extern const std::array<PointerRow, 1> kNpatchPointers;
extern const std::array<PointerRow, 2> kOnyxPointers;  // kept only the Onyx way
extern const std::array<ListRow, 23> kLists;

// A layer's value for a pointer key: the layer names a type, or it gives
// the key without naming one (a cleared reference).
struct PointerValue {
  std::optional<std::string> name;  // none: cleared
};

// The rule-set fields that apply_to writes, one per table row.
struct TypeReferenceFields {
  std::array<std::optional<std::string>, 46> pointers{};
  std::array<std::optional<std::string>, 9> default_particle_systems{};
  std::array<std::optional<std::string>, 1> npatch_pointers{};
  std::array<std::optional<std::string>, 2> onyx_pointers{};
  // By row of kLists; the BuildConst, BuildTech and base-defense rows live
  // in the rule set's own lists and stay empty here.
  std::array<std::vector<std::string>, 23> lists{};

  // The field of a pointer key of any table, none for another key.
  const std::optional<std::string>* pointer(std::string_view key) const;
  // The field of a list key, none for another key.
  const std::vector<std::string>* list(std::string_view key) const;
};

struct RulesTypeReferences {
  // Single-type reference keys to the type name their value gives.
  std::map<std::string, std::string> pointers;
  // List reference keys to the type names of their value, in order.
  std::map<std::string, std::vector<std::string>> lists;

  static constexpr std::string_view kSavedName = "RulesTypeReferences";
  template <class V>
  void fields(V& v) {
    v.field("pointers", pointers);
    v.field("lists", lists);
  }
  friend bool operator==(const RulesTypeReferences&, const RulesTypeReferences&) = default;

  // One layer's value of a pointer key; nothing changes without a value or
  // for a key that is not kept (matched exactly).
  void read_pointer(std::string_view key, const std::optional<PointerValue>& value);
  // One layer's list for a list key; nothing changes without a value or for
  // another key.
  void read_list(std::string_view key, const std::optional<std::vector<std::string>>& value);
  // The current name of a pointer key.
  std::optional<std::string_view> pointer(std::string_view key) const;
  // Writes every table row into the rule set, whose category index must be
  // built; the Onyx rows only the Onyx way.
  void apply_to(ruleset::RuleSet& rules) const;
};

}  // namespace rules::rules_type_references
