/*
 * Joins the world's modules for one frame of ground movement. Adapters over WorldModuleServices
 * answer the interfaces the track and turn steps ask for, while the service methods pass their
 * arguments to the module that owns the operation and adjust results and errors on the way back.
 * The road itself is movement_road: it begins a plan, sends walkers to walk_road and takes
 * drive-track movers through arming, the prefix, the points and the continuation. The entity store
 * is the shared state, so the road looks an entity up again by id after each step that may have
 * changed it.
 */
#include "sim/world_movers/movement_wiring.h"

#include <limits>
#include <variant>

#include "rules/mission_data.h"
#include "sim/movement/foot_mark.h"
#include "sim/movement/motion_query.h"
#include "sim/movement/path_batch.h"
#include "sim/movement/track_continuation.h"
#include "sim/movement/track_host.h"
#include "sim/movement/track_path.h"
#include "sim/movement/track_turn.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "sim/world_movers/locomotor_helpers.h"
#include "sim/world_movers/movement_wiring/tunnel.h"
#include "sim/world_movers/walk_blocking.h"
#include "sim/world_movers/world_scatter.h"

namespace sim::world::movement_wiring {

// What the world knows of its rules, map and stores.
bool WorldModuleServices::is_agent(const Simulation& world, std::uint64_t id) const {
  // The rules are those of the inputs this object was built with, while the world is the caller's
  // argument, so both have to belong to the same frame.
  return world_reads::is_agent(world, inputs_.rules, id);
}
std::optional<bool> WorldModuleServices::zone_connected(const Simulation& world, std::uint64_t id,
                                                        foot_cell_process::Cell from, bool from_bridge,
                                                        foot_cell_process::Cell to, bool to_bridge) const {
  // The cells are rebuilt field by field because the world reads take another cell type. The
  // optional answer passes through untouched, which keeps an empty answer distinct from false.
  return world_reads::zone_connected(world, inputs_.rules, id, {from.x, from.y}, from_bridge, {to.x, to.y}, to_bridge);
}
bool WorldModuleServices::absorbs_units(const Simulation& world, std::uint64_t building) const {
  return world_reads::absorbs_units(world, inputs_.rules, building);
}
std::optional<intern::InternedId> WorldModuleServices::c4_warhead(const FrameInputs& inputs) const {
  // Here it is the other way round from the reads above: the world is the held one and the rules
  // come from the argument.
  return world_reads::c4_warhead(world_, inputs.rules);
}

namespace {

using entity_store::GameEntity;
using rules::locomotor_type::LocomotorKind;
using world_reads::frame_of;

// Stamps a module's plain error with the session's tick and binary frame, so that a step returning
// StepResult can report it. The third field is set to zero at this one place for every caller.
frame_error::FrameAdvanceError frame_error_of(const Simulation& world, const util::Error& error) {
  return {error.message(), world.session.tick, 0, world.session.binary_frame};
}

// Builds the view the foot mark operations work on, with the services' own marks as the host that
// sets and clears the raw bits. It is built for each call, so the terrain grid is the one the
// world has at that moment.
movement::foot_mark::MarkWorld mark_world(Simulation& world, WorldModuleServices& services) {
  return {world.substrate.store, world.substrate.occupancy, world.resolved_terrain_grid(), services.foot_mark_host()};
}

// A NavCom resolved over the world's navigation coordinates.
util::Result<DriveCoord> nav_coordinate(const Simulation& world, const GameEntity& entity,
                                        WorldModuleServices& services) {
  // An entity without a NavCom is reported as an error, not as an empty coordinate. The track end
  // passes that error on, whereas the movement gates below turn it into an empty optional.
  if (!entity.navigation.nav_com) return std::unexpected(util::Error("no navigation target"));
  return unit_destination::navigation_target_coordinate(world, *entity.navigation.nav_com, entity.stable_id, services);
}

// The NavCom, crush pursuit and arrival answers of the track end over the
// world.
class WorldTrackContinuation final : public movement::track_continuation::TrackContinuationHost,
                                     public movement::track_host::TrackArrivalHost {
 public:
  // Both interfaces are answered by one object because the arrival test and the continuation
  // resolve the NavCom the same way. It holds only the services reference and can be built on the
  // stack for a single call.
  explicit WorldTrackContinuation(WorldModuleServices& services) : services_(services) {}

  bool object_crushable_by_unit(const GameEntity& unit, const GameEntity& object) const override {
    // The marks module works by stable id, so the two entities are reduced to their ids, unit
    // first and object second. The rules are those of the held inputs.
    return track_marks::object_crushable_by_unit(services_.world(), services_, unit.stable_id, object.stable_id,
                                                 services_.inputs().rules);
  }
  std::expected<DriveCoord, util::Error> nav_target_coordinate(const GameEntity& entity) const override {
    return nav_coordinate(services_.world(), entity, services_);
  }
  void refresh_drive_destination_coord(std::uint64_t id, const DriveCoord& to) override {
    // The entity is looked up for writing by id, and nothing happens if it is gone or has no
    // locomotor. The first argument of the store call is fixed to false whatever the locomotor's
    // kind.
    GameEntity* e = services_.world().substrate.store.get_mut(id);
    if (e != nullptr && e->locomotor) e->locomotor->store_track_destination(false, to);
  }
  std::expected<DriveCoord, util::Error> foot_navigation_coordinate(const GameEntity& entity) const override {
    return unit_destination::foot_navigation_coordinate(services_.world(), entity.stable_id);
  }

 private:
  WorldModuleServices& services_;
};

// The track prefix's world: crates, occupation and tubes from the world's
// modules, speed and followers from the neighbours.
class WorldTrackHost final : public movement::track_host::TrackHostWorld {
 public:
  // The speed host is built once from the neighbours and kept as a member, because speed_host
  // hands out a reference to it. This host therefore has to outlive the track prefix that uses
  // that reference.
  explicit WorldTrackHost(WorldModuleServices& services)
      : services_(services), speeds_(services.neighbours().track_speed_host()) {}

