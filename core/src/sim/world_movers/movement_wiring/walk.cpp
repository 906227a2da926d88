/*
 * Moves walking and Mech-kind objects over the world: it answers the walk modules' callbacks from
 * the world's stores and the neighbours, and drives one mover through a frame. walk_road takes the
 * plan of the movement tick, runs its path request or its deferred admission, lets the mover
 * advance, and then settles a reached head and a boundary crossing. The admission callbacks share
 * the requested head, the asked cell with its code, and the blocker, so these have to be set
 * before an admission is applied. The views handed to the walk modules are built afresh for a
 * call. Failures travel up as results, and plain text errors gain the tick, object and frame on
 * the way.
 */
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "sim/game_entity/motion/ground_pose.h"
#include "sim/game_entity/motion/movement_bridge.h"
#include "sim/locomotion/mech_locomotion.h"
#include "sim/locomotion/movement_tick.h"
#include "sim/locomotion/track_fresh.h"
#include "sim/locomotion/walk_head.h"
#include "sim/locomotion/walk_host.h"
#include "sim/locomotion/walk_path.h"
#include "sim/movement/bump_crush.h"
#include "sim/movement/foot_mark.h"
#include "sim/movement/foot_path.h"
#include "sim/movement/path_batch.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "sim/world_movers/foot_path_search.h"
#include "sim/world_movers/hover_process.h"
#include "sim/world_movers/movement_wiring.h"
#include "sim/world_movers/movement_wiring/tunnel.h"
#include "sim/world_movers/path_searches.h"

namespace sim::world::movement_wiring {

namespace {

using entity_store::GameEntity;
using locomotion::runtime_payload::WalkRuntime;
using rules::locomotor_type::LocomotorKind;
using world_reads::frame_of;

// Gives null when the object has no locomotor or its payload is of another kind, so callers test
// the pointer. It points into the object's own payload and goes stale once that object or its
// locomotor is replaced.
WalkRuntime* walk_of(GameEntity& e) {
  return e.locomotor ? e.locomotor->runtime_payload.get_if<WalkRuntime>() : nullptr;
}

// Gathers what the foot mark functions work on. The four mark callbacks below each build one for a
// single call, so the terrain and the mark host are looked up anew each time.
movement::foot_mark::MarkWorld marks_of(Simulation& world, WorldModuleServices& services) {
  return {world.substrate.store, world.substrate.occupancy, world.resolved_terrain_grid(), services.foot_mark_host()};
}

// The mech locomotor's world: the store, the raw marks, the walk boundary
// and speeds are the world's; crates, traces, crusher rank, the ion-blast
// lift and the tilt go to the neighbours.
class WorldMechHost final : public locomotion::mech_locomotion::MechHost {
 public:
  // Members are initialised in the order they are declared, and speeds_ is built from neighbours_,
  // so neighbours_ has to stay declared above it.
  WorldMechHost(WorldWalkServices& walk, WorldModuleServices& services)
      : walk_(walk),
        services_(services),
        world_(services.world()),
        neighbours_(services.neighbours()),
        speeds_(neighbours_.foot_speed_host()) {}

  // The path grid here is the services' bridge view, the same one walk_world hands out, while the
  // step context in walk_road takes path_grid() instead.
  locomotion::mech_locomotion::MechGrids grids() const {
    return {.terrain = world_.resolved_terrain_grid(),
            .path_grid = services_.bridges(),
            .overlays = neighbours_.overlay_grid(world_)};
  }
  // The answer depends on the world having an overlay grid, not on the mover; mech_set_head passes
  // it to the mech head step as its last argument.
  bool trace_crates() const { return neighbours_.has_overlay_grid(world_); }

