#pragma once

// The rule bindings of a world: the rule set's type names interned, the
// interner's type-handle table bound to the rule set with the fixed rule
// handles resolved, and the two animation lists the bridge logic reads. Each
// receives only the fields it changes and runs again after the rules
// change. None fails.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/intern/intern.h"
#include "sim/intern/rule_handles.h"

namespace sim::world::sim_construction {

// Looks the upper-cased name up; pushes a copy when it is missing.
inline intern::InternedId intern_missing(intern::StringInterner& interner, std::string_view name) {
  if (const auto id = interner.get(name)) return *id;
  return interner.push(std::string(name));
}

// Rules that list their super-weapon types.
template <class Rules>
concept ListsSuperWeaponTypes = requires(const Rules& rules) {
  { rules.super_weapon_type_names() };
};

// The type arrays of the four object categories in order, then the
// super-weapon types; names already present keep their ids, so the walk is
// idempotent.
template <class Rules>
void intern_rule_type_ids(intern::StringInterner& interner, const Rules& rules) {
  for (const auto category : intern::type_handle_table::kCategories) {
    for (const auto& name : rules.type_array_ids(category)) intern_missing(interner, name);
  }
  if constexpr (ListsSuperWeaponTypes<Rules>) {
    for (const auto& name : rules.super_weapon_type_names()) intern_missing(interner, name);
  }
}

// Rules that name one further type among their general rules for the
// world to intern.
template <class Rules>
concept NamesGeneralType = requires(const Rules& rules) {
  { rules.general_type_name() } -> std::convertible_to<std::optional<std::string_view>>;
};

template <class Rules>
void resolve_type_handles(intern::StringInterner& interner,
                          std::optional<type_handle_table::ResolvedRuleHandles>& rule_handles, const Rules& rules) {
  interner.bind_types(rules);
  rule_handles = type_handle_table::ResolvedRuleHandles::resolve(rules, interner);
  if constexpr (NamesGeneralType<Rules>) {
    const std::optional<std::string_view> name = rules.general_type_name();
    if (name && !name->empty()) intern_missing(interner, *name);
  }
}

// The first list is the bridge explosion animations, the second the
// animations of a bridge cell's fallout; order and repeats are kept.
template <class Rules>
void resolve_rule_animation_lists(intern::StringInterner& interner,
                                  std::array<std::vector<intern::InternedId>, 2>& lists, const Rules& rules) {
  auto intern_all = [&interner](const auto& names) {
    std::vector<intern::InternedId> ids;
    ids.reserve(names.size());
    for (const auto& name : names) ids.push_back(intern_missing(interner, name));
    return ids;
  };
  lists[0] = intern_all(rules.bridge_explosion_anims());
  lists[1] = intern_all(rules.bridge_fallout_anims());
}

}  // namespace sim::world::sim_construction