  bool cell_has_crate(std::uint16_t x, std::uint16_t y) const override {
    // The cell goes from unsigned to signed 16 bits. Coordinates up to 32767 keep their value;
    // 65535 would arrive as -1.
    return services_.neighbours().crate_mark_at(
        services_.world(), track_arming::TrackCell{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
  }
  void crate_follow_up(std::uint64_t id, std::uint16_t x, std::uint16_t y) override {
    services_.neighbours().crate_follow_up(id, x, y);
  }
  // Ship or not is read from the entity's own locomotor here, because the caller passes only an
  // id. A missing entity or locomotor counts as not a ship, and the marks module is still called.
  void track_apply_occupation_at(std::uint64_t id, const DriveCoord& at) override {
    Simulation& world = services_.world();
    const GameEntity* e = world.substrate.store.get(id);
    const bool ship = e != nullptr && e->locomotor && e->locomotor->kind == LocomotorKind::Ship;
    track_marks::track_apply_occupation_at(world, services_, place(), id, ship, at, true);
  }
  const rules::object_type::ObjectType* type_of(const GameEntity& entity) const override {
    return world_reads::object_type_of(services_.world(), services_.inputs().rules, entity);
  }
  const movement::track_speed::TrackSpeedHost& speed_host() const override { return speeds_; }
  std::vector<std::uint64_t> track_followers(std::uint64_t first) const override {
    return services_.neighbours().track_followers(first);
  }
  std::expected<bool, util::Error> track_tube_head(std::uint64_t id) override {
    // The namespace has to be written out: inside this class the bare name finds the member of the
    // same name, which hides the free function taking the services.
    return movement_wiring::track_tube_head(services_, id);
  }

 private:
  // Collects where marks are set: the bridge grid, the resolved terrain and the rules' onyx form.
  // It is gathered for each occupation call and not kept, so a grid replaced during the frame is
  // picked up.
  track_marks::MarkPlace place() const {
    return {.bridges = services_.bridges(),
            .map = services_.world().resolved_terrain_grid(),
            .onyx_form = services_.inputs().rules.reads_onyx_way};
  }
  WorldModuleServices& services_;
  WorldTrackSpeeds speeds_;
};

// The movement gates over the world: motion, NavCom and zone precheck from
// the world's modules, the move-to and the zone drop from the neighbours.
class WorldTrackGates final : public movement::track_turn::TrackGateHost {
 public:
  explicit WorldTrackGates(WorldModuleServices& services) : services_(services) {}

  // The motion query answers with a number, and any nonzero value counts as moving.
  bool is_moving(const GameEntity& entity) const override { return movement::motion_query::is_moving(entity) != 0; }
  std::optional<DriveCoord> nav_target_coordinate(const GameEntity& entity) const override {
    // The gates have no way to report an error here, so an unresolvable NavCom and a missing one
    // both become an empty answer.
    auto at = nav_coordinate(services_.world(), entity, services_);
    if (!at) return std::nullopt;
    return *at;
  }
  void track_move_to(std::uint64_t id, const DriveCoord& to) override {
    services_.neighbours().track_move_to(services_.world(), id, to);
  }
  std::expected<bool, util::Error> zone_precheck(const GameEntity& entity,
                                                 const DriveCoord& destination) const override {
    // This method is const and still calls a mutable service. That compiles because the services
    // are held by reference, and constness of the host does not extend to what it refers to.
    return services_.foot_path_zone_precheck(services_.world(), entity.stable_id, destination);
  }
  void track_zone_drop(std::uint64_t id) override { services_.neighbours().queue_zone_drop(id); }

 private:
  WorldModuleServices& services_;
};

// The pending order of a resting drive-track mover through the path tail.
class WorldPendingOrder final : public movement::track_turn::PendingOrderHost {
 public:
  explicit WorldPendingOrder(WorldModuleServices& services) : services_(services) {}
  void complete_pending_order(std::uint64_t id) override {
    // The arm host lives only for this call. The world comes from the services because the
    // interface passes nothing but the id.
    track_requests::WorldTrackArmHost arms(services_.world(), services_);
    movement::track_path::complete_pending_order(services_.world().substrate.store, arms, id);
  }

 private:
  WorldModuleServices& services_;
};

std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) {
  // The test subtracts before it adds, so it cannot wrap itself. With a = 4294967290 and b = 10,
  // the room left is 5, 10 is greater, and the result is the maximum 4294967295; with 3 and 4 the
  // result is simply 7.
  return b > std::numeric_limits<std::uint32_t>::max() - a ? std::numeric_limits<std::uint32_t>::max() : a + b;
}

// A valid installed track with a row to run, as the movement plan reads
// it.
bool track_continues(const GameEntity& e, bool ship) {
  if (!e.locomotor) return false;
  // The runtime comes back as an optional variant of pointers, one alternative per track kind, so
  // the visitor reads the same fields whichever is held. An empty selection answers false before
  // the visit.
  const auto selected = e.locomotor->selected_track_runtime(ship);
  return selected && std::visit(
                         [](const auto* s) {
                           return s->track_valid &&
                                  s->track.turn_index != locomotion::track_process::TrackProgress::kNone;
                         },
                         *selected);
}

// This is not the opposite of track_continues. An entity without a locomotor answers false to
// both, missing progress counts as ended, and the valid flag is not looked at: an invalid track
// that still has a row index is neither continuing nor ended.
bool track_ended(const GameEntity& e, bool ship) {
  if (!e.locomotor) return false;
  const auto progress = e.locomotor->track_progress(ship);
  return !progress || progress->turn_index == locomotion::track_process::TrackProgress::kNone;
}

}  // namespace

// WorldModuleServices: the services that are world modules.

void WorldModuleServices::Marks::foot_mark_raw(std::uint64_t object, bool mark) {
  // The foot mark host interface carries no world, so the mark is made in the world the services
  // were built over, with the place gathered at the moment of the call.
  Simulation& world = services_.world_;
  const track_marks::MarkPlace place{.bridges = services_.bridges(),
                                     .map = world.resolved_terrain_grid(),
                                     .onyx_form = services_.inputs_.rules.reads_onyx_way};
  track_marks::foot_mark_raw(world, services_, place, object, mark);
}

void WorldModuleServices::Marks::release_locomotor_occupation(std::uint64_t object) {
  // Uses the same place as foot_mark_raw, so that occupation is released against the same bridge
  // grid, terrain and onyx form it was marked with.
  Simulation& world = services_.world_;
  const track_marks::MarkPlace place{.bridges = services_.bridges(),
                                     .map = world.resolved_terrain_grid(),
                                     .onyx_form = services_.inputs_.rules.reads_onyx_way};
  track_marks::release_locomotor_occupation(world, services_, place, object);
}

// The arming lifts the unit's own marks with a track-cell update when it
// tests its own cell, and then puts them back the same way; any other cell
// test restores them as the query asks.
void WorldModuleServices::foot_mark_remove_with(Simulation& world, std::uint64_t actor, bool recalc) {
  // The caller decides about the recalculation here, while foot_mark_put below passes a fixed
  // true. A caller that lifts without recalculating still gets that flag when it puts the marks
  // back.
  auto marks = mark_world(world, *this);
  movement::foot_mark::foot_mark_remove_with(marks, actor, recalc);
}

void WorldModuleServices::foot_mark_put(Simulation& world, std::uint64_t actor) {
  auto marks = mark_world(world, *this);
  movement::foot_mark::foot_mark_put(marks, actor, true);
}

void WorldModuleServices::foot_mark_query_restore(Simulation& world, std::uint64_t actor) {
  // The flag stands before the actor in this call, unlike in foot_mark_put, where it comes last.
  auto marks = mark_world(world, *this);
  movement::foot_mark::foot_mark_query_restore(marks, true, actor);
}

void WorldModuleServices::play_foot_path_scold(Simulation& world, FrameInputs& inputs, std::uint64_t actor) {
  // The sound goes into the world's own event list, which is passed beside the world as a separate
  // argument.
  walk_blocking::play_foot_path_scold(world, world.sound_events, actor, inputs.rules);
}

// The search of a drive-track unit is the foot path search from its own
// cell toward the goal, with the unit's snapshot and no step in progress;
// a request without a goal finds nothing.
util::Result<bool> WorldModuleServices::foot_find_path(Simulation& world, FrameInputs& inputs,
                                                       const track_arming::TrackFindPath& request) {
  if (!request.goal) return false;
  // Only the outcome Found becomes true. Every other outcome is false, just like the missing goal
  // above, so a caller cannot tell these cases apart; a search that fails outright comes back as
  // an error.
  auto found = foot_path_search::foot_find_path(world, inputs, request.request, *this);
  if (!found) return std::unexpected(found.error());
  return *found == movement::foot_path::FindPathOutcome::Found;
}

bool WorldModuleServices::defer_path_search(Simulation& world, std::uint64_t actor,
                                            const movement::path_batch::WaitingRequest& request) {
  // The batch is optional in the world, and a null pointer stands for its absence, so the decision
  // what to do without one stays in the path batch module. The host is a local whose address is
  // used for this call, and the request is split into its kind and its payload.
  const path_searches::WorldPathBatchHost host(world, inputs_.rules, *this);
  return movement::path_batch::defer_path_search_in(world.path_batch ? &*world.path_batch : nullptr, &host, actor,
                                                    movement::path_batch::request_kind(request),
                                                    movement::path_batch::request_payload(request));
}

std::optional<std::int8_t> WorldModuleServices::remembered_code2_urgency(const Simulation& world, std::uint64_t actor) {
  // No batch and no entry for this actor give the same empty answer. The lookup leaves the entry
  // in place, so asking twice gives the same result.
  if (!world.path_batch) return std::nullopt;
  const auto found = world.path_batch->left_out_code2.find(actor);
  if (found == world.path_batch->left_out_code2.end()) return std::nullopt;
  // The value is narrowed to a signed byte and comes back unchanged only between -128 and 127.
  return static_cast<std::int8_t>(found->second);
}

std::optional<movement::path_batch::WaitingRequest> WorldModuleServices::left_out_recursion(const Simulation& world,
                                                                                            std::uint64_t actor) {
  if (!world.path_batch) return std::nullopt;
  const auto found = world.path_batch->left_out_recursions.find(actor);
  if (found == world.path_batch->left_out_recursions.end()) return std::nullopt;
  // The request is returned by value and stays in the batch, so the caller may keep its copy after
  // the batch changes.
  return found->second;
}

util::Result<bool> WorldModuleServices::foot_path_zone_precheck(Simulation&, std::uint64_t actor,
                                                                const DriveCoord& goal) {
  // The neighbours' path host makes the check, so the world argument has no name here. The host's
  // own error is wrapped into the common error type, which keeps a failed check apart from an
  // unreachable goal.
  auto reachable = movement::foot_path::foot_path_zone_precheck(neighbours_.foot_path_host(), actor,
                                                                movement::foot_path::Goal{goal.x, goal.y, goal.z});
  if (!reachable) return std::unexpected(util::Error(reachable.error()));
  return *reachable;
}

void WorldModuleServices::track_apply_occupation(Simulation& world, std::uint64_t id,
                                                 locomotion::track_process::TrackFamily family) {
  const track_marks::MarkPlace place{
      .bridges = bridges(), .map = world.resolved_terrain_grid(), .onyx_form = inputs_.rules.reads_onyx_way};
  // The marks module takes a flag instead of the family: Ship gives true and any other family
  // false. Here the caller names the family, whereas the track host above derives it from the
  // locomotor.
  track_marks::track_apply_occupation(world, *this, place, id, family == locomotion::track_process::TrackFamily::Ship,
                                      true);
}

bool WorldModuleServices::has_live_radio_contact(const Simulation& world, std::uint64_t actor) {
  const GameEntity* e = world.substrate.store.get(actor);
  // An actor that is no longer in the store has no contact, so the answer is false and not an
  // error.
  return e != nullptr && world_null_destination::has_live_contact(*e);
}

StepResult<std::uint8_t> WorldModuleServices::per_cell_process(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                               std::uint8_t track_arrival) {
  // The arrival byte becomes the mode of the cell arrival. The ground host's method of the same
  // name ends in the same function, so both ways into a cell run one process.
  return cell_arrival::per_cell_process_in_mode(world, inputs, id, track_arrival, *this);
}

StepResult<bool> WorldModuleServices::track_reached_destination(const Simulation& world, std::uint64_t id, bool ship) {
  const WorldTrackContinuation nav(*this);
  // The nav object is passed twice because it fills two host parameters. Its error is a plain one
  // and receives the tick and frame before it leaves.
  auto reached = movement::track_host::track_reached_destination(world.substrate.store, nav, nav, id, ship);
  if (!reached) return std::unexpected(frame_error_of(world, reached.error()));
  return *reached;
}

void WorldModuleServices::assign_null_destination(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  unit_destination::assign_null_destination(world, id, inputs.rules, *this);
}

StepResult<> WorldModuleServices::unit_per_cell_enter_refused(Simulation& world, FrameInputs& inputs,
                                                              std::uint64_t unit) {
  // The unit cell entry steps already report frame errors, so this and the next three methods
  // return their results without wrapping them.
  return unit_cell_entry::unit_per_cell_enter_refused(world, inputs, unit, *this);
}

StepResult<> WorldModuleServices::unit_per_cell_board(Simulation& world, FrameInputs& inputs, std::uint64_t unit,
                                                      std::uint64_t other, std::uint8_t mode) {
  return unit_cell_entry::unit_per_cell_board(world, inputs, unit, other, mode, *this);
}

StepResult<bool> WorldModuleServices::unit_dock_now(Simulation& world, FrameInputs& inputs, std::uint64_t unit) {
  return unit_cell_entry::unit_dock_now(world, inputs, unit, *this);
}

StepResult<> WorldModuleServices::unit_per_cell_factory_clearance(Simulation& world, FrameInputs& inputs,
                                                                  std::uint64_t unit) {
  return unit_cell_entry::unit_per_cell_factory_clearance(world, inputs, unit, *this);
}

// A stranded unit scatters forced and unconditional, from no source.
std::expected<void, util::Error> WorldModuleServices::scatter(Simulation& world, FrameInputs& inputs,
                                                              std::uint64_t id) {
  // Three things are called scatter here: this service, the world_scatter operation it runs, and
  // the neighbours' method, which only returns the services that the operation needs.
  return world_scatter::scatter(world, inputs, id, std::nullopt, true, true, neighbours_.scatter(world));
}

std::uint8_t WorldModuleServices::transmit_to_contact(std::uint64_t from, std::uint8_t message) {
  // Zero is returned for a missing sender and for a sender without a contact, the same as a zero
  // reply. Only the first contact receives the message, even if the sender has more.
  const GameEntity* e = world_.substrate.store.get(from);
  if (e == nullptr) return 0;
  const auto contact = world_null_destination::first_contact(*e);
  if (!contact) return 0;
  return neighbours_.transmit(from, *contact, message);
}

foot_cell_process::FootCellServices& WorldModuleServices::foot_cell(Simulation&) { return *this; }

StepResult<bool> WorldModuleServices::set_unit_destination(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                           const NavTargetRef& target, bool queue_reset) {
  // The module takes the inputs after the target, so the argument order differs from this method's
  // own.
  return unit_destination::set_unit_destination(world, id, target, inputs, queue_reset, *this);
}

movement::foot_coordinate::NavCoordinateHost& WorldModuleServices::nav_coordinate_host() { return *this; }

void WorldModuleServices::clear_path_head(std::uint64_t id) { track_arming::clear_path_head(world_.substrate, id); }

// WorldGroundMovementHost.

void WorldGroundMovementHost::sample_ground_locomotor_slope(Simulation& world, std::uint64_t id) {
  locomotor_helpers::sample_ground_locomotor_slope(world.substrate.store, world.resolved_terrain_grid(),
                                                   frame_of(world), id);
}

bool WorldGroundMovementHost::deactivated(const Simulation& world, std::uint64_t id) const {
  const GameEntity* e = world.substrate.store.get(id);
  // An id that is not in the store counts as active, so the caller needs its own check if a
  // missing entity matters.
  return e != nullptr && e->deactivated.is_offline();
}

bool WorldGroundMovementHost::navigation_at_own_cell(const Simulation& world, std::uint64_t id) const {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr || !e->navigation.nav_com) return false;
  // Only a NavCom that names a cell can match. A target object standing in the same cell gives
  // false, and the level is not compared: a target cell 12, 7 matches an entity at 12, 7 at any
  // height.
  const auto* cell = std::get_if<NavTargetRef::Cell>(&e->navigation.nav_com->value);
  return cell != nullptr && cell->rx == e->position.rx && cell->ry == e->position.ry;
}

bool WorldGroundMovementHost::guarding_at_track_destination(const Simulation& world, std::uint64_t id) const {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr || !e->locomotor ||
      !rules::mission_data::is_mission(e->mission.current, rules::mission_data::MissionType::Guard)) {
    return false;
  }
  const bool ship = e->locomotor->kind == LocomotorKind::Ship;
  // The destination is doubly optional: there may be no track state of that kind, or a track state
  // without a destination. The fallback folds both into one empty value, which the next line turns
  // into false.
  const auto destination = e->locomotor->track_destination(ship).value_or(std::nullopt);
  if (!destination) return false;
  const auto xy = movement::ground_pose::position_world_xy(e->position);
  // An exact height wins where the position has one; otherwise the level is multiplied by the
  // leptons per level. The level is widened to 32 bits first so that the product is not computed
  // in a narrower type.
  const std::int32_t z = e->position.exact_z_leptons
                             ? *e->position.exact_z_leptons
                             : std::int32_t{e->position.z} * movement::ground_pose::kLevelLeptons;
  // All three coordinates have to match exactly. A unit a single lepton away from its destination
  // is not yet guarding there.
  return destination->x == xy.x && destination->y == xy.y && destination->z == z;
}