  GameEntity* entity(std::uint64_t id) override { return world_.substrate.store.get_mut(id); }
  const rules::object_type::ObjectType* object_type(const GameEntity& entity) override {
    return world_reads::object_type_of(world_, services_.inputs().rules, entity);
  }
  // The marks changed are those at the given point, under the object's owner; the object's own
  // position is not read, so a caller can mark a place before moving there or clear one after
  // leaving.
  void object_raw_receiver_at(GameEntity& entity, const movement::ground_pose::WorldCoord& point, bool add) override {
    locomotion::walk_head::raw_at(world_.substrate.raw_occupation, entity.owner, DriveCoord{point.x, point.y, point.z},
                                  add, world_.resolved_terrain_grid(), services_.bridges());
  }
  bool crate_mark_at(std::int16_t x, std::int16_t y) override {
    return neighbours_.crate_mark_at(world_, track_arming::TrackCell{x, y});
  }
  void append_trigger_trace(std::uint8_t kind, std::uint64_t id, std::int16_t x, std::int16_t y) override {
    neighbours_.append_trigger_trace(world_, kind, id, track_arming::TrackCell{x, y});
  }
  // Uses a factor of one over the neighbours' speed host, the same pair walk_road gives to the
  // ordinary advance, so both roads start from the same speed inputs.
  std::int32_t adjusted_speed(const GameEntity& entity, const rules::object_type::ObjectType& type) override {
    return movement::foot_speed::adjusted_speed(entity, &type, speeds_, movement::foot_speed::kF64One);
  }
  std::optional<util::native_x87::NativeF64Bits> speed_modifier(const GameEntity& entity) override {
    return module_speed_modifier(entity);
  }
  std::int32_t owner_current_speed_from_native_fraction(std::int32_t speed, util::native_x87::NativeF64Bits fraction,
                                                        util::native_x87::NativeF64Bits factor) override {
    return movement::foot_speed::owner_current_speed_from_native_fraction(speed, fraction, factor);
  }
  bool foot_occupation_enabled(const GameEntity& entity) override {
    return world_.substrate.store.foot_occupation_enabled(entity.stable_id);
  }
  void suspend_foot_occupation(GameEntity& entity) override {
    world_.substrate.store.suspend_foot_occupation(entity.stable_id);
  }
  // Lowers the path_blocked flag alone; the movement timer in the same path runtime keeps running.
  void clear_blocked_delay_mark(GameEntity& entity) override { entity.navigation.path_runtime.path_blocked = false; }
  // Swaps the mark flag and hands back the old one as 0 or 1, not as the byte once written: after
  // storing 5, storing 0 returns 1. The occupancy itself is not touched here.
  std::uint8_t replace_foot_marked_byte(GameEntity& entity, std::uint8_t value) override {
    const std::uint8_t old = entity.lifecycle.cell_marked ? 1 : 0;
    entity.lifecycle.cell_marked = value != 0;
    return old;
  }
  // Writes the position alone. Occupation marks are not lifted or put here, so that stays a
  // separate step for the caller.
  void foot_set_location(GameEntity& entity, const movement::ground_pose::WorldCoord& location) override {
    entity.position.put_location(location);
  }
  void clear_ion_blast_lift(GameEntity& entity) override { neighbours_.clear_ion_blast_lift(world_, entity.stable_id); }
  // A mech crosses cells through the same boundary code as a walker, which is why this host needs
  // the walk services: the walk world built here calls back into them.
  void run_walk_boundary(GameEntity& entity, const movement::ground_pose::WorldCoord& location) override {
    auto walk = walk_.walk_world();
    locomotion::walk_host::run_walk_boundary(walk, entity.stable_id, DriveCoord{location.x, location.y, location.z});
  }
  // The veterancy level handed in is not used; the neighbours answer from the object's id.
  bool is_crusher(locomotion::track_fresh::VeterancyLevel, const GameEntity& entity) override {
    return neighbours_.is_crusher(world_, entity.stable_id);
  }
  void tilt_forwards_for_crush(GameEntity& entity) override {
    neighbours_.tilt_mech_forwards(world_, entity.stable_id);
  }

