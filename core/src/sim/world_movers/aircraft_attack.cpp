/*
 * Decides the next state of an aircraft's attack, one step per call, from the target, the
 * ammunition, the distance and whether the locomotor is moving. Re-engaging picks a place to fire
 * from and queues it as the destination; the state step then checks that a NavCom really came of
 * it. The approach step either ends the approach or hands back the target, which the facing step
 * takes to turn the turret and test for arrival. Destinations are queued through the services
 * rather than written here, so a step sees a new NavCom only once the follow-up has been applied.
 */
#include "sim/world_movers/aircraft_attack.h"

#include "rules/mission_data.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/locomotion/rocket_movement.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "util/direction_tables/native_angle.h"
#include "util/panic.h"

namespace sim::world::aircraft_attack {

namespace {

using combat::attack_target::CellTarget;
using combat::attack_target::EntityTarget;
using game_entity::GameEntity;
using rules::locomotor_type::LocomotorKind;

constexpr const char* kAircraftDispatch = "aircraft dispatch";
constexpr const char* kApproachOwner = "aircraft approach owner";
// The rocket phases that count as moving: gaining altitude, flight and
// closing in.
constexpr std::int32_t kRocketClimb = 3;
constexpr std::int32_t kRocketClosing = 5;
constexpr std::uint64_t kF64SignMask = 0x8000'0000'0000'0000ull;

// The id must name a stored entity: a missing one fails the invariant with the caller's sentence
// instead of returning.
const GameEntity& existing(const Simulation& world, std::uint64_t id, const char* sentence) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) util::invariant_failed(sentence);
  return *e;
}

// Anything but an entity must be a cell here, since std::get throws on another alternative.
NavTargetRef nav_form(const TargetKind& target) {
  if (const auto* object = std::get_if<EntityTarget>(&target)) return NavTargetRef::object(object->id);
  const auto& cell = std::get<CellTarget>(target);
  return NavTargetRef::cell(cell.x, cell.y);
}

// The reverse of nav_form, needed because distances are measured to a TargetKind while the NavCom
// is a NavTargetRef.
TargetKind target_form(const NavTargetRef& target) {
  if (const auto* object = std::get_if<NavTargetRef::Object>(&target.value)) return EntityTarget{object->id};
  const auto& cell = std::get<NavTargetRef::Cell>(target.value);
  return CellTarget{cell.rx, cell.ry};
}

// The TarCom when the target is present.
std::optional<TargetKind> present_target(const Simulation& world, const GameEntity& aircraft,
                                         AircraftAttackServices& services) {
  const auto& target = aircraft.attack_target.target;
  if (!target || !services.target_present(world, *target)) return std::nullopt;
  return target;
}

// An aircraft without an ammunition record is not out, and only a count of exactly 0 is; -1 would
// still let it attack.
bool out_of_ammunition(const GameEntity& aircraft) {
  const auto& ammo = aircraft.ammo();
  return ammo && ammo->current == 0;
}

// Whether the locomotor is under way for the approach.
bool locomotor_moving(const GameEntity& aircraft, AircraftAttackServices& services, std::int32_t frame) {
  if (!aircraft.locomotor) return false;
  const auto& loco = *aircraft.locomotor;
  // Masking the sign bit makes negative zero count as standing still: 0x8000000000000000 becomes
  // 0, while any other nonzero speed of either sign keeps some bit set.
  if (const auto speed = loco.current_fly_speed()) return (speed->bits() & ~kF64SignMask) != 0;
  if (loco.kind == LocomotorKind::Rocket) {
    // A rocket without its runtime payload counts as not moving; with one, states 3, 4 and 5 count
    // and 2 or 6 do not.
    const auto* rocket = loco.runtime_payload.get_if<locomotion::rocket_movement::RocketRuntime>();
    return rocket != nullptr && rocket->mission_state >= kRocketClimb && rocket->mission_state <= kRocketClosing;
  }
  return movement::ready_producer::is_moving_now(aircraft, services.owner_speeds(), frame);
}

std::uint16_t facing_between(std::int32_t from_x, std::int32_t from_y, std::int32_t to_x, std::int32_t to_y) {
  return static_cast<std::uint16_t>(
      util::direction_tables::native_angle::facing16_between({from_x, from_y}, {to_x, to_y}));
}

}  // namespace

AttackStep aircraft_begin_attack(const Simulation& world, std::uint64_t aircraft, AircraftAttackServices& services) {
  const GameEntity& e = existing(world, aircraft, kAircraftDispatch);
  return present_target(world, e, services) ? AttackStep{kStateReengage, 1} : AttackStep{kStateExit, 1};
}

// True means only that a request was queued. An empty fire location is queued as well, which asks
// for the destination to be cleared, so aircraft_reengage_state tests the NavCom besides this
// result.
bool aircraft_reengage(Simulation& world, FrameInputs& inputs, std::uint64_t aircraft,
                       AircraftAttackServices& services) {
  const GameEntity& e = existing(world, aircraft, kAircraftDispatch);
  const auto target = present_target(world, e, services);
  if (!target || out_of_ammunition(e)) return false;
  const auto location = services.aircraft_find_fire_location(world, inputs, aircraft, nav_form(*target));
  services.queue_aircraft_destination(world, aircraft, location);
  return true;
}