bool WorldGroundMovementHost::body_turning(const Simulation& world, std::uint64_t id) const {
  const GameEntity* e = world.substrate.store.get(id);
  return e != nullptr && movement::motion_query::body_turning(*e, frame_of(world));
}

void WorldGroundMovementHost::track_navcom_stop(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  // The null destination adapter exists for this one call and ties the stop to the same services,
  // so clearing the NavCom runs through the same modules as elsewhere in the frame.
  world_null_destination::WorldNullDestination null_destination(world, inputs.rules, services_);
  movement::track_path::track_navcom_stop(world.substrate.store, null_destination, id);
}

StepResult<std::uint8_t> WorldGroundMovementHost::per_cell_process(Simulation& world, FrameInputs& inputs,
                                                                   std::uint64_t id, std::uint8_t mode) {
  return cell_arrival::per_cell_process_in_mode(world, inputs, id, mode, services_);
}

bool WorldGroundMovementHost::track_movement_gates(Simulation& world, FrameInputs&, std::uint64_t id) {
  // The gates read the inputs through the services, which is why the inputs argument is left
  // unnamed.
  WorldTrackGates gates(services_);
  return movement::track_turn::track_movement_gates(world.substrate.store, gates, id);
}

StepResult<ground_movement::GroundMovementOutcome> WorldGroundMovementHost::movement_road(
    Simulation& world, FrameInputs& inputs, std::uint64_t id, std::uint8_t kind, std::uint8_t) {
  return movement_wiring::movement_road(world, inputs, id, kind, services_);
}