 private:
  // Needed for the walk boundary alone. It is a reference, so the walk services have to outlive
  // this host; the functions that build one keep both within the same call.
  WorldWalkServices& walk_;
  WorldModuleServices& services_;
  Simulation& world_;
  MovementNeighbours& neighbours_;
  WorldFootSpeeds speeds_;
};

}  // namespace

// null_destination_ is built from the constructor's arguments rather than from the members beside
// it, so it does not depend on the order in which they are initialised.
WorldWalkServices::WorldWalkServices(WorldModuleServices& services, MovementNeighbours& neighbours)
    : world_(services.world()),
      inputs_(services.inputs()),
      services_(services),
      neighbours_(neighbours),
      null_destination_(services.world(), services.inputs().rules, services) {}

// The view names this object as its host, so the walk functions come back here for marks,
// admission answers and stops. The frame is read when the view is built; a view kept into a later
// frame would carry the old number.
locomotion::walk_world::WalkWorld WorldWalkServices::walk_world() {
  return {.store = world_.substrate.store,
          .occupancy = world_.substrate.occupancy,
          .raw = world_.substrate.raw_occupation,
          .terrain = world_.resolved_terrain_grid(),
          .path_grid = services_.bridges(),
          .host = *this,
          .frame = frame_of(world_),
          .close_enough = inputs_.rules.general.close_enough};
}

// A narrower view than walk_world, without occupancy, raw marks, path grid or frame. Its host is
// this object too, so an admission receiver can end up in the stop and scatter callbacks below.
movement::walk_admission::WalkAdmissionWorld WorldWalkServices::admission_world() {
  return {.store = world_.substrate.store,
          .terrain = world_.resolved_terrain_grid(),
          .host = *this,
          .close_enough = inputs_.rules.general.close_enough};
}

// Walk blocking.

bool WorldWalkServices::defer_path_search(Simulation& world, std::uint64_t walker,
                                          const movement::path_batch::WaitingRequest& request) {
  return services_.defer_path_search(world, walker, request);
}

// The batch keeps the urgency of a Code2Ladder request it left out with its
// answer.
std::optional<std::int8_t> WorldWalkServices::ready_code2_urgency(const Simulation& world, std::uint64_t walker) {
  // Without a path batch nothing was left out of one, so there is no urgency to recall and the
  // services are not asked.
  if (!world.path_batch) return std::nullopt;
  return services_.remembered_code2_urgency(world, walker);
}

// The blocked walker searches from its own cell toward the head it asked
// for, else toward its walk destination; without either nothing is found.
util::Result<bool> WorldWalkServices::foot_find_path(Simulation& world, FrameInputs& inputs,
                                                     const walk_blocking::WalkFindPath& request) {
  std::optional<DriveCoord> goal = request.head;
  if (!goal) {
    if (GameEntity* e = world.substrate.store.get_mut(request.walker)) {
      if (const WalkRuntime* walk = walk_of(*e)) goal = walk->destination;
    }
  }
  // Having no goal is an ordinary failed search, not an error. The caller sees the same false as
  // for a search that ran and ended in anything but Found; an error is kept for a search that
  // could not be carried out.
  if (!goal) return false;
  movement::movement_tick::FootPathRequest foot;
  // The mover's snapshot travels as plain bytes in the request; walk_road makes the reverse step
  // with from_bytes when it builds a blocking request from a deferred plan.
  foot.plan.snapshot = request.mover.bytes();
  foot.mover = request.walker;
  foot.destination = *goal;
  auto found = foot_path_search::foot_find_path(world, inputs, foot, services_);
  if (!found) return std::unexpected(found.error());
  return *found == movement::foot_path::FindPathOutcome::Found;
}

util::Result<bool> WorldWalkServices::foot_path_zone_precheck(Simulation& world, std::uint64_t walker,
                                                              const DriveCoord& target) {
  return services_.foot_path_zone_precheck(world, walker, target);
}

// The world and inputs handed in are not used: the view is built from this object's own world_ and
// inputs_. Several callbacks here do the same, so a caller has to pass the world these services
// were built over.
util::Result<void> WorldWalkServices::walk_failed_path_receiver(Simulation&, FrameInputs&, std::uint64_t walker) {
  auto answers = admission_world();
  return movement::walk_admission::walk_failed_path_receiver(answers, walker);
}

util::Result<void> WorldWalkServices::walk_short_path_receiver(Simulation&, FrameInputs&, std::uint64_t walker) {
  auto answers = admission_world();
  return movement::walk_admission::walk_short_path_receiver(answers, walker);
}

void WorldWalkServices::foot_mark_remove_with(Simulation& world, std::uint64_t walker, bool recalc) {
  auto marks = marks_of(world, services_);
  movement::foot_mark::foot_mark_remove_with(marks, walker, recalc);
}

void WorldWalkServices::foot_mark_put(Simulation& world, std::uint64_t walker) {
  auto marks = marks_of(world, services_);
  movement::foot_mark::foot_mark_put(marks, walker, false);
}

// The walker stands at the point, its exact height the point's.
void WorldWalkServices::foot_set_location(Simulation& world, std::uint64_t walker, const DriveCoord& point) {
  if (GameEntity* e = world.substrate.store.get_mut(walker)) e->position.put_location({point.x, point.y, point.z});
}

const pathfinding::core::PathGrid* WorldWalkServices::bridges(const Simulation&) { return services_.bridges(); }

// Reads the head kept by set_requested_head, so it has to belong to the present step: walk_road
// sets it before applying the admission and clears it before the completed step.
util::Result<bool> WorldWalkServices::walk_find_sub_cell_dest(Simulation&, FrameInputs&, std::uint64_t walker) {
  auto walk = walk_world();
  return locomotion::walk_head::walk_find_sub_cell_dest(walk, walker, requested_);
}

util::Result<void> WorldWalkServices::finish_walk_navigation(Simulation&, FrameInputs&, std::uint64_t walker) {
  auto walk = walk_world();
  return locomotion::walk_host::finish_walk_navigation(walk, walker);
}

// The mech host is made for this call and refers back to these services, so it must not be kept
// beyond it.
void WorldWalkServices::mech_crush_ahead(Simulation&, FrameInputs&, std::uint64_t walker) {
  WorldMechHost mech(*this, services_);
  locomotion::mech_locomotion::mech_crush_ahead(mech, mech.grids(), walker);
}

util::Result<void> WorldWalkServices::finish_failed_walk_stop(Simulation&, std::uint64_t walker) {
  auto walk = walk_world();
  return locomotion::walk_path::finish_failed_walk_stop(walk, walker);
}

util::Result<void> WorldWalkServices::finish_failed_walk_after_receiver(Simulation&, std::uint64_t walker) {
  auto walk = walk_world();
  return locomotion::walk_path::finish_failed_walk_after_receiver(walk, walker);
}

// Admission.

void WorldWalkServices::clear_walk_speed(Simulation& world, std::uint64_t id) {
  // Sets the speed fraction to zero and leaves the path and the head alone. An object no longer in
  // the store is passed over without an error.
  if (GameEntity* e = world.substrate.store.get_mut(id)) e->foot_speed.set_speed_fraction(0);
}

void WorldWalkServices::clear_pending_head(Simulation& world, std::uint64_t id) {
  neighbours_.clear_pending_head(world, id);
}

void WorldWalkServices::set_admission_wait(Simulation& world, std::uint64_t id, std::uint32_t frames) {
  neighbours_.set_admission_wait(world, id, frames);
}

// The cell looked up is the one kept by set_admission, not the cell the walker stands in, and the
// walker's id plays no part.
void WorldWalkServices::walk_lookup_cell(Simulation& world, std::uint64_t) {
  (void)movement::walk_admission::walk_lookup_cell(world.resolved_terrain_grid(), cell_.x, cell_.y);
}

util::Result<void> WorldWalkServices::uncloak_cell_contacts(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  auto uncloaked =
      neighbours_.uncloak_contacts_at_cell(world, inputs, id, std::int32_t{cell_.x}, std::int32_t{cell_.y});
  // The message text alone is carried into the walk modules' error type; walk_error style details
  // such as tick and frame do not survive this step.
  if (!uncloaked) return std::unexpected(util::Error(uncloaked.error().message()));
  return {};
}

void WorldWalkServices::request_gate_open_for_cell(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  (void)neighbours_.request_gate_open_for_cell(world, inputs, id, track_arming::TrackCell{cell_.x, cell_.y});
}

// The blocker is the first other object listed in the refused cell.
void WorldWalkServices::find_blocking_object(Simulation& world, std::uint64_t id) {
  // Zero stands for no blocker. It is written first so that the early returns below cannot leave
  // the blocker of an earlier admission in place.
  blocker_ = 0;
  // The coordinates are cast to unsigned 16-bit numbers next, and -1 would turn into 65535 and
  // name a far cell, so negative cells are turned away first.
  if (cell_.x < 0 || cell_.y < 0) return;
  const auto* cell =
      world.substrate.occupancy.get(static_cast<std::uint16_t>(cell_.x), static_cast<std::uint16_t>(cell_.y));
  if (cell == nullptr) return;
  // Searches the ground layer alone, so an object listed on the bridge above is not chosen. List
  // order decides: for walker 7 and a list of 7, 12, 9 the blocker is 12.
  for (const std::uint64_t other : cell->snapshot_layer(movement::locomotor::MovementLayer::Ground)) {
    if (other != id) {
      blocker_ = other;
      return;
    }
  }
}

// Depends on two earlier steps: set_admission has to have stored the code and cell, and
// find_blocking_object the blocker. A blocker of 0 means no other object was listed there.
util::Result<void> WorldWalkServices::walk_override_blocker(Simulation&, FrameInputs&, std::uint64_t id) {
  auto answers = admission_world();
  return movement::walk_admission::walk_override_blocker(answers, code_, cell_, id, blocker_);
}

util::Result<void> WorldWalkServices::walk_stop_moving(Simulation&, FrameInputs&, std::uint64_t id) {
  return walk_stop_moving(id);
}

util::Result<void> WorldWalkServices::walk_scatter_or_stop(Simulation&, FrameInputs&, std::uint64_t id) {
  auto answers = admission_world();
  return movement::walk_admission::walk_scatter_or_stop(answers, cell_, id);
}

// Infantry destinations.

bool WorldWalkServices::owner_human(const Simulation& world, const FrameInputs& inputs, std::uint64_t id) const {
  // An object that is gone, or whose owner has no house, counts as not human rather than as an
  // error.
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) return false;
  const auto house = neighbours_.house(world, e->owner);
  if (!house) return false;
  // The inputs decide which house flag answers. A house under player control that is not marked
  // human gives true in the one case and false in the other.
  return neighbours_.counts_player_control_as_human(inputs) ? house->player_control : house->is_human;
}

