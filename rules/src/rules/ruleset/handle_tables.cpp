// The handle tables of the type records: the weapons of each object type,
// the warhead and projectile of each weapon and the debris types of object
// types and warheads, resolved once the rule set's lists and maps are final
// and stored into the records with the rule set's serial.

#include <string>
#include <utility>
#include <vector>

#include "rules/ruleset/lookup.h"
#include "rules/ruleset/projection.h"
#include "rules/ruleset/rule_set.h"

namespace rules::ruleset {

namespace {

// Output element i always belongs to name i: an absent name still pushes an empty handle instead
// of being skipped. Callers can then read the table in step with the name list, and
// validate_resolved_handles relies on the two lengths being equal.
std::vector<std::optional<WeaponHandle>> resolve_weapon_list(const RuleSet& rules,
                                                             const std::vector<std::optional<std::string>>& names) {
  std::vector<std::optional<WeaponHandle>> out;
  out.reserve(names.size());
  for (const auto& name : names) out.push_back(name ? rules.weapon_handle(*name) : std::nullopt);
  return out;
}

std::optional<WeaponHandle> resolve_weapon(const RuleSet& rules, const std::optional<std::string>& name) {
  return name ? rules.weapon_handle(*name) : std::nullopt;
}

RulesError invalid(std::string what) { return RulesError::invalid_saved_state(std::move(what)); }

// An empty handle counts as inside, because a name that resolved to nothing is a legal state and
// not a range error. A filled one must lie below size: with 3 weapons, index 2 passes and index 3
// fails.
template <class Handle>
bool inside(const std::optional<Handle>& handle, std::size_t size) {
  return !handle || handle->index < size;
}

template <class Handle>
bool all_inside(const std::vector<std::optional<Handle>>& handles, std::size_t size) {
  for (const auto& handle : handles) {
    if (!inside(handle, size)) return false;
  }
  return true;
}

// The table must hold one element per debris name, so the length is compared before the range of
// each id. As with handles, an empty element passes.
bool debris_inside(const ResolvedDebris& debris, std::size_t names, std::size_t size) {
  if (debris.types.size() != names) return false;
  for (const auto& id : debris.types) {
    if (id && *id >= size) return false;
  }
  return true;
}

}  // namespace

// Both resolve_handles and the fallback of the debris accessors go through here, so a stored table
// and a freshly resolved list follow the same rule. Names without a voxel animation type keep
// their place as empty elements.
DebrisTypes::List RuleSet::resolve_debris(const std::vector<std::string>& names) const {
  DebrisTypes::List out;
  out.reserve(names.size());
  for (const std::string& name : names) out.push_back(voxel_anim_type_id_by_name(name));
  return out;
}

// Works on a const rule set and returns the tables without storing them. Each output vector is
// filled by one walk over its list, so element i belongs to record i, which is the pairing
// project_resolved_handles uses when it moves them in.
ResolvedHandles RuleSet::resolve_handles() const {
  ResolvedHandles out;
  out.type_weapons.reserve(objects.size());
  for (const object_type::ObjectType& type : objects) {
    // The values follow the field order of TypeWeapons. The two occupant handles share a type, and
    // so do the two lists, so swapping normal and elite would still compile.
    out.type_weapons.push_back(
        {resolve_weapon(*this, type.occupy_weapon), resolve_weapon(*this, type.elite_occupy_weapon),
         resolve_weapon_list(*this, type.weapon_names), resolve_weapon_list(*this, type.elite_weapon_names), serial_});
  }
  out.weapon_parts.reserve(weapons.size());
  for (const weapon_type::WeaponType& weapon : weapons) {
    out.weapon_parts.push_back({weapon.warhead ? warhead_handle(*weapon.warhead) : std::nullopt,
                                weapon.projectile ? projectile_handle(*weapon.projectile) : std::nullopt, serial_});
  }
  out.object_debris.reserve(objects.size());
  for (const object_type::ObjectType& type : objects) {
    out.object_debris.push_back({resolve_debris(type.debris_types), serial_});
  }
  out.warhead_debris.reserve(warheads.size());
  for (const warhead_type::WarheadType& warhead : warheads) {
    out.warhead_debris.push_back({resolve_debris(warhead.debris_types), serial_});
  }
  return out;
}

// A matching serial alone decides that the stored table is used; the names are not compared with
// it. The borrowed result is a view into `type`, so it must not outlive that record or a change to
// its table. For a record with another serial the names are resolved again and the result owns its
// list.
DebrisTypes RuleSet::object_debris_types(const object_type::ObjectType& type) const {
  if (type.resolved_debris.serial == serial_) return DebrisTypes::borrowed(type.resolved_debris.types);
  return DebrisTypes::owned(resolve_debris(type.debris_types));
}

DebrisTypes RuleSet::warhead_debris_types(const warhead_type::WarheadType& warhead) const {
  if (warhead.resolved_debris.serial == serial_) return DebrisTypes::borrowed(warhead.resolved_debris.types);
  return DebrisTypes::owned(resolve_debris(warhead.debris_types));
}

// Hands bound_or_named both routes to the warhead: the stored handle with its serial, and the name
// with the name map. Without a resulting handle the answer is null, so callers must test the
// pointer.
const warhead_type::WarheadType* RuleSet::weapon_warhead(const weapon_type::WeaponType& weapon) const {
  const auto& parts = weapon.weapon_parts;
  const auto handle =
      bound_or_named(std::optional(parts.serial), serial_, parts.warhead, weapon.warhead, warhead_names);
  return handle ? &warhead_by_handle(*handle) : nullptr;
}

// Takes the same two routes as weapon_warhead, with the projectile's handle, name and map, and is
// likewise null when no handle comes out.
const projectile_type::ProjectileType* RuleSet::weapon_projectile(const weapon_type::WeaponType& weapon) const {
  const auto& parts = weapon.weapon_parts;
  const auto handle =
      bound_or_named(std::optional(parts.serial), serial_, parts.projectile, weapon.projectile, projectile_names);
  return handle ? &projectile_by_handle(*handle) : nullptr;
}

// Walks objects, then weapons, then warheads, and returns the first failure. For each record the
// serial is tested before the ranges, since an index means something only against the lists of the
// rule set that issued it.
std::expected<void, RulesError> RuleSet::validate_resolved_handles() const {
  for (const object_type::ObjectType& type : objects) {
    const TypeWeapons& table = type.type_weapons;
    if (table.serial != serial_ || type.resolved_debris.serial != serial_) {
      return std::unexpected(invalid("object type '" + type.id + "' holds handles of another rule set"));
    }
    // A length mismatch and an index out of range share one message. A type with 2 weapon names
    // and a table of 1 element is rejected here even if that one index is valid.
    if (table.weapons.size() != type.weapon_names.size() ||
        table.elite_weapons.size() != type.elite_weapon_names.size() || !inside(table.occupy_weapon, weapons.size()) ||
        !inside(table.elite_occupy_weapon, weapons.size()) || !all_inside(table.weapons, weapons.size()) ||
        !all_inside(table.elite_weapons, weapons.size())) {
      return std::unexpected(invalid("object type '" + type.id + "' names a weapon outside the weapon list"));
    }
    if (!debris_inside(type.resolved_debris, type.debris_types.size(), voxel_anim_types.size())) {
      return std::unexpected(
          invalid("object type '" + type.id + "' names a debris type outside the voxel animation list"));
    }
  }
  for (const weapon_type::WeaponType& weapon : weapons) {
    const WeaponParts& parts = weapon.weapon_parts;
    if (parts.serial != serial_) {
      return std::unexpected(invalid("weapon '" + weapon.name + "' holds handles of another rule set"));
    }
    // Each handle is measured against its own list, the warhead against warheads and the
    // projectile against projectiles. A weapon that names neither has two empty handles and
    // passes.
    if (!inside(parts.warhead, warheads.size()) || !inside(parts.projectile, projectiles.size())) {
      return std::unexpected(
          invalid("weapon '" + weapon.name + "' names a warhead or projectile outside the rule set's lists"));
    }
  }
  for (const warhead_type::WarheadType& warhead : warheads) {
    if (warhead.resolved_debris.serial != serial_) {
      return std::unexpected(invalid("warhead '" + warhead.name + "' holds handles of another rule set"));
    }
    if (!debris_inside(warhead.resolved_debris, warhead.debris_types.size(), voxel_anim_types.size())) {
      return std::unexpected(
          invalid("warhead '" + warhead.name + "' names a debris type outside the voxel animation list"));
    }
  }
  return {};
}

}  // namespace rules::ruleset

namespace rules::ruleset::projection {

// All tables are resolved before the first one is stored, so resolution reads the rule set in one
// unchanged state. The loops index the tables by record position without a bounds check, which
// holds because the tables were sized from these same lists and nothing here adds or removes
// records.
void project_resolved_handles(RuleSet& rules) {
  ResolvedHandles resolved = rules.resolve_handles();
  for (std::size_t i = 0; i < rules.objects.size(); ++i) {
    object_type::ObjectType::project_resolved_weapons(rules.objects[i], std::move(resolved.type_weapons[i]));
    rules.objects[i].resolved_debris = std::move(resolved.object_debris[i]);
  }
  for (std::size_t i = 0; i < rules.weapons.size(); ++i) {
    rules.weapons[i].weapon_parts = std::move(resolved.weapon_parts[i]);
  }
  for (std::size_t i = 0; i < rules.warheads.size(); ++i) {
    rules.warheads[i].resolved_debris = std::move(resolved.warhead_debris[i]);
  }
}

}  // namespace rules::ruleset::projection
