/*
 * Answers an enter mission's questions about one aircraft and carries out its orders: it
 * classifies the NavCom, creeps toward it, and hands over a carryall's first cargo member.
 * WorldEnter keeps only the aircraft's id, so each method looks the entity up again, because a
 * service call may have changed the store in between. A delivery turns on one radio reply: a yes
 * leads to the unload, and everything else sends the carryall, cargo aboard, toward an airfield.
 * Both ways end with a queued Move mission.
 */
#include "sim/world_movers/aircraft_enter.h"

#include <algorithm>
#include <variant>

#include "map/resolved_terrain/native_cell_query.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/locomotion/air_movement.h"
#include "sim/subsystem_records/passenger.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "sim/world_movers/world_null_destination.h"
#include "util/panic.h"

namespace sim::world::aircraft_enter {

namespace {

using game_entity::GameEntity;
using map::entities::EntityCategory;
using map::resolved_terrain::native_cell::NativeCellQuery;
using util::native_x87::NativeF64Bits;

constexpr const char* kAircraftDispatch = "aircraft dispatch";

// A member and its size travel together because both are erased from the hold at once and the size
// is needed again when the member goes back aboard.
struct CargoMember {
  std::uint64_t id = 0;
  NativeF64Bits size;
};

// Panics when the id is no longer stored. Callers fetch a new reference after a service call
// instead of keeping an old one across it.
const GameEntity& existing(const Simulation& world, std::uint64_t id) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) util::invariant_failed(kAircraftDispatch);
  return *e;
}

// Takes the first member off the hold with its size value (0 when the
// sizes list is shorter).
std::optional<CargoMember> unload_first(passenger::PassengerCargo& cargo) {
  if (cargo.passengers.empty()) return std::nullopt;
  CargoMember member{cargo.passengers.front(), {}};
  // Both lists lose their front entry in the same call, so the remaining sizes still line up with
  // the remaining passengers.
  cargo.passengers.erase(cargo.passengers.begin());
  if (!cargo.passenger_sizes.empty()) {
    member.size = cargo.passenger_sizes.front();
    cargo.passenger_sizes.erase(cargo.passenger_sizes.begin());
  }
  return member;
}

std::int32_t step_toward(std::int32_t from, std::int32_t to) {
  // The difference is taken in 64 bits because two far-apart 32-bit values would overflow. The
  // result lies between the two inputs, so it fits again: 100 toward 103 gives 103, 100 toward 90
  // gives 95.
  const std::int64_t difference = std::int64_t{to} - from;
  return static_cast<std::int32_t>(from + std::clamp<std::int64_t>(difference, -kApproachStep, kApproachStep));
}

}  // namespace

bool WorldEnter::airport_bound() {
  const auto* type = world_reads::object_type_of(world_, inputs_.rules, existing(world_, aircraft_));
  return type != nullptr && type->movement.airport_bound;
}

// False means nothing was taken off: not a carryall, no transport role, or an empty hold. Once a
// member is off, the answer is true whether the contact accepted it or not; errors of the limbo,
// unload or destination calls travel up.
util::Result<bool> WorldEnter::deliver_cargo() {
  {
    const GameEntity& e = existing(world_, aircraft_);
    const auto* type = world_reads::object_type_of(world_, inputs_.rules, e);
    if (type == nullptr || !type->movement.carryall) return false;
  }
  // Read before the over-and-out goes out, because the member's hello below is addressed to this
  // contact even if that message changes the aircraft's contacts.
  const auto contact = world_null_destination::first_contact(existing(world_, aircraft_));

  GameEntity& carryall = *world_.substrate.store.get_mut(aircraft_);
  carryall.names_unread = true;
  if (!carryall.passenger_role.is_present()) {
    carryall.passenger_role.write();
    return false;
  }
  if (!std::holds_alternative<passenger::Transport>(carryall.passenger_role->role)) return false;
  const auto member = unload_first(std::get<passenger::Transport>(carryall.passenger_role_mut().role).cargo);
  if (!member) return false;

  if (const auto now = world_null_destination::first_contact(existing(world_, aircraft_))) {
    services_.transmit_radio(world_, inputs_, aircraft_, *now, kRadioOverAndOut);
  }
  bool accepted = false;
  // The hello is sent in the member's name, not the carryall's. Without a contact the delivery
  // counts as refused.
  if (contact) accepted = services_.transmit_radio(world_, inputs_, member->id, *contact, kRadioHello) == kRadioYes;

  if (auto limbo = services_.techno_limbo(world_, inputs_, member->id); !limbo) {
    return std::unexpected(limbo.error());
  }
  // The member goes back aboard in both outcomes, since the unload below is given only the
  // carryall and not the member.
  services_.add_cargo_passenger_chain(world_, aircraft_, member->id, member->size);

  if (accepted) {
    movement::foot_mark::MarkWorld marks{world_.substrate.store, world_.substrate.occupancy,
                                         world_.resolved_terrain_grid(), services_.mark_host()};
    // Both refresh the track cell.
    movement::foot_mark::foot_mark_remove_with(marks, aircraft_, true);
    if (auto unloaded = services_.carryall_unload(world_, inputs_, aircraft_); !unloaded) {
      return std::unexpected(unloaded.error());
    }
    movement::foot_mark::foot_mark_put(marks, aircraft_, true);
  } else {
    const auto airfield = services_.nearest_friendly_airfield_cell(world_, aircraft_);
    if (auto assigned = services_.assign_aircraft_destination(world_, inputs_, aircraft_, airfield); !assigned) {
      return std::unexpected(assigned.error());
    }
  }
  services_.mission_queue_exact(world_, inputs_, aircraft_, kMissionMove, false, world_reads::frame_of(world_));
  return true;
}