std::optional<std::int32_t> WorldWalkServices::cell_overlay(const Simulation& world,
                                                            movement::scatter_cell::CellXy cell) const {
  return neighbours_.overlay_id(world, cell.x, cell.y);
}

std::optional<DriveCoord> WorldWalkServices::target_get_coords(const Simulation&, std::uint64_t id) const {
  return neighbours_.target_get_coords(id);
}

util::Result<DriveCoord> WorldWalkServices::structure_navigation_coordinate(
    const Simulation&, const game_entity::GameEntity& building, std::optional<std::uint64_t> requester) const {
  return neighbours_.structure_navigation_coordinate(building, requester);
}

util::Result<void> WorldWalkServices::stop_driver(Simulation&, FrameInputs&, std::uint64_t id) {
  auto walk = walk_world();
  return locomotion::walk_path::infantry_stop_driver(walk, id);
}

// Answers true whatever the object is, since the clearing step reports nothing back here. It uses
// the helper made in the constructor, while assign_null_destination goes through the module
// services.
bool WorldWalkServices::foot_null_destination(Simulation&, FrameInputs&, std::uint64_t id) {
  null_destination_.foot_null_destination(id);
  return true;
}

// The target handed in is not used. The shared begin step works from the walker's id and calls
// back into this object as its host.
bool WorldWalkServices::begin_foot_destination(Simulation& world, FrameInputs&, std::uint64_t id, const NavTargetRef&) {
  return movement::navcom::begin_foot_destination(world.substrate.store, *this, id, true);
}

util::Result<bool> WorldWalkServices::teleport_move_to(Simulation&, FrameInputs&, std::uint64_t id,
                                                       const DriveCoord& destination) {
  return neighbours_.teleport_move_to(id, destination, false);
}

std::uint8_t WorldWalkServices::hover_move_to(Simulation&, std::uint64_t id, const DriveCoord& destination) {
  return services_.hover_move_to(id, destination);
}

util::Result<void> WorldWalkServices::hover_move_to_path_step(Simulation&, FrameInputs&, std::uint64_t id) {
  // The sense is reversed here: the path step returns an error when it holds a value and nothing
  // when it went well, so a true test means failure.
  if (auto failed = services_.hover_move_to_path_step(id)) return std::unexpected(util::Error(*failed));
  return {};
}

std::uint32_t WorldWalkServices::transmit_radio(Simulation&, FrameInputs&, std::uint64_t from, std::uint64_t to,
                                                std::uint32_t message) {
  // The message is cut down to its low byte: 258 would be sent as 2. Messages have to lie in 0 to
  // 255 to arrive unchanged.
  return neighbours_.transmit(from, to, static_cast<std::uint8_t>(message));
}

// The walk locomotor's host.

util::Result<bool> WorldWalkServices::mech_set_head(std::uint64_t walker, const std::optional<DriveCoord>& requested) {
  WorldMechHost mech(*this, services_);
  return locomotion::mech_locomotion::mech_set_head(mech, mech.grids(), walker, requested, mech.trace_crates());
}

std::optional<std::uint8_t> WorldWalkServices::place_infantry_in_native_cell(occupancy::RawCell cell,
                                                                             movement::locomotor::MovementLayer layer,
                                                                             const DriveCoord& preferred, bool force) {
  // The scenario's random generator is passed along, so a placement may advance it. Adding,
  // dropping or reordering such calls can change the results of later draws.
  movement::bump_crush::PlacementWorld placement{world_.substrate.raw_occupation, world_.substrate.occupancy,
                                                 neighbours_.crush_host(world_), world_.scenario_rng};
  // The layer is reduced to a yes or no for the bridge, so whatever is not the Bridge layer is
  // placed as ground. The preferred point serves by x and y; its height is left out.
  const auto placed = movement::bump_crush::place_infantry_in_native_cell(
      placement, cell, layer == movement::locomotor::MovementLayer::Bridge, preferred.x, preferred.y, force);
  if (!placed.found) return std::nullopt;
  return placed.spot;
}

