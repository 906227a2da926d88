/*
 * Turns a weapon index into a weapon of the rules and chooses the index an attacker uses against a
 * target. A slot of the type first becomes a record, which is then looked up in the rule set,
 * along with its warhead and projectile, by handle or by name. The choice runs those lookups on
 * slots 0 and 1 and then tries its cases in a fixed order, where the first match decides. Nothing
 * is kept between calls.
 */
#include "sim/game_entity/combat/combat_weapon.h"

#include "rules/object_type.h"
#include "rules/projectile_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "rules/weapon_type.h"
#include "sim/game_entity/combat/veterancy.h"

namespace sim::combat::combat_weapon {

namespace {

using rules::object_type::ObjectType;
using rules::ruleset::RuleSet;

// A 32-bit float held as bits compared with a positive constant: negative
// values, -0 and NaNs compare below.
bool at_least(std::uint32_t bits, std::uint32_t positive) {
  constexpr std::uint32_t kSign = 0x80000000;
  constexpr std::uint32_t kInfinity = 0x7F800000;
  // With the sign bit clear, float bit patterns sort as unsigned integers in the order of their
  // values, so plain integer comparison is enough. Infinity passes; a pattern above it is a NaN.
  if ((bits & kSign) != 0 || bits > kInfinity) return false;
  return bits >= positive;
}

bool wet_land(std::uint8_t land_type) { return land_type == 2 || land_type == 6; }

std::int32_t naval_targeting_weapon(const ObjectType& attacker, const std::optional<TargetFacts>& target) {
  // The -1 results do not mean that nothing fires: what_weapon_should_i_use turns them into index
  // 0.
  if (!target || !target->techno || target->type == nullptr) return -1;
  const ObjectType& t = *target->type;
  switch (attacker.behaviour.naval_targeting) {
    case 0:
      // An underwater target that is cloaked would give -1; no cloak record
      // is read here.
      return 0;
    case 1:
      return t.behaviour.underwater ? 1 : 0;
    case 2:
      return t.behaviour.underwater ? 0 : -1;
    case 3:
      return (t.role.organic || t.behaviour.unnatural) ? 1 : 0;
    case 4:
      // Only a target that is neither speed type 3 nor organic gets the secondary here.
      if (static_cast<std::int32_t>(t.movement.speed_type) == 3) return 0;
      return t.role.organic ? 0 : 1;
    case 5:
      return 0;
    case 6:
      return -1;
    default:
      return 0;
  }
}

}  // namespace

std::uint16_t rank_of(std::uint32_t bits) {
  // Elite is tested first because an elite value passes the veteran test too.
  if (at_least(bits, veterancy::kRawElite)) return 200;
  if (at_least(bits, veterancy::kRawVeteran)) return 100;
  return 0;
}

std::optional<WeaponRecord> weapon_for_index(const ObjectType& type, std::uint16_t rank, std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= type.weapon_record_count()) return std::nullopt;
  const auto at = static_cast<std::size_t>(index);
  // An elite object whose slot names no elite weapon keeps the normal one. The name and the handle
  // list follow the same flag, so they describe the same weapon.
  const bool elite = rank >= 200 && type.elite_weapon_at(at).has_value();
  const std::optional<std::string_view> name = elite ? type.elite_weapon_at(at) : type.weapon_at(at);
  const auto& handles = elite ? type.type_weapons.elite_weapons : type.type_weapons.weapons;
  WeaponRecord record;
  record.name = name.value_or(std::string_view{});
  if (at < handles.size() && handles[at]) {
    record.handle_kind = 1;
    record.handle_index = handles[at]->index;
  }
  record.rules_serial = type.type_weapons.serial;
  record.flh = type.weapon_flh(index, elite);
  return record;
}

const rules::weapon_type::WeaponType* resolve(const RuleSet& rules, const WeaponRecord& record) {
  if (record.name.empty()) return nullptr;
  // A matching serial makes the handle final: a named record without a handle gives null, and its
  // name is not tried.
  if (record.rules_serial == rules.serial()) {
    return record.handle_kind == 1 ? rules.weapon_at(record.handle_index) : nullptr;
  }
  return rules.weapon(record.name);
}

const rules::warhead_type::WarheadType* warhead_of(const RuleSet& rules, const rules::weapon_type::WeaponType& weapon) {
  // Unlike in resolve, a missing handle under a matching serial still falls through to the lookup
  // by name.
  if (weapon.weapon_parts.serial == rules.serial() && weapon.weapon_parts.warhead) {
    return rules.warhead_at(weapon.weapon_parts.warhead->index);
  }
  return weapon.warhead ? rules.warhead(*weapon.warhead) : nullptr;
}

