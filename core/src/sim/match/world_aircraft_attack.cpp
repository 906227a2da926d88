/*
 * Answers the aircraft attack mission's questions by passing each one to a module borrowed in
 * modules_, keeping no state of its own. Most methods are a single forward. The range and the fire
 * coordinate do work first: they look the aircraft up in the store, then its type, then the weapon
 * record at the given rank, and fall back when a link is missing. The two target methods belong
 * together, one testing an empty target and the other applying it.
 */
#include "sim/match/world_aircraft_attack.h"

#include "rules/weapon_offsets.h"
#include "sim/combat/fire_coord_world.h"
#include "sim/game_entity/combat/combat_weapon.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/mission/effects.h"
#include "sim/mission/override.h"
#include "sim/roles/follow_ups.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "sim/world_movers/aircraft_fire_location.h"

namespace sim::match::world_aircraft_attack {

namespace {

using game_entity::GameEntity;

// The cast keeps the low 16 bits and checks nothing: -1 becomes 65535 and 65536 becomes 0.
std::uint16_t rank_of(std::int32_t rank) { return static_cast<std::uint16_t>(rank); }

// The primary record at the rank, when the type and the record resolve.
std::optional<combat::combat_weapon::WeaponRecord> primary_record(const Simulation& world,
                                                                  const rules::ruleset::RuleSet& rules,
                                                                  const GameEntity& aircraft, std::int32_t rank) {
  const auto* type = world::world_reads::object_type_of(world, rules, aircraft);
  if (type == nullptr) return std::nullopt;
  return combat::combat_weapon::weapon_for_index(*type, rank_of(rank), 0);
}

}  // namespace

std::optional<NavTargetRef> WorldAircraftAttackAnswers::aircraft_find_fire_location(Simulation& world,
                                                                                    FrameInputs& inputs,
                                                                                    std::uint64_t aircraft,
                                                                                    const NavTargetRef& target) {
  // The search draws from the scenario generator, so an added, dropped or reordered call shifts
  // the numbers that later draws get.
  return world::aircraft_fire_location::aircraft_find_fire_location(world, inputs.rules, aircraft, target,
                                                                    world.scenario_rng, modules_.fire);
}

// Only hands the order to the follow-ups; nothing is assigned to the aircraft here. An empty
// destination is passed on as it is.
void WorldAircraftAttackAnswers::queue_aircraft_destination(Simulation&, std::uint64_t aircraft,
                                                            const std::optional<NavTargetRef>& destination) {
  modules_.follow_ups.queue_aircraft_destination(aircraft, destination);
}

bool WorldAircraftAttackAnswers::aircraft_strafes(const Simulation& world, const FrameInputs&, std::uint64_t aircraft,
                                                  std::int32_t rank) {
  return modules_.fire.aircraft_strafes(world, aircraft, rank);
}

// The rank decides only whether there is an answer. The number itself comes from the fire module
// for weapon 0, which is not told the rank.
std::optional<std::int32_t> WorldAircraftAttackAnswers::primary_weapon_range(const Simulation& world,
                                                                             const FrameInputs& inputs,
                                                                             std::uint64_t aircraft,
                                                                             std::int32_t rank) {
  const GameEntity* e = world.substrate.store.get(aircraft);
  if (e == nullptr) return std::nullopt;
  const auto record = primary_record(world, inputs.rules, *e, rank);
  // The record is tested first because resolve dereferences it. A record that the rules cannot
  // resolve counts as no weapon.
  if (!record || combat::combat_weapon::resolve(inputs.rules, *record) == nullptr) return std::nullopt;
  return modules_.fire.weapon_range(world, aircraft, 0);
}

DriveCoord WorldAircraftAttackAnswers::fire_coordinate(const Simulation& world, const FrameInputs& inputs,
                                                       std::uint64_t aircraft, std::int32_t rank) {
  const GameEntity* e = world.substrate.store.get(aircraft);
  // The return type has no empty state, so a caller that must tell a missing aircraft from a real
  // point has to check the store itself.
  if (e == nullptr) return {};
  const auto* type = world::world_reads::object_type_of(world, inputs.rules, *e);
  if (type == nullptr) {
    const auto xy = movement::ground_pose::position_world_xy(e->position);
    // Only x and y come from the position; the height is a plain 0, even for an aircraft in the
    // air.
    return {xy.x, xy.y, 0};
  }
  const auto record = primary_record(world, inputs.rules, *e, rank);
  // A missing record does not end the query; the point is still computed, with the default offset.
  const rules::weapon_offsets::Coordinate flh = record ? record->flh : rules::weapon_offsets::Coordinate{};
  const auto at = combat::fire_coord_world::shot_coordinate(world, inputs.rules, *e, *type, flh,
                                                            world::world_reads::frame_of(world));
  return {at.x, at.y, at.z};
}

std::optional<DriveCoord> WorldAircraftAttackAnswers::fire_location_center(const Simulation& world,
                                                                           const NavTargetRef& target) {
  // The rules come from modules_ because this call receives no FrameInputs to take them from.
  return world::aircraft_fire_location::fire_location_center(world, modules_.rules, target);
}

bool WorldAircraftAttackAnswers::preflight_represented(Simulation& world, FrameInputs&, std::uint64_t aircraft) {
  // Tests the same change that apply_empty_target makes, a target set to nothing. Just the
  // presence of a result is kept and its content is dropped.
  return mission::override_restore::preflight_represented(world, modules_.effects, aircraft,
                                                          mission::effects::TargetOnly{std::nullopt})
      .has_value();
}

// Does not run the preflight and reports nothing back, so a caller that needs the check must call
// preflight_represented beforehand.
void WorldAircraftAttackAnswers::apply_empty_target(Simulation& world, FrameInputs&, std::uint64_t aircraft) {
  modules_.effects.apply_target(world, aircraft, std::nullopt);
}

}  // namespace sim::match::world_aircraft_attack