util::Result<void> WorldWalkServices::leave_crate_pickup(std::uint64_t walker, std::int32_t cell_x,
                                                         std::int32_t cell_y) {
  (void)neighbours_.pickup_crate(
      world_, inputs_, walker,
      track_arming::TrackCell{static_cast<std::int16_t>(cell_x), static_cast<std::int16_t>(cell_y)});
  return {};
}

std::int32_t WorldWalkServices::resolve_cell_transition_bridge_state(std::int32_t old_x, std::int32_t old_y,
                                                                     std::int32_t new_x, std::int32_t new_y,
                                                                     bool on_bridge) {
  // The answer alone: the level the walker takes is written by the walk
  // boundary itself.
  movement::ground_pose::Position scratch;
  return movement::movement_bridge::resolve_cell_transition_bridge_state(
      scratch, services_.bridges(), world_.resolved_terrain_grid(), old_x, old_y, new_x, new_y, on_bridge);
}

void WorldWalkServices::techno_mark_after_object(std::uint64_t walker) {
  auto marks = marks_of(world_, services_);
  movement::foot_mark::techno_mark_after_object(marks, walker);
}

void WorldWalkServices::foot_place_down(std::uint64_t walker) {
  auto marks = marks_of(world_, services_);
  movement::foot_mark::foot_place_down(marks, walker, false);
}

// Judges by the category of the rules type, where DeferralWorld below tests the category held by
// the entity. A missing object or an unknown type is not infantry.
bool WorldWalkServices::type_is_infantry(std::uint64_t walker) {
  const GameEntity* e = world_.substrate.store.get(walker);
  const auto* type = e != nullptr ? world_reads::object_type_of(world_, inputs_.rules, *e) : nullptr;
  return type != nullptr && type->category == rules::object_type::ObjectCategory::Infantry;
}

util::Result<void> WorldWalkServices::apply_infantry_do_action(std::uint64_t walker, std::int32_t action) {
  auto done = neighbours_.infantry_do_action(world_, inputs_, walker, action, false, false);
  if (!done) return std::unexpected(done.error());
  return {};
}

util::Result<std::int32_t> WorldWalkServices::infantry_can_enter(std::uint64_t walker,
                                                                 ::map::cell_grid::NativeCellIdentity cell,
                                                                 std::int32_t level, std::uint8_t direction) {
  // The cell identity can be turned into coordinates only through the terrain. An admission
  // without terrain is an error, while the scatter and wall callbacks further down simply do
  // nothing or answer false.
  const auto* terrain = world_.resolved_terrain_grid();
  if (terrain == nullptr) return util::fail("Walk admission requires map cells");
  const auto [x, y] = terrain->native_cell_coord(cell);
  // The last two arguments change places: this callback receives level before direction, while the
  // neighbours take direction before level. Both are whole numbers, so a swap would compile
  // without complaint.
  auto code = neighbours_.foot_can_enter(world_, walker, x, y, direction, level);
  if (!code) return std::unexpected(util::Error(code.error().message()));
  return std::int32_t{*code};
}

util::Result<void> WorldWalkServices::locomotor_stop_moving(std::uint64_t walker) { return walk_stop_moving(walker); }

util::Result<void> WorldWalkServices::walk_failed_path_receiver(std::uint64_t walker) {
  return walk_failed_path_receiver(world_, inputs_, walker);
}

void WorldWalkServices::assign_null_destination(std::uint64_t walker) {
  services_.assign_null_destination(world_, inputs_, walker);
}

void WorldWalkServices::play_foot_path_scold(std::uint64_t walker) {
  services_.play_foot_path_scold(world_, inputs_, walker);
}

util::Result<DriveCoord> WorldWalkServices::foot_navigation_coordinate(std::uint64_t walker) {
  return unit_destination::foot_navigation_coordinate(world_, walker);
}

// The walk answers' host.

bool WorldWalkServices::destination_in_stop_band(std::uint64_t walker, const DriveCoord& destination) {
  // A walker that is gone is not in the band. The test runs from the walker's current point, not
  // from its head or its cell's centre.
  const GameEntity* e = world_.substrate.store.get(walker);
  if (e == nullptr) return false;
  return locomotion::track_fresh::track_stop_band(world_.resolved_terrain_grid(),
                                                  locomotion::walk_head::current_point(*e), destination);
}

// The common end of the stop requests: the overload taking world and inputs, locomotor_stop_moving
// and the module services' walk_stop all come here.
util::Result<void> WorldWalkServices::walk_stop_moving(std::uint64_t walker) {
  auto walk = walk_world();
  return locomotion::walk_path::walk_stop_moving(walk, walker);
}

// Builds walk services for this one stop, so code that holds just the module services can halt a
// walker. They are separate from those of a running walk_road and share none of its requested
// head, cell or blocker.
util::Result<void> WorldModuleServices::walk_stop(std::uint64_t id) {
  WorldWalkServices walk(*this, neighbours_);
  return walk.walk_stop_moving(id);
}

util::Result<void> WorldWalkServices::clear_walk_admission_path(std::uint64_t walker) {
  return walk_blocking::clear_walk_admission_path(world_.substrate, walker);
}