void WorldGroundMovementHost::track_process_rest_tail(Simulation& world, FrameInputs&, std::uint64_t id) {
  // The tail works on the store and calls back through this adapter if an order is waiting; the
  // adapter arms the track through the path tail.
  WorldPendingOrder pending(services_);
  movement::track_turn::track_process_rest_tail(world.substrate.store, pending, id);
}

void WorldGroundMovementHost::track_rest_speed_tail(Simulation& world, std::uint64_t id) {
  movement::track_turn::track_rest_speed_tail(world.substrate.store, id);
}

// WorldActiveLocomotorHost.

bool WorldActiveLocomotorHost::onyx_plays(const FrameInputs& inputs) const { return inputs.rules.onyx_plays; }

bool WorldActiveLocomotorHost::frozen_for_movement(const Simulation& world, std::uint64_t id) const {
  // The rules come from the held inputs because the interface passes only the world and the id.
  return locomotor_helpers::frozen_for_movement(world.substrate.store, world.interner, id, services_.inputs().rules);
}

void WorldActiveLocomotorHost::complete_pending_order(Simulation& world, FrameInputs&, std::uint64_t id) {
  // Same path as the pending order adapter of the rest tail, but over the world passed in by the
  // step.
  track_requests::WorldTrackArmHost arms(world, services_);
  movement::track_path::complete_pending_order(world.substrate.store, arms, id);
}

