/*
 * Implements the move missions' questions and orders for one aircraft, held only as an id. Methods
 * look the entity up again when called, because a service call may change the world in between. A
 * vanished aircraft is handled in two ways: methods going through existing or set_nav stop with an
 * invariant failure, while those reading the store directly answer false or none. Orders go out
 * through the services, and their errors are handed back to the mission as results.
 */
#include "sim/world_movers/aircraft_move.h"

#include <variant>

#include "map/resolved_terrain/native_cell_query.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/movement/motion_query.h"
#include "sim/subsystem_records/passenger.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "sim/world_movers/unit_destination.h"
#include "sim/world_movers/world_null_destination.h"
#include "util/panic.h"

namespace sim::world::aircraft_move {

namespace {

using game_entity::GameEntity;
using map::entities::EntityCategory;
using map::resolved_terrain::native_cell::NativeCellQuery;
using movement::locomotor::MovementLayer;

constexpr const char* kAircraftDispatch = "aircraft dispatch";
constexpr const char* kStateOneNavCom = "state 1 moves with a NavCom";
constexpr const char* kNavCoordinate = "live aircraft NavCom coordinate";
// The cell flag of a bridge deck over the cell.
constexpr std::uint32_t kBridgeFlag = 0x100;

// Turns a missing entity into an invariant failure, so callers need no null check. The reference
// points at the store's entity and is not a copy.
const GameEntity& existing(const Simulation& world, std::uint64_t id) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) util::invariant_failed(kAircraftDispatch);
  return *e;
}

movement::foot_mark::MarkWorld mark_world(Simulation& world, AircraftMoveServices& services) {
  return movement::foot_mark::MarkWorld{world.substrate.store, world.substrate.occupancy, world.resolved_terrain_grid(),
                                        services.mark_host()};
}

// Whether the cell carries a bridge deck: the shared dummy cell's flags off
// the map; without terrain no cell does.
bool bridge_cell(const Simulation& world, NavCell cell) {
  const auto* terrain = world.resolved_terrain_grid();
  if (terrain == nullptr) return false;
  const auto query = NativeCellQuery::canonical(*terrain);
  // The lookup takes signed 16-bit coordinates. A cell one step left of the map, held as 65535 in
  // NavCell, turns back into -1 here and so counts as off the map.
  const auto identity = query.lookup(static_cast<std::int16_t>(cell.rx), static_cast<std::int16_t>(cell.ry));
  return (query.flags(identity) & kBridgeFlag) != 0;
}

}  // namespace

std::optional<NavCell> own_cell(const Simulation& world, std::uint64_t id) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) return std::nullopt;
  const auto xy = movement::ground_pose::position_world_xy(e->position);
  // An x of 1000 leptons gives cell 3. Truncation toward zero puts -100 in cell 0 as well, while
  // -300 gives -1, stored as 65535.
  return NavCell{static_cast<std::uint16_t>(xy.x / 256), static_cast<std::uint16_t>(xy.y / 256)};
}

const std::optional<NavTargetRef>& WorldMove::nav() const { return existing(world_, aircraft_).navigation.nav_com; }

// Returns a copy, so the target stays valid while later service calls change the aircraft's
// NavCom. The sentence is the invariant message used when no NavCom is set.
NavTargetRef WorldMove::set_nav(const char* sentence) const {
  const auto& target = nav();
  if (!target) util::invariant_failed(sentence);
  return *target;
}

util::Result<void> WorldMove::move_to_nav_com() {
  const NavTargetRef target = set_nav(kStateOneNavCom);
  const auto coordinate =
      unit_destination::navigation_target_coordinate(world_, target, aircraft_, services_.nav_coordinate_host());
  if (!coordinate) util::invariant_failed(kNavCoordinate);
  auto moved = services_.aircraft_locomotor_move_to(world_, inputs_, aircraft_, *coordinate);
  // Only an error is passed on. The bool inside the result, whether the locomotor took the move,
  // is dropped, so a refused move still counts as success here.
  if (!moved) return std::unexpected(moved.error());
  return {};
}

// The two missing cases differ: no own cell means the aircraft is gone and breaks the invariant,
// while no navigation cell simply answers false.
bool WorldMove::nav_cell_is_own() {
  const auto own = own_cell(world_, aircraft_);
  if (!own) util::invariant_failed(kAircraftDispatch);
  const auto cell = services_.aircraft_nav_cell(world_, aircraft_);
  return cell && *cell == *own;
}

bool WorldMove::is_moving() {
  return movement::motion_query::is_moving(existing(world_, aircraft_)) == movement::motion_query::kTrue;
}

bool WorldMove::descending() {
  const GameEntity& e = existing(world_, aircraft_);
  if (!e.locomotor) return false;
  // The callbacks are optional; without them the answer is false. The second of the pair is the
  // landing phase.
  const auto phases = e.locomotor->fly_phase_callbacks();
  return phases && phases->second;
}