void WorldWalkServices::scatter_cell_objects(::map::cell_grid::NativeCellIdentity cell, bool bridge_layer,
                                             std::uint32_t) {
  // Without terrain the cell cannot be named, so nothing scatters. The trailing number in the
  // signature is not used; bridge_layer alone picks which layer is asked to scatter.
  const auto* terrain = world_.resolved_terrain_grid();
  if (terrain == nullptr) return;
  const auto [x, y] = terrain->native_cell_coord(cell);
  neighbours_.scatter_cell_objects(
      world_, inputs_, track_arming::TrackCell{x, y},
      bridge_layer ? movement::locomotor::MovementLayer::Bridge : movement::locomotor::MovementLayer::Ground,
      std::nullopt, true, true);
}

bool WorldWalkServices::owners_allied(std::uint64_t a, std::uint64_t b) {
  const GameEntity* first = world_.substrate.store.get(a);
  const GameEntity* second = world_.substrate.store.get(b);
  // If either object is gone the two count as not allied. Otherwise their owners are compared in
  // the order given, so the first object's side is the one asked.
  if (first == nullptr || second == nullptr) return false;
  return neighbours_.allied(world_, first->owner, second->owner);
}

bool WorldWalkServices::cell_holds_wall(::map::cell_grid::NativeCellIdentity cell) {
  const auto* terrain = world_.resolved_terrain_grid();
  if (terrain == nullptr) return false;
  const auto [x, y] = terrain->native_cell_coord(cell);
  // Same guard as in find_blocking_object: a negative coordinate must not reach the unsigned cast,
  // so such a cell holds no wall.
  if (x < 0 || y < 0) return false;
  return neighbours_.cell_overlay_is_wall(world_, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
}

const rules::object_type::ObjectType* WorldWalkServices::object_type(std::uint64_t id) {
  const GameEntity* e = world_.substrate.store.get(id);
  return e != nullptr ? world_reads::object_type_of(world_, inputs_.rules, *e) : nullptr;
}

bool WorldWalkServices::held_aboard(const game_entity::GameEntity& object) {
  // Riding in a transport and sitting in a bunker count alike. The first is read from the object
  // itself, the second is asked of the neighbours by its id.
  return object.passenger_role->is_inside_transport() || neighbours_.in_bunker(object.stable_id);
}

}  // namespace sim::world::movement_wiring

namespace sim::world::movement_wiring {

namespace {

using entity_store::GameEntity;
using locomotion::runtime_payload::WalkRuntime;
using rules::locomotor_type::LocomotorKind;
using world_reads::frame_of;

// Adds the session tick, the object and the binary frame to a bare message, since errors from the
// walk helpers carry text without saying who failed or when.
frame_error::FrameAdvanceError walk_error(const Simulation& world, std::uint64_t id, const std::string& text) {
  return {text, world.session.tick, id, world.session.binary_frame};
}

// The Doing of a deferred walker.
class DeferralWorld final : public movement::foot_path::FootDeferralWorld {
 public:
  explicit DeferralWorld(entity_store::EntityStore& store) : store_(store) {}
  bool exists(std::uint64_t id) const override { return store_.get(id) != nullptr; }
  // No value means there is no Doing to read: the object is gone, is not infantry, or holds
  // another kind of mission leaf. Callers can thus tell this apart from a Doing of 0.
  std::optional<std::int8_t> infantry_doing(std::uint64_t id) const override {
    const GameEntity* e = store_.get(id);
    if (e == nullptr || e->category != entity_store::EntityCategory::Infantry) return std::nullopt;
    const auto* leaf = std::get_if<mission::leaf::InfantryMissionLeaf>(&e->mission_leaf);
    if (leaf == nullptr) return std::nullopt;
    return leaf->doing;
  }
  // Tests the mission leaf but not the category, and does nothing when the object is gone or holds
  // another leaf.
  void set_doing(std::uint64_t id, std::int8_t doing) override {
    GameEntity* e = store_.get_mut(id);
    if (e == nullptr) return;
    if (auto* leaf = std::get_if<mission::leaf::InfantryMissionLeaf>(&e->mission_leaf)) leaf->doing = doing;
  }

