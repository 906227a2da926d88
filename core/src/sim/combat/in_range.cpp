#include "sim/combat/in_range.h"

#include "rules/foundation.h"
#include "rules/object_type.h"
#include "rules/projectile_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/weapon_type.h"
#include "sim/combat/combat_weapon.h"
#include "sim/combat/fire_error_world.h"
#include "sim/game_entity.h"
#include "sim/movement/ground_pose.h"
#include "sim/world/simulation.h"
#include "util/native_ballistics.h"
#include "util/native_x87/sqrt_approx.h"

namespace sim::combat::in_range {

namespace {

using game_entity::GameEntity;
using map::entities::EntityCategory;
using rules::object_type::ObjectType;
using rules::ruleset::RuleSet;

constexpr std::int32_t kBridgeDeck = 416;

std::int32_t wrapping_sub(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::pair<std::int32_t, std::int32_t> foundation_of(const RuleSet& rules, const world::Simulation& world,
                                                    const GameEntity& entity) {
  const ObjectType* type = fire_error_world::type_of(world, rules, entity);
  if (type == nullptr) return {1, 1};
  const auto [width, height] = rules::foundation::dimensions(type->projected.foundation);
  return {static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
}

}  // namespace

RangeTarget range_target_from(const world::Simulation& world, const attack_target::TargetKind& target) {
  if (const auto* cell = std::get_if<attack_target::CellTarget>(&target)) return CellTarget{cell->x, cell->y};
  const auto& entity = std::get<attack_target::EntityTarget>(target);
  if (const GameEntity* found = world.substrate.store.get(entity.id)) return EntityTarget{found};
  return Missing{};
}

bool is_airborne(const GameEntity& entity) {
  if (!entity.lifecycle.cell_marked) return false;
  std::int32_t z = movement::ground_pose::position_world_coord(entity.position).z;
  if (entity.on_bridge.value) z = wrapping_sub(z, kBridgeDeck);
  return z >= kAirborneHeight;
}

Coord entity_center(const world::Simulation& world, const RuleSet& rules, const GameEntity& entity) {
  const auto at = movement::ground_pose::position_world_coord(entity.position);
  Coord c{at.x, at.y, at.z};
  if (entity.category == EntityCategory::Structure) {
    const auto [width, height] = foundation_of(rules, world, entity);
    c.x = wrapping_add(c.x, width * 128 - 128);
    c.y = wrapping_add(c.y, height * 128 - 128);
  }
  return c;
}

std::optional<Coord> range_target_coords_3d(const world::Simulation& world, const RuleSet& rules,
                                            const RangeTarget& target, RangeMemo& memo) {
  if (memo.target) return *memo.target;
  std::optional<Coord> at;
  if (const auto* entity = std::get_if<EntityTarget>(&target)) {
    at = entity_center(world, rules, *entity->entity);
  } else if (const auto* cell = std::get_if<CellTarget>(&target)) {
    // Cells are aimed at ground level: 0 without the terrain heights.
    at = Coord{static_cast<std::int32_t>(cell->rx) * 256 + 128, static_cast<std::int32_t>(cell->ry) * 256 + 128, 0};
  }
  memo.target = at;
  return at;
}

std::int32_t length_3d(Coord a, Coord b) {
  const std::array<std::int32_t, 3> d{wrapping_sub(a.x, b.x), wrapping_sub(a.y, b.y), wrapping_sub(a.z, b.z)};
  return util::native_x87::sqrt_approx_length(d);
}

bool minimum_range_blocks(std::int32_t minimum, Coord source, Coord target) {
  return minimum != 0 && length_3d(source, target) < minimum;
}

bool direct_reaches(Coord source, Coord target, std::int32_t reach, bool planar) {
  if (planar) {
    const std::array<std::int32_t, 2> d{wrapping_sub(source.x, target.x), wrapping_sub(source.y, target.y)};
    return reach >= util::native_x87::sqrt_approx_length(d);
  }
  return reach >= length_3d(source, target);
}

std::int32_t reach_leptons(const ObjectType& attacker_type, bool target_airborne, std::int32_t range) {
  std::int32_t reach = range;
  if (target_airborne && attacker_type.combat.air_range_bonus) {
    reach = wrapping_add(reach, *attacker_type.combat.air_range_bonus);
  }
  return reach;
}

bool compute_range_target(const world::Simulation& world, const RuleSet& rules, const GameEntity& attacker,
                          const ObjectType& attacker_type, std::int32_t weapon_index,
                          const rules::weapon_type::WeaponType& weapon, const RangeTarget& target, RangeMemo& memo) {
  if (!memo.range) memo.range = fire_error_world::weapon_range(rules, attacker, attacker_type, weapon_index);
  const std::int32_t range = *memo.range;
  if (range == kUnlimitedRange) return true;
  const auto* entity = std::get_if<EntityTarget>(&target);
  const bool airborne = entity != nullptr && is_airborne(*entity->entity);
  const std::int32_t reach = reach_leptons(attacker_type, airborne, range);

  const auto to = range_target_coords_3d(world, rules, target, memo);
  if (!to) return false;
  Coord from = entity_center(world, rules, attacker);
  if (is_airborne(attacker)) from.z = to->z;
  if (minimum_range_blocks(weapon.minimum_range, from, *to)) return false;

  const auto* projectile = combat_weapon::projectile_of(rules, weapon);
  if (projectile != nullptr && projectile->arcing) {
    const std::array<std::int32_t, 2> d2{wrapping_sub(to->x, from.x), wrapping_sub(to->y, from.y)};
    const std::int32_t distance = util::native_x87::sqrt_approx_length(d2);
    if (reach < distance) return false;
    const auto gravity = util::native_ballistics::GravitySetting::integer(rules.general.gravity);
    const std::int32_t speed = util::native_ballistics::ballistic_launch_speed(reach, gravity, projectile->floater);
    return util::native_ballistics::ballistic_can_reach(speed, distance, wrapping_sub(to->z, from.z), gravity,
                                                        projectile->floater);
  }
  std::int32_t extra = 0;
  if (entity != nullptr && entity->entity->category == EntityCategory::Structure &&
      fire_error_world::type_of(world, rules, *entity->entity) != nullptr) {
    const auto [width, height] = foundation_of(rules, world, *entity->entity);
    extra = (width + height) * 64;
  }
  const bool planar = attacker.category == EntityCategory::Aircraft && rules.onyx_form();
  return direct_reaches(from, *to, wrapping_add(reach, extra), planar);
}

bool weapon_in_range(const world::Simulation& world, const RuleSet& rules, const GameEntity& attacker,
                     const ObjectType& attacker_type, std::int32_t weapon_index,
                     const attack_target::TargetKind& target) {
  const auto record = combat_weapon::weapon_for_index(
      attacker_type, combat_weapon::rank_of(attacker.veterancy.raw.bits()), weapon_index);
  const auto* weapon = record ? combat_weapon::resolve(rules, *record) : nullptr;
  if (weapon == nullptr) return false;
  RangeMemo memo;
  return compute_range_target(world, rules, attacker, attacker_type, weapon_index, *weapon,
                              range_target_from(world, target), memo);
}

}  // namespace sim::combat::in_range