std::optional<std::uint64_t> WorldMove::unit_below() {
  const auto cell = own_cell(world_, aircraft_);
  if (!cell) return std::nullopt;
  // Only one layer is searched. On a bridge cell that is the deck, so a vehicle standing on the
  // ground beneath the bridge is not reported.
  const auto layer = bridge_cell(world_, *cell) ? MovementLayer::Bridge : MovementLayer::Ground;
  return world_.substrate.occupancy.first_category_on_layer(cell->rx, cell->ry, layer, EntityCategory::Unit,
                                                            world_.substrate.store);
}

bool WorldMove::nav_is_unit(std::uint64_t id) {
  const GameEntity* e = world_.substrate.store.get(id);
  return e != nullptr && e->category == EntityCategory::Unit;
}

bool WorldMove::pending_entry() {
  const GameEntity* e = world_.substrate.store.get(aircraft_);
  return e != nullptr && e->pending_entry.id.has_value();
}

bool WorldMove::land_zone_clear() {
  const NavTargetRef target = set_nav("asked with a Cell NavCom");
  return services_.foot_land_zone_clear(world_, aircraft_, target);
}

bool WorldMove::nav_in_own_cell() {
  // Read without the dispatch check: a vanished aircraft has no NavCom.
  const GameEntity* e = world_.substrate.store.get(aircraft_);
  if (e == nullptr || !e->navigation.nav_com) return false;
  // A NavCom that names a cell instead of an object answers false, even when it is the aircraft's
  // own cell.
  const auto* object = std::get_if<NavTargetRef::Object>(&e->navigation.nav_com->value);
  if (object == nullptr) return false;
  // Both sides are optionals. The aircraft was found above, so its side has a value, and a target
  // object missing from the store gives none and compares unequal.
  return own_cell(world_, object->id) == own_cell(world_, aircraft_);
}

util::Result<void> WorldMove::assign_attack_cell() {
  // The search starts from the current NavCom and may find nothing; that empty result is still
  // assigned as the destination.
  const auto found = services_.aircraft_find_attack_cell(world_, inputs_, aircraft_, nav());
  // A failed assignment returns at once, before the team is told and before queued follow-ups are
  // applied.
  if (auto assigned = services_.assign_aircraft_destination(world_, inputs_, aircraft_, found); !assigned) {
    return assigned;
  }
  if (const auto team = services_.member_team(world_, aircraft_)) {
    // The NavCom is read again here, so the team receives what the assignment left in place, which
    // need not equal the cell that was found.
    services_.team_assign_mission_target(world_, inputs_, *team, nav());
  }
  // The assignment may queue follow-ups, and they are applied before the mission goes on.
  return world_reads::apply_follow_ups(world_, inputs_);
}

util::Result<void> WorldMove::move_to_nav_center() {
  const NavTargetRef target = set_nav(kStateOneNavCom);
  // Unlike move_to_nav_com, this aims at the target's fire-location centre. A target object that
  // no longer exists has none, which breaks the invariant.
  const auto centre = services_.fire_location_center(world_, target);
  if (!centre) util::invariant_failed(kNavCoordinate);
  auto moved = services_.aircraft_locomotor_move_to(world_, inputs_, aircraft_, *centre);
  if (!moved) return std::unexpected(moved.error());
  return {};
}

void WorldMove::mark(bool on) {
  auto marks = mark_world(world_, services_);
  // The place-down and the removal both refresh the track cell.
  if (on) {
    movement::foot_mark::foot_mark_put(marks, aircraft_, true);
  } else {
    movement::foot_mark::foot_mark_remove_with(marks, aircraft_, true);
  }
}

bool WorldMove::loaded() {
  const GameEntity* e = world_.substrate.store.get(aircraft_);
  if (e == nullptr) return false;
  // An entity whose passenger role is something other than a transport counts as not loaded.
  const auto* hold = std::get_if<passenger::Transport>(&e->passenger_role->role);
  return hold != nullptr && !hold->cargo.passengers.empty();
}

std::optional<std::uint64_t> WorldMove::contact() {
  const GameEntity* e = world_.substrate.store.get(aircraft_);
  return e == nullptr ? std::nullopt : world_null_destination::first_contact(*e);
}

util::Result<void> WorldMove::pick_up(std::uint64_t unit) {
  // Limbo comes first, so the vehicle has left the map before it is listed as cargo. If limbo
  // fails, nothing is boarded and the error is returned.
  if (auto limbo = services_.techno_limbo(world_, inputs_, unit); !limbo) return limbo;
  // No size means the unit is missing; no cargo is then added, yet the call still succeeds.
  if (const auto size = services_.carryall_board_unit(world_, unit)) {
    services_.add_cargo_member(world_, aircraft_, unit, *size);
  }
  return {};
}

}  // namespace sim::world::aircraft_move