 private:
  entity_store::EntityStore& store_;
};

// The head of the walker's next step: one cell along the path's direction
// at the cursor (direction 7's offset when none is left, handed on as
// 255); a Mech heads for the cell's centre at height 0, any other walker
// keeps its height.
struct NextHead {
  DriveCoord head;
  // A value of 8 or more is no path direction. It is passed on to the entry test as it stands,
  // although the head still needs some offset to be worked out.
  std::uint8_t direction = 255;
};

NextHead next_head(const GameEntity& e) {
  const auto& path = e.navigation.path_replay;
  std::uint8_t direction = components::FootPathQueue::kEnd;
  // A cursor past the end and a stored value of 8 or more are treated alike: no direction is left,
  // and the end value stays.
  if (path.cursor < path.directions.size() && path.directions[path.cursor] < 8) {
    direction = path.directions[path.cursor];
  }
  const auto [dx, dy] = components::FootPathQueue::kDirectionOffsets[direction < 8 ? direction : 7];
  DriveCoord head = locomotion::walk_head::current_point(e);
  // One cell is 256 units, so the place within the cell is kept: from x 1000, cell 3 and 232 units
  // in, a step of +1 gives 1256, which is cell 4 and again 232 units in.
  head.x += dx * 256;
  head.y += dy * 256;
  if (e.locomotor && e.locomotor->kind == LocomotorKind::Mech) {
    // Masking off the low eight bits gives the cell's edge and 128 its middle: 1256 becomes 1024
    // and then 1152.
    head.x = (head.x & ~255) + 128;
    head.y = (head.y & ~255) + 128;
    head.z = 0;
  }
  return {head, direction};
}

}  // namespace

// The walk part of the movement road. Pinned choices: a path request that
// runs and finds a path, and a head the admission lets in, each advance
// the walker at once with the plan; the road then goes round once more at
// most. A retry the admission asks for is admitted again next frame. The
// admission asks the entry answer for the head cell with the path
// direction as the facing byte and the walker's level. A reached head is
// taken off the walker before its completed step, which then marks it at
// its new place, so that the next cell is admitted on the next round.
StepResult<ground_movement::GroundMovementOutcome> walk_road(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                             movement::movement_tick::MovementTickOutcome& plan,
                                                             WorldModuleServices& services, WorldWalkServices& walk) {
  MovementNeighbours& neighbours = services.neighbours();
  auto& store = world.substrate.store;
  // Read once, so the path delay timer and the advances of this call all count from the same
  // frame.
  const std::int32_t frame = frame_of(world);
  const movement::movement_tick::StepContext context{
      .terrain = world.resolved_terrain_grid(), .path_grid = services.path_grid(), .read_in_playfield = true};
  const WorldFootSpeeds speeds(neighbours.foot_speed_host());
  const movement::movement_tick::SpeedInputs speed{speeds, movement::foot_speed::kF64One};
  ground_movement::GroundMovementOutcome out{.ground_value_present = 1};

  // A round takes one piece of work off the plan and goes on only if the mover advanced, as the
  // advance may put new work there. The bound of three stops a mover that keeps producing work;
  // what a third advance leaves is not taken up in this call.
  for (int round = 0; round < 3; ++round) {
    if (plan.path_request) {
      // Copied and then cleared, because the advance below writes into the same plan. Left in
      // place, the old request would be run again on the next round.
      const auto request = *plan.path_request;
      plan.path_request.reset();
      const path_searches::WorldPathBatchHost batch_host(world, inputs.rules, services);
      DeferralWorld deferral(store);
      bool no_queue = true;
      auto runs = movement::foot_path::foot_path_request_runs(world.path_batch ? &*world.path_batch : nullptr,
                                                              &batch_host, deferral, id, no_queue);
      if (!runs) return std::unexpected(walk_error(world, id, runs.error().message()));
      // The request is not to run now, so the walker does not advance on it. The break leaves just
      // the loop: a reached step or a crossing already in the plan is still settled below.
      if (!*runs) break;
      GameEntity* e = store.get_mut(id);
      if (e == nullptr) return std::unexpected(walk_error(world, id, "retired Walk path requester"));
      // Started before the search, so the delay runs whether or not a path is found and a failing
      // walker is held to it as well.
      e->navigation.path_runtime.movement_timer =
          timer::CdTimer::started(frame, inputs.rules.general.path_delay_ticks());
      auto found = foot_path_search::foot_find_path(world, inputs, request, services);
      if (!found) return std::unexpected(walk_error(world, id, found.error().message()));
      if (*found != movement::foot_path::FindPathOutcome::Found) {
        // The moving animation is ended for the Walk kind alone; a Mech passes by this step but
        // still goes through the failed-walk ending below. The object is looked up again because
        // the search ran in between.
        if (GameEntity* w = store.get_mut(id); w && w->locomotor && w->locomotor->kind == LocomotorKind::Walk) {
          if (auto* runtime = w->locomotor->runtime_payload.get_if<WalkRuntime>()) runtime->animation_moving = false;
        }
        auto walk_world = walk.walk_world();
        if (auto ended = locomotion::walk_path::finish_failed_walk_process(walk_world, id); !ended) {
          return std::unexpected(walk_error(world, id, ended.error().message()));
        }
        // Follow-ups left by the failed ending are applied before the reached step and the
        // crossing are settled, so those see the world as it is after them.
        if (auto applied = frame_hosts::apply_pending_follow_ups(world, inputs); !applied) {
          return std::unexpected(applied.error());
        }
        break;
      }
      // The wait is set and the short-path receiver run before the advance, so the mover starts on
      // its new path with both already in effect.
      walk.set_admission_wait(world, id, ground_movement::kAdmissionWait);
      if (auto received = walk.walk_short_path_receiver(world, inputs, id); !received) {
        return std::unexpected(walk_error(world, id, received.error().message()));
      }
      // Advances with the plan kept in the request, now that a path exists, and writes its outcome
      // into the shared plan for the next round to read.
      movement::movement_tick::advance_ordinary_mover(store, id, context, frame, speed, plan, request.plan);
      continue;
    }
    if (plan.deferred_plan) {
      const auto deferred = *plan.deferred_plan;
      plan.deferred_plan.reset();
      // Asked before the admission, since a walker taken by a tube needs no entry answer for the
      // next surface cell; on yes the loop ends without an admission.
      auto in_tube = movement_wiring::walk_tube_head(services, id);
      if (!in_tube) return std::unexpected(walk_error(world, id, in_tube.error().message()));
      if (*in_tube) break;
      const GameEntity* e = store.get(id);
      // Looked up after the tube step, which works on the world and could leave an earlier pointer
      // stale. A missing walker is an error here because a plan is still waiting for it.
      if (e == nullptr) return std::unexpected(walk_error(world, id, "retired Walk admission owner"));
      if (world.resolved_terrain_grid() == nullptr) {
        return std::unexpected(walk_error(world, id, "Walk admission requires map cells"));
      }
      const NextHead next = next_head(*e);
      // Back from units to cells: a head at x 1256 lies in cell 4. The entry test, the overlay
      // lookup and the stored admission cell all use this pair.
      const std::int32_t cx = next.head.x / 256;
      const std::int32_t cy = next.head.y / 256;
      auto code = neighbours.foot_can_enter(world, id, cx, cy, next.direction, std::int32_t{e->position.z});
      if (!code) return std::unexpected(code.error());
      const bool mech = e->locomotor && e->locomotor->kind == LocomotorKind::Mech;
      // Crushing is asked for a Mech alone, as the test stops early for other kinds. The overlay
      // has to exist and have id 0: a cell without one gives an empty value, which does not equal
      // 0.
      const ground_movement::AdmissionFacts facts{
          .mech = mech,
          .type_crushes = mech && neighbours.is_crusher(world, id),
          .crushable_overlay = neighbours.overlay_id(world, cx, cy) == std::optional<std::int32_t>{0},
          .retry_allowed = false};
      // Both setters have to come before apply_admission, because its callbacks read what they
      // store: the sub-cell search the head, the blocker search, override and scatter the cell,
      // and the override the code.
      walk.set_requested_head(next.head);
      walk.set_admission(*code, {static_cast<std::int16_t>(cx), static_cast<std::int16_t>(cy)});
      const walk_blocking::WalkRequest request{
          .walker = id,
          .head = next.head,
          .mover = movement::movement_tick::MoverSnapshot::from_bytes(deferred.plan.snapshot)};
      walk_blocking::WorldWalkAdmissionHost admission(inputs, request, walk);
      if (auto admitted = ground_movement::apply_admission(world, inputs, id, *code, facts, admission); !admitted) {
        return std::unexpected(admitted.error());
      }
      // Applied before the walker is read again, since a follow-up may change or remove it; the
      // pointer taken before the admission is not used past this point.
      if (auto applied = frame_hosts::apply_pending_follow_ups(world, inputs); !applied) {
        return std::unexpected(applied.error());
      }
      const GameEntity* after = store.get(id);
      const auto head = after != nullptr && after->locomotor ? after->locomotor->step_head() : std::nullopt;
      // The answer has two layers: the outer is empty when the walker or its locomotor is gone,
      // the inner when the step has no head. In both cases nothing was let in, and the walker does
      // not advance.
      if (!head || !*head) break;
      movement::movement_tick::advance_ordinary_mover(store, id, context, frame, speed, plan, deferred.plan);
      continue;
    }
    break;
  }

  if (plan.step_reached) {
    const auto reached = *plan.step_reached;
    if (GameEntity* e = store.get_mut(id)) {
      // Just a WalkRuntime payload has its head reset here; a locomotor with another payload keeps
      // what it holds.
      if (auto* runtime = e->locomotor ? e->locomotor->runtime_payload.get_if<WalkRuntime>() : nullptr) {
        runtime->head.reset();
      }
    }
    // Clears the head left by an admission in the loop above, so the completed step cannot take it
    // for its own request; the reached head is passed separately.
    walk.set_requested_head(std::nullopt);
    auto flag = walk_blocking::run_completed_walk_step(world, inputs, id, reached.head, walk);
    if (!flag) return std::unexpected(flag.error());
    // Merged by bits, so a flag set by the completed step joins the outcome without wiping what
    // was there.
    out.cell_flag |= static_cast<std::uint8_t>(*flag);
  }
  // Settled after the reached step, whose marks and head are then already in place. The crossing
  // also raises the plan's count, which is why the ground value is read from the plan only after
  // this block.
  if (plan.boundary_crossing) {
    auto walk_world = walk.walk_world();
    locomotion::walk_host::run_walk_boundary(walk_world, id, plan.boundary_crossing->position);
    plan.raise_count();
  }
  out.ground_value = plan.advance_count;
  return out;
}

}  // namespace sim::world::movement_wiring

