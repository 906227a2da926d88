#pragma once

// The interner's cache of the rule set's handles for every interned name,
// valid for the rule set (and the art registry's animation table) whose
// serials it holds. The rules are any type with the rule set's lookups by
// name (a RuleSet in play, a small fake in tests).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rules/object_type/category.h"

namespace sim::intern::type_handle_table {

using rules::object_type::ObjectCategory;

using Handle = std::optional<std::uint32_t>;
// One entry per object category, in the rules' order (Infantry, Vehicle,
// Aircraft, Building).
using PerCategory = std::array<Handle, 4>;

inline constexpr std::array<ObjectCategory, 4> kCategories = {ObjectCategory::Infantry, ObjectCategory::Vehicle,
                                                              ObjectCategory::Aircraft, ObjectCategory::Building};

// The lookups by name the table is built from.
template <class Rules>
concept TypeRules = requires(const Rules& rules, std::string_view name, ObjectCategory category) {
  { rules.serial() } -> std::convertible_to<std::uint64_t>;
  { rules.type_handle(name) } -> std::convertible_to<Handle>;
  { rules.type_array_index(category, name) } -> std::convertible_to<Handle>;
  { rules.type_handle_in_category(category, name) } -> std::convertible_to<Handle>;
  { rules.projectile_handle(name) } -> std::convertible_to<Handle>;
  { rules.warhead_handle(name) } -> std::convertible_to<Handle>;
  { rules.weapon_handle(name) } -> std::convertible_to<Handle>;
  { rules.drop_zone_anim() } -> std::convertible_to<std::optional<std::string_view>>;
  { rules.art().anim_config_handle(name) } -> std::convertible_to<Handle>;
  { rules.art().anim_configs_serial() } -> std::convertible_to<std::uint64_t>;
};

struct TypeHandleTable {
  // Rows by interned id; rows 1 to 6 always have one length.
  std::vector<Handle> handles;
  std::vector<PerCategory> array_indices;
  std::vector<PerCategory> category_handles;
  std::vector<Handle> projectiles;
  std::vector<Handle> warheads;
  std::vector<Handle> weapons;
  std::vector<Handle> anim_configs;
  Handle drop_zone_anim;
  std::uint64_t anim_rules_serial = 0;
  std::uint64_t anim_configs_serial = 0;
  // 0: bound to no rule set.
  std::uint64_t rules_serial = 0;

  friend bool operator==(const TypeHandleTable&, const TypeHandleTable&) = default;

  // Whether rows 1 to 6 answer for the id under these rules.
  template <class Rules>
  bool types_usable(std::uint32_t id, const Rules& rules) const {
    return id < handles.size() && rules_serial == rules.serial();
  }
  // Whether the animation part is current for these rules.
  template <class Rules>
  bool anims_current(const Rules& rules) const {
    return anim_rules_serial == rules.serial() && anim_configs_serial == rules.art().anim_configs_serial();
  }

  // Extends the table over every name: the animation part is rebuilt from
  // id 0 when its serials are stale; the type part grows only while it
  // belongs to these rules.
  template <TypeRules Rules>
  void cover(const Rules& rules, std::span<const std::string> names) {
    const auto& art = rules.art();
    std::size_t start = 0;
    if (anims_current(rules)) {
      start = anim_configs.size();
    } else {
      anim_configs.clear();
      const std::optional<std::string_view> drop_zone = rules.drop_zone_anim();
      drop_zone_anim = drop_zone ? Handle(art.anim_config_handle(*drop_zone)) : std::nullopt;
      anim_rules_serial = rules.serial();
      anim_configs_serial = art.anim_configs_serial();
    }
    for (std::size_t id = start; id < names.size(); ++id) anim_configs.push_back(art.anim_config_handle(names[id]));

    if (rules_serial != rules.serial()) return;
    for (std::size_t id = handles.size(); id < names.size(); ++id) {
      const std::string_view name = names[id];
      handles.push_back(rules.type_handle(name));
      PerCategory indices;
      PerCategory in_category;
      for (std::size_t c = 0; c < kCategories.size(); ++c) {
        indices[c] = rules.type_array_index(kCategories[c], name);
        in_category[c] = rules.type_handle_in_category(kCategories[c], name);
      }
      array_indices.push_back(indices);
      category_handles.push_back(in_category);
      projectiles.push_back(rules.projectile_handle(name));
      warheads.push_back(rules.warhead_handle(name));
      weapons.push_back(rules.weapon_handle(name));
    }
  }

  // Whether both parts already cover every one of `names` names.
  template <class Rules>
  bool covers(const Rules& rules, std::size_t names) const {
    const bool types_done = handles.size() >= names || rules_serial != rules.serial();
    return types_done && anims_current(rules) && anim_configs.size() >= names;
  }
};

}  // namespace sim::intern::type_handle_table
