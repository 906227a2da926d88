/*
 * Finds the point a shot is aimed at and, for a moving unit, gathers the numbers needed to move
 * that point ahead. aim_decision drives it: it takes the plain point from target_coordinate,
 * returns early in the cases that get no lead, and otherwise fills LeadInputs from the victim's
 * facing and speed, the distance between the two objects and shot_speed. The lead is not applied
 * to the point here; lead_leptons turns a distance and two speeds into its length. The world and
 * the rules are only read.
 */
#include "sim/combat/aim_coord.h"

#include <string>

#include "rules/foundation.h"
#include "rules/object_type.h"
#include "rules/projectile_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/weapon_type.h"
#include "sim/combat/fire_error_world.h"
#include "sim/game_entity/combat/combat_weapon.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/entity_pose.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/locomotion/foot_speed.h"
#include "sim/movement/motion_query.h"
#include "sim/world/simulation.h"
#include "util/native_ballistics.h"
#include "util/native_x87/masked.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/panic.h"

namespace sim::combat::aim_coord {

namespace {

using game_entity::GameEntity;
using map::entities::EntityCategory;
using util::native_x87::MaskedX87Chop53;

// The double 0.9.
constexpr std::uint64_t kNineTenths = 0x3FECCCCCCCCCCCCDull;

// Null when the world has no resolved terrain. The pointer is borrowed from the world, so it must
// not outlive that terrain.
const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain_of(const world::Simulation& world) {
  return world.resolved_terrain ? &*world.resolved_terrain : nullptr;
}

// A structure's foundation size replaces the one in its pose facts before the coordinate is taken,
// because the coordinate depends on it. If the structure's type does not resolve, the values from
// pose_facts stay.
AimPoint entity_coordinate(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                           const GameEntity& entity) {
  movement::ground_pose::PoseFacts facts = movement::entity_pose::pose_facts(entity);
  if (entity.category == EntityCategory::Structure) {
    if (const auto* type = fire_error_world::type_of(world, rules, entity)) {
      const auto [width, height] = rules::foundation::dimensions(type->projected.foundation);
      facts.foundation_width = static_cast<std::uint8_t>(width);
      facts.foundation_height = static_cast<std::uint8_t>(height);
    }
  }
  const auto at = movement::ground_pose::object_get_coords(facts, terrain_of(world));
  return {at.x, at.y, at.z};
}

}  // namespace

std::int32_t lead_leptons(std::int32_t distance, std::int32_t shot_speed, std::int32_t target_speed) {
  // The order of the three operations matters: the results are chopped along the way, so
  // regrouping them can change the last bit and then the integer. For distance 1800, shot speed
  // 100 and target speed 10 the divisor is 90, the time 20 and the lead 200.
  const auto divisor =
      MaskedX87Chop53::mul(MaskedX87Chop53::load_i32(shot_speed), MaskedX87Chop53::load_f64(kNineTenths));
  const auto time = MaskedX87Chop53::div(MaskedX87Chop53::load_i32(distance), divisor);
  return MaskedX87Chop53::ftol_i32_low_masked(MaskedX87Chop53::mul(time, MaskedX87Chop53::load_i32(target_speed)));
}

std::int32_t shot_speed(const rules::ruleset::RuleSet& rules, const rules::weapon_type::WeaponType& weapon,
                        std::int32_t distance) {
  const auto* projectile = combat_weapon::projectile_of(rules, weapon);
  // The null test has to come first, since rot is read through the same pointer. A missing
  // projectile therefore counts like a homing one and takes the weapon's own speed.
  if (projectile == nullptr || projectile->rot != 0) return weapon.speed;
  // Projectile types carry no gravity of their own.
  return util::native_ballistics::ballistic_launch_speed(
      distance, util::native_ballistics::GravitySetting::integer(rules.general.gravity), projectile->floater);
}

AimPoint target_coordinate(const world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t firer,
                           const attack_target::TargetKind& target) {
  // Cells are 256 leptons wide, so the centre of cell 10 lies at 10 * 256 + 128 = 2688.
  if (const auto* cell = std::get_if<attack_target::CellTarget>(&target)) {
    const movement::ground_pose::WorldXy xy{static_cast<std::int32_t>(cell->x) * 256 + 128,
                                            static_cast<std::int32_t>(cell->y) * 256 + 128};
    // Off the terrain a cell stands at height 0.
    const auto z = movement::ground_pose::ground_surface_z_at(xy, false, terrain_of(world), nullptr);
    return {xy.x, xy.y, z.value_or(0)};
  }
  const std::uint64_t id = std::get<attack_target::EntityTarget>(target).id;
  const GameEntity* entity = world.substrate.store.get(id);
  if (entity == nullptr) {
    // The dereference below relies on this call not returning.
    util::invariant_failed("70BCB0 TarCom " + std::to_string(id) + " expired without clearing firer " +
                           std::to_string(firer));
  }
  return entity_coordinate(world, rules, *entity);
}

AimDecision aim_decision(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                         const movement::foot_speed::SpeedHost& speeds, std::int32_t frame, std::uint64_t firer,
                         const std::optional<attack_target::TargetKind>& target,
                         const rules::weapon_type::WeaponType* weapon) {
  if (!target) return {};
  AimDecision decision{target_coordinate(world, rules, firer, *target), std::nullopt};
  const auto* entity_target = std::get_if<attack_target::EntityTarget>(&*target);
  if (entity_target == nullptr) return decision;
  // Needs no null test: target_coordinate has already looked up the same id and stops the program
  // when it is absent.
  const GameEntity& victim = *world.substrate.store.get(entity_target->id);
  // Infantry, structures and aircraft are never led; 0 and 2 are standing
  // and no locomotor state.
  if (victim.category != EntityCategory::Unit) return decision;
  const std::uint8_t moving = movement::motion_query::is_moving(victim);
  if (moving == 0 || moving == 2) return decision;
  const GameEntity* shooter = world.substrate.store.get(firer);
  if (shooter == nullptr) {
    util::invariant_failed("70BCB0 firer " + std::to_string(firer) + " must remain live during its query");
  }
  // The plain point stays valid without the shooter's type or a weapon, so these cases drop only
  // the lead instead of failing.
  if (fire_error_world::type_of(world, rules, *shooter) == nullptr || weapon == nullptr) return decision;

  LeadInputs lead;
  lead.target = decision.plain;
  lead.facing = victim.body_facing_current(frame);
  lead.target_speed = movement::foot_speed::owner_current_speed(victim, fire_error_world::type_of(world, rules, victim),
                                                                speeds, movement::foot_speed::kF64One);
  // The distance runs to the plain point, not to the led one, so the lead is worked out in one
  // pass. It must be known before shot_speed is called, because a ballistic launch speed depends
  // on it.
  const AimPoint from = entity_coordinate(world, rules, *shooter);
  lead.distance = util::native_x87::object_distance({from.x, from.y, from.z},
                                                    {decision.plain.x, decision.plain.y, decision.plain.z}, {});
  lead.shot_speed = shot_speed(rules, *weapon, lead.distance);
  decision.lead = lead;
  return decision;
}

}  // namespace sim::combat::aim_coord