namespace sim::world::movement_wiring {

// The mech's step toward its head: 0 walking (the head stayed), 1 arrived
// (a head step for run_completed_walk_step), 2 not a mech.
std::uint8_t WorldGroundMovementHost::process_mech_head(Simulation& world, FrameInputs&, std::uint64_t id) {
  // The mech host refers to the walk services, so both are made here, in this order, and last for
  // the one step.
  WorldWalkServices walk(services_, neighbours_);
  WorldMechHost mech(walk, services_);
  // The returned number is the position of the result's alternative in its variant. Reordering
  // those alternatives would silently change what 0, 1 and 2 mean to the caller.
  return static_cast<std::uint8_t>(
      locomotion::mech_locomotion::process_mech_head(mech, mech.grids(), id, frame_of(world)).index());
}

// The step the mech head step kept is the locomotor's step head, which the
// completed step reads first; the walker's own point stands in for it.
StepResult<std::uint8_t> WorldGroundMovementHost::run_completed_walk_step(Simulation& world, FrameInputs& inputs,
                                                                          std::uint64_t id) {
  const auto* e = world.substrate.store.get(id);
  // A walker that is gone raises no flag and no error, unlike in walk_road, where a missing walker
  // with a plan still waiting fails the frame.
  if (e == nullptr) return std::uint8_t{0};
  const auto here = locomotion::walk_head::current_point(*e);
  WorldWalkServices walk(services_, neighbours_);
  walk.set_requested_head(std::nullopt);
  auto flag = walk_blocking::run_completed_walk_step(world, inputs, id, here, walk);
  if (!flag) return std::unexpected(flag.error());
  return static_cast<std::uint8_t>(*flag);
}

}  // namespace sim::world::movement_wiring