AttackStep aircraft_reengage_state(Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t aircraft,
                                   bool reengaged) {
  std::int32_t state = kStateExit;
  if (reengaged && existing(world, aircraft, kAircraftDispatch).navigation.nav_com) state = kStateApproach;
  // The draw is made whatever the state.
  const auto rate = rules.mission_control.entry(rules::mission_data::MissionType::Attack).rate;
  // With a rate of 10 the delay is 10, 11 or 12 frames. Skipping the draw on exit would shift
  // every later number taken from the shared scenario generator.
  const std::uint32_t delay = static_cast<std::uint32_t>(rate) + world.scenario_rng.next_range_u32_inclusive(0, 2);
  return {state, static_cast<std::int32_t>(delay)};
}

ApproachStep aircraft_approach(Simulation& world, FrameInputs& inputs, std::uint64_t aircraft,
                               AircraftAttackServices& services) {
  const GameEntity& e = existing(world, aircraft, kApproachOwner);
  const auto target = present_target(world, e, services);
  if (!target || out_of_ammunition(e)) return kStateExit;
  const auto* type = world_reads::object_type_of(world, inputs.rules, e);
  if (type == nullptr) util::invariant_failed("aircraft type");

  const std::int32_t rank = e.veterancy_rank_value();
  if (services.aircraft_strafes(world, inputs, aircraft, rank)) {
    const auto range = services.primary_weapon_range(world, inputs, aircraft, rank);
    if (!range) util::invariant_failed("strafe classifier's weapon");
    const auto distance = services.object_distance_to(world, aircraft, *target);
    if (!distance) util::invariant_failed("live aircraft Target");
    // The comparison is strict: with a range of 1000, a distance of 999 starts the firing run and
    // 1000 queues the target as destination and continues.
    if (*distance < *range) return kStateFiringRun;
    services.queue_aircraft_destination(world, aircraft, nav_form(*target));
    return ApproachContinue{*target};
  }
  // A fighter that does not strafe goes to the firing run even while it is still moving; the
  // movement test below is for the other types.
  if (type->movement.fighter) return kStateFiringRun;
  // Looked up again because the service calls above may have changed the world.
  const GameEntity& now = existing(world, aircraft, kApproachOwner);
  if (locomotor_moving(now, services, world_reads::frame_of(world))) return ApproachContinue{*target};
  return kStateFiringRun;
}

std::int32_t aircraft_approach_face(Simulation& world, FrameInputs& inputs, std::uint64_t aircraft,
                                    const TargetKind& target, AircraftAttackServices& services) {
  const GameEntity& e = existing(world, aircraft, kApproachOwner);
  if (!e.navigation.nav_com) return kStateReengage;
  const NavTargetRef nav = *e.navigation.nav_com;
  const auto distance = services.object_distance_to(world, aircraft, target_form(nav));
  if (!distance) util::invariant_failed("live aircraft NavCom");

  std::uint16_t desired = 0;
  // The distance to the NavCom picks what to face and also decides arrival. At 600 the aircraft
  // turns toward the NavCom's centre and keeps approaching, at 100 it turns toward the target and
  // keeps approaching, and at 15 it turns toward the target and ends the approach.
  if (*distance >= kFarTurn) {
    const DriveCoord from = services.fire_coordinate(world, inputs, aircraft, e.veterancy_rank_value());
    const auto centre = services.fire_location_center(world, nav);
    if (!centre) util::invariant_failed("live approach NavCom");
    desired = facing_between(from.x, from.y, centre->x, centre->y);
  } else {
    const auto to = services.resolve_target_coords(world, target);
    if (!to) util::invariant_failed("live approach Target");
    const auto here = movement::ground_pose::position_world_xy(existing(world, aircraft, kApproachOwner).position);
    desired = facing_between(here.x, here.y, to->x, to->y);
  }

  // The mutable pointer is taken only after the last coordinate query, so no service call can come
  // between the lookup and the write.
  GameEntity* turning = world.substrate.store.get_mut(aircraft);
  if (turning == nullptr) util::invariant_failed(kApproachOwner);
  if (!turning->barrel_facing) {
    // The body facing's end value and turn rate, not turning.
    const auto& body = turning->body_facing;
    // Starting from the body's direction lets the first turn begin where the aircraft points.
    turning->barrel_facing =
        movement::facing_class::FacingClass{std::nullopt, body.current, body.current, 0, body.rot_per_frame};
  }
  turning->barrel_facing->set(desired, world_reads::frame_of(world));

  // The new facing is already set by now, so it holds on arrival too. Queueing an empty
  // destination then drops the NavCom the aircraft has reached.
  if (*distance > kArrived) return kStateApproach;
  services.queue_aircraft_destination(world, aircraft, std::nullopt);
  return kStateFiringRun;
}

// The preflight must pass before the effects are applied; a refusal here is a broken invariant,
// not a reason to skip the clearing.
void WorldExit::clear_target() {
  if (!services_.preflight_represented(world_, inputs_, aircraft_)) util::invariant_failed(kAircraftDispatch);
  services_.apply_empty_target(world_, inputs_, aircraft_);
}

void WorldExit::retreat() {
  GameEntity* e = world_.substrate.store.get_mut(aircraft_);
  if (e == nullptr) util::invariant_failed(kAircraftDispatch);
  auto& mission = e->mission;
  if (mission.current == kMissionSelling) return;
  // A retreat already running is left alone only when nothing else waits behind it. With Retreat
  // current and Attack queued, the code goes on and replaces the queued Attack with Retreat.
  if (mission.current == kMissionRetreat && (mission.queued == -1 || mission.queued == kMissionRetreat)) return;
  mission.queued = kMissionRetreat;
  mission.movement_bypass_latch = 0;
}

}  // namespace sim::world::aircraft_attack