util::Result<void> WorldEnter::clear_destination() {
  return services_.assign_aircraft_destination(world_, inputs_, aircraft_, std::nullopt);
}

// Repeated calls close in on the point: from x 1000 toward 1012 the aircraft stands at 1005, 1010,
// then 1012. A building is approached at its dock coordinate for this aircraft; z comes from the
// pose before the step, not from the target point.
void WorldEnter::step_toward_nav_com() {
  const GameEntity& e = existing(world_, aircraft_);
  if (!e.navigation.nav_com) return;
  const NavTargetRef target = *e.navigation.nav_com;
  const NavComKind kind = nav_com();
  const auto point = kind.kind == 1 ? movement::building_coordinate::building_dock_coordinate(
                                          world_.substrate.store, services_.dock_host(), *kind.id, aircraft_)
                                    : services_.target_get_coords(world_, target);
  if (!point) util::invariant_failed("a live NavCom has a coordinate");

  const GameEntity& now = existing(world_, aircraft_);
  const auto xy = movement::ground_pose::position_world_xy(now.position);
  const movement::ground_pose::PoseFacts pose{now.position, now.on_bridge.value, now.category};
  const DriveCoord to{step_toward(xy.x, point->x), step_toward(xy.y, point->y),
                      movement::ground_pose::object_world_z_leptons(pose, world_.resolved_terrain_grid())};
  services_.foot_set_location_marked(world_, inputs_, aircraft_, to);
}

void WorldEnter::set_transition_ready(std::uint8_t value) {
  GameEntity* e = world_.substrate.store.get_mut(aircraft_);
  if (e == nullptr) util::invariant_failed("Aircraft Mission leaf writer used for another category");
  e->aircraft_mission_leaf_mut().transition_ready_latch = value;
}

void WorldEnter::queue(std::uint8_t mission, bool commence) {
  const auto queued = mission == kNoMission ? std::nullopt : std::optional<std::int32_t>(mission);
  services_.mission_queue_exact(world_, inputs_, aircraft_, queued, commence, world_reads::frame_of(world_));
}

std::int32_t WorldEnter::height() {
  const GameEntity& e = existing(world_, aircraft_);
  const auto* terrain = world_.resolved_terrain_grid();
  if (terrain == nullptr) return locomotion::air_movement::current_fly_height(e, nullptr);
  const auto query = NativeCellQuery::canonical(*terrain);
  return locomotion::air_movement::current_fly_height(e, &query);
}

// Kind 1 needs an object that is still stored and is a structure, so its id is set and can be
// dereferenced by the approach step. An object gone from the store falls to kind 2 and keeps its
// id.
NavComKind WorldEnter::nav_com() {
  const auto& target = existing(world_, aircraft_).navigation.nav_com;
  if (!target) return {};
  const auto* object = std::get_if<NavTargetRef::Object>(&target->value);
  if (object == nullptr) return {2, std::nullopt};
  const GameEntity* e = world_.substrate.store.get(object->id);
  if (e != nullptr && e->category == EntityCategory::Structure) return {1, object->id};
  return {2, object->id};
}

void WorldEnter::set_state(std::uint32_t value) {
  GameEntity* e = world_.substrate.store.get_mut(aircraft_);
  if (e == nullptr) util::invariant_failed(kAircraftDispatch);
  e->mission.handler_state = value;
}

}  // namespace sim::world::aircraft_enter