const rules::projectile_type::ProjectileType* projectile_of(const RuleSet& rules,
                                                            const rules::weapon_type::WeaponType& weapon) {
  if (weapon.weapon_parts.serial == rules.serial() && weapon.weapon_parts.projectile) {
    return rules.projectile_at(weapon.weapon_parts.projectile->index);
  }
  return weapon.projectile ? rules.projectile(*weapon.projectile) : nullptr;
}

// The result holds a view of the name and pointers from the rules, so it must not outlive either.
std::optional<SelectedWeapon> selected_weapon(const RuleSet& rules, std::int32_t index, const WeaponRecord& record) {
  const auto* weapon = resolve(rules, record);
  if (weapon == nullptr) return std::nullopt;
  const auto* warhead = warhead_of(rules, *weapon);
  if (warhead == nullptr) return std::nullopt;
  return SelectedWeapon{
      record.name, weapon,          warhead, index, record.origin, record.occupant_index, record.air_capable_occupants,
      record.flh,  slot_byte(index)};
}

bool verses_is_zero(const rules::warhead_type::WarheadType* warhead, const ObjectType& target) {
  // A missing warhead counts as not zero, so it never rules a weapon out in the choice below.
  if (warhead == nullptr) return false;
  // +0.0 or -0.0.
  return (warhead->interaction(target.armor_id()).multiplier.bits() & ~(std::uint64_t{1} << 63)) == 0;
}

std::int32_t what_weapon_should_i_use(const RuleSet& rules, const ObjectType& type, const AttackerFacts& attacker,
                                      const std::optional<TargetFacts>& target) {
  const bool gattling = type.projected.is_gattling;
  // A turreted type that is not gattling keeps its current weapon number whatever the target is.
  // Gattling types go on, even with turrets.
  if (type.projected.turret_count >= 1 && !gattling) {
    return attacker.current_weapon_number == -1 ? 0 : attacker.current_weapon_number;
  }
  if (attacker.occupants_fire) return 0;
  const auto secondary_record = weapon_for_index(type, attacker.rank, 1);
  const auto primary_record = weapon_for_index(type, attacker.rank, 0);
  const auto* secondary = secondary_record ? resolve(rules, *secondary_record) : nullptr;
  const auto* primary = primary_record ? resolve(rules, *primary_record) : nullptr;
  // The code below dereferences both weapons, so this test must stay ahead of it. Index 0 is the
  // answer even when the primary is the one missing.
  if (secondary == nullptr || primary == nullptr) return 0;
  if (!target || secondary->never_use) return 0;
  if (attacker.open_transport_weapon_applies != 0) return attacker.open_transport_weapon;

  const auto* secondary_projectile = projectile_of(rules, *secondary);
  const bool secondary_aa = secondary_projectile != nullptr && secondary_projectile->aa;
  const auto* sw = warhead_of(rules, *secondary);
  const auto* pw = warhead_of(rules, *primary);
  const bool techno = target->techno;
  if (gattling) {
    // At stage 2 the pair is 4 and 5, with 5 for a high-flying techno if the secondary is
    // anti-air. That test reads the projectile of record 1 at every stage.
    const auto stage = static_cast<std::int32_t>(attacker.gattling_stage * 2u);
    return stage + ((secondary_aa && techno && target->high_flying) ? 1 : 0);
  }
  // This comes before the zero armour tests, so a building gets index 1 even where the secondary's
  // factor is zero.
  if (pw != nullptr && pw->is_locomotor && techno && target->kind == CombatKind::Building) return 1;
  if (attacker.kind == CombatKind::Aircraft && attacker.aircraft_flag) return 1;
  // With land targeting 2, a dry cell takes the secondary, and so does a bridge cell for a naval
  // attacker, even over water.
  if (target->cell && type.behaviour.land_targeting == 2 &&
      ((!wet_land(target->land_type) && !target->water_tile) || (target->bridge && type.behaviour.naval))) {
    return 1;
  }
  if (!techno || target->type == nullptr) return 0;
  // The secondary is tested first, so when both factors are zero the answer is 0.
  if (verses_is_zero(sw, *target->type)) return 0;
  if (verses_is_zero(pw, *target->type)) return 1;
  const bool high = target->high_flying;
  const bool wet = wet_land(target->land_type);
  // The naval table is reached only by a target on wet land that is neither high-flying nor on a
  // bridge. A target on a bridge over water is treated as a land target.
  if (high || !wet || target->on_bridge) {
    if (!high) return type.behaviour.land_targeting == 2 ? 1 : 0;
    return secondary_aa ? 1 : 0;
  }
  const std::int32_t naval = naval_targeting_weapon(type, target);
  return naval == -1 ? 0 : naval;
}

}  // namespace sim::combat::combat_weapon