void WorldActiveLocomotorHost::assign_null_destination(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  services_.assign_null_destination(world, inputs, id);
}

StepResult<active_locomotor::ActiveLocomotorOutcome> WorldActiveLocomotorHost::process_rocket_locomotor(
    Simulation& world, FrameInputs&, std::uint64_t id, std::uint8_t result) {
  return locomotor_helpers::process_rocket_locomotor(world.substrate.store, id, result);
}

void WorldActiveLocomotorHost::deselect_over_player_shroud(Simulation& world, FrameInputs&, std::uint64_t id) {
  foot_cell_process::deselect_over_player_shroud(world, id, services_);
}

// WorldTurnMovementHost.

StepResult<object_turn::MovementOutcome> WorldTurnMovementHost::process_active_locomotor(Simulation& world,
                                                                                         FrameInputs& inputs,
                                                                                         std::uint64_t id) {
  // Both locomotor hosts travel together, so the step can choose the ground or the active one for
  // the mover without asking this class.
  return active_locomotor::turn_movement_step(world, inputs, id, hosts_);
}

// The movement road. Pinned choices: the frame's speed budget is spent
// once, by the prefix and the point run; a track that ends and continues
// arms its next track at once (the movement step again), whose points run
// next frame with the residual the run stored. The walk part of the plan
// runs in walk_road.
StepResult<ground_movement::GroundMovementOutcome> movement_road(Simulation& world, FrameInputs& inputs,
                                                                 std::uint64_t id, std::uint8_t kind,
                                                                 WorldModuleServices& services) {
  MovementNeighbours& neighbours = services.neighbours();
  const movement::movement_tick::StepContext context{
      .terrain = world.resolved_terrain_grid(), .path_grid = services.path_grid(), .read_in_playfield = true};
  const WorldFootSpeeds speeds(neighbours.foot_speed_host());
  const movement::movement_tick::SpeedInputs speed{speeds, movement::foot_speed::kF64One};
  // The plan is begun before the mover's kind is looked at, so walkers and drive-track movers
  // share this start. The terrain, path grid and speed objects above are locals that only serve
  // this call.
  auto plan = movement::movement_tick::begin_movement(world.substrate.store, id, frame_of(world), context, speed);

  // The outcome carries a ground value from the start, so each early return below still reports
  // the steps the plan advanced.
  ground_movement::GroundMovementOutcome out{.ground_value_present = 1, .ground_value = plan.advance_count};
  // A mover that neither starts nor continues a track belongs to the walk road, which receives the
  // plan by reference and fresh walk services for this one mover.
  if (!plan.track_mover && !plan.track_continuation) {
    WorldWalkServices walk(services, neighbours);
    return walk_road(world, inputs, id, plan, services, walk);
  }
  // The kind comes from the caller, not from the entity, and picks which track state is read in
  // every check below.
  const bool ship = kind == static_cast<std::uint8_t>(LocomotorKind::Ship);
  world_null_destination::WorldNullDestination null_destination(world, inputs.rules, services);

  // Arming can leave follow-ups behind, and they are applied at once so that the checks after it
  // see their effect. It is used at two places: at the start for a track mover and at the end for
  // a track that goes on.
  auto arm = [&]() -> StepResult<> {
    const track_context::TrackMoveContext move{id, inputs};
    auto moved = track_requests::track_process_movement(world, move, services, null_destination);
    if (!moved) return std::unexpected(frame_error_of(world, moved.error()));
    return frame_hosts::apply_pending_follow_ups(world, inputs);
  };

  // A mover that only continues its track skips the arming and goes straight to running it.
  if (plan.track_mover) {
    if (auto armed = arm(); !armed) return std::unexpected(armed.error());
  }
  // The entity is looked up only now, since arming and its follow-ups may have changed or removed
  // it. A mover whose track did not start returns with the plan's value alone.
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr || !track_continues(*e, ship)) return out;

  WorldTrackHost track_host(services);
  auto budget = movement::track_host::track_process_prefix(world.substrate.store, track_host, id);
  // Two layers are taken apart here: an error ends the frame step, while an empty budget means
  // that there is nothing to run and the outcome so far is returned.
  if (!budget) return std::unexpected(frame_error_of(world, budget.error()));
  if (!*budget) return out;
  auto report =
      track_points::try_run_track_points_observed(world, services, {.id = id, .ship = ship}, **budget, inputs, false);
  if (!report) return std::unexpected(report.error());
  // The points run are added to the steps the plan already counted, so 2 steps and 3 points report
  // 5. The sum stops at the maximum instead of wrapping to a small number.
  out.ground_value = saturating_add(out.ground_value, report->points);
  out.cell_flag |= report->arrival_flags;
  // A stop leaves at once, before the track end is examined, so no further track is armed for this
  // mover in this frame.
  if (report->stop) return out;

  // Running points enters cells, which may have changed or removed the entity, so the earlier
  // pointer is not used again.
  e = world.substrate.store.get(id);
  if (e == nullptr || !track_ended(*e, ship)) return out;
  WorldTrackContinuation continuation(services);
  track_requests::WorldTrackArmHost arms(world, services);
  auto goes_on =
      movement::track_continuation::begin_track_end_continuation(world.substrate.store, continuation, arms, id, ship);
  if (!goes_on) return std::unexpected(frame_error_of(world, goes_on.error()));
  // The follow-ups of the track end are applied whether or not the movement goes on, and before
  // the next arming reads the entity.
  if (auto applied = frame_hosts::apply_pending_follow_ups(world, inputs); !applied) {
    return std::unexpected(applied.error());
  }
  // The new track is only armed. Its points are not run here because the frame's budget is already
  // spent.
  if (*goes_on) {
    if (auto armed = arm(); !armed) return std::unexpected(armed.error());
  }
  return out;
}

}  // namespace sim::world::movement_wiring
