/*
 * Joins the tunnel and tube movement code to the simulation. Calls come in through the module
 * services, the active-locomotor host, the turn host or the free functions; most of them build a
 * short-lived host, wrap it in a view of the world and run a movement function, which calls back
 * into the host for facts and effects. The hosts answer from the world's store, occupancy and
 * terrain or pass the question to the neighbours. Tunnel and underground hosts can call into each
 * other, so lasting state belongs in the world and not in a host. Errors change form between the
 * layers, from a frame error to a plain one and back.
 */
#include "sim/world_movers/movement_wiring/tunnel.h"

#include <string>
#include <utility>

#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/native_cell.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/entity_pose.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/locomotion/air_movement.h"
#include "sim/locomotion/walk_head.h"
#include "sim/movement/foot_mark.h"
#include "sim/movement/motion_query.h"
#include "sim/movement/track_path.h"
#include "sim/pathfinding/passability.h"
#include "sim/strikes/damage_follow_ups.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "sim/world_movers/chrono_warp.h"
#include "sim/world_movers/foot_cell_process.h"
#include "sim/world_movers/infantry_destination.h"
#include "sim/world_movers/world_scatter.h"

namespace sim::world::movement_wiring {

namespace {

namespace tp = movement::tunnel_process;
namespace tm = movement::tube_movement;
using entity_store::GameEntity;
using map::resolved_terrain::native_cell::NativeCellQuery;
using rules::locomotor_type::LocomotorKind;
using world_reads::frame_of;

// Bit 8 of a cell's flag word: the cell carries a bridge.
constexpr std::uint32_t kCellBridgeFlag = 0x100;
// The per-cell arrival of a locomotor step.
constexpr std::uint8_t kStepArrival = 1;

// Adds the tick, the object and the binary frame to a bare cause, for steps that must answer with
// a frame error while the code they call reports only a message.
frame_error::FrameAdvanceError error_at(const Simulation& world, std::string cause, std::uint64_t id) {
  return frame_error::FrameAdvanceError{std::move(cause), world.session.tick, id, world.session.binary_frame};
}

// The terrain pointer is handed on as it is, null included, and the view is built anew for each
// operation so that it holds the current grid.
movement::foot_mark::MarkWorld marks_of(Simulation& world, WorldModuleServices& services) {
  return {world.substrate.store, world.substrate.occupancy, world.resolved_terrain_grid(), services.foot_mark_host()};
}

// The height above the surface under the object, negative below it.
std::int32_t height_of(const Simulation& world, const GameEntity& e) {
  // With a terrain grid the height is measured through a canonical cell query. Without one the
  // height is still answered, from the object alone, so callers need no terrain check of their
  // own.
  const auto* terrain = world.resolved_terrain_grid();
  if (terrain == nullptr) return locomotion::air_movement::current_fly_height(e, nullptr);
  const auto query = NativeCellQuery::canonical(*terrain);
  return locomotion::air_movement::current_fly_height(e, &query);
}

// A move is refused while the object is under EMP, a Unit whose death is
// under way, held by a parasite, being warped out, mid-warp in a teleport
// locomotor (active or stashed) or latched in a chrono warp.
bool move_refused_now(const Simulation& world, const GameEntity& e) {
  // The frame serves the paralysis timer alone; the other conditions are read as they are stored.
  // The tests run in order and the first that holds refuses the move.
  const std::int32_t frame = frame_of(world);
  if (e.emp_remaining() > 0) return true;
  if (e.category == entity_store::EntityCategory::Unit) {
    // The death counter counts as started once it differs from the value in a fresh HotRow, so the
    // test follows the row's default instead of repeating a number. A unit without a hot row is
    // not refused here, and the later tests still apply.
    const auto hot = world.substrate.store.hot_of(e.stable_id);
    if (hot && hot->unit_death_counter != entity_store::HotRow{}.unit_death_counter) return true;
  }
  // Paralysis refuses the move only while time is left at this frame; with 0 left the object may
  // go.
  if (e.parasite.paralysis.time_left(frame) > 0) return true;
  if (e.being_warped_out.value_or(false)) return true;
  if (const auto* warp = chrono_warp::teleport_state(e); warp != nullptr && warp->warp_in_active()) return true;
  return chrono_warp::chrono_warp_latch(e);
}

// The frame is read when the view is built, so a view belongs to one call and should not be kept
// for a later frame.
tm::TubeWorld tube_world(Simulation& world, tube_travel::WorldTubeHost& host) {
  return {world.substrate.store, world.substrate.occupancy, host, frame_of(world)};
}

}  // namespace

// Free functions.

void foot_set_location_marked(Simulation& world, std::uint64_t id, const DriveCoord& at,
                              WorldModuleServices& services) {
  // The marks are lifted while the object still has its old position, and put back after the new
  // one is stored. Moving first would make the removal work from the new position and leave the
  // old marks behind.
  auto marks = marks_of(world, services);
  const bool lifted = movement::foot_mark::foot_mark_remove_with(marks, id, true);
  GameEntity* e = world.substrate.store.get_mut(id);
  // An id that names no object ends here, before any position is written or mark put.
  if (e == nullptr) return;
  e->position.put_location({at.x, at.y, at.z});
  // Marks return only if the first step lifted some, so an object that had none is moved without
  // gaining any.
  if (lifted) movement::foot_mark::foot_mark_put(marks, id, true);
}

// The world and the inputs come from the services, not from the caller's arguments, which is why
// several callers below leave those parameters unnamed.
tp::TunnelWorld tunnel_world(WorldModuleServices& services, WorldTunnelHost& host) {
  return underground_travel::tunnel_world(services.world(), services.inputs(), host);
}

util::Result<bool> track_tube_head(WorldModuleServices& services, std::uint64_t id) {
  Simulation& world = services.world();
  const GameEntity* e = world.substrate.store.get(id);
  // The flag picks which track progress is read below and is handed on to the tube code, so both
  // work on the same kind of track. It tests the pointer itself because the null check follows
  // later.
  const bool ship = e != nullptr && e->locomotor && e->locomotor->kind == LocomotorKind::Ship;
  // A unit still on a track, or without one, takes no tube: answered before
  // the tube hosts are built.
  if (e == nullptr || !e->locomotor) return false;
  // Two cases end the question: no progress record at all, or one whose turn index is anything but
  // kNone. Only a record with no turn selected goes on to the tube code.
  if (const auto running = e->locomotor->track_progress(ship);
      !running || running->turn_index != locomotion::track_process::TrackProgress::kNone) {
    return false;
  }
  // The order matters: the host takes the tube services and the view takes the host, so each must
  // exist before the next is built and stay until the call returns.
  WorldTubeServices tubes(services);
  tube_travel::WorldTubeHost host(world, services.inputs(), tubes);
  auto view = tube_world(world, host);
  return tm::track_tube_head(view, id, ship);
}

// Unlike the track form, nothing is tested beforehand; the id goes straight to the tube code, even
// when it names no object.
util::Result<bool> walk_tube_head(WorldModuleServices& services, std::uint64_t id) {
  WorldTubeServices tubes(services);
  tube_travel::WorldTubeHost host(services.world(), services.inputs(), tubes);
  auto view = tube_world(services.world(), host);
  return tm::walk_tube_head(view, id);
}

// Walkers and hovers share this entry, and the code it answers is passed back unchanged. The
// module services reach it through enter_tube.
util::Result<std::int32_t> enter_walk_or_hover_tube(WorldModuleServices& services, std::uint64_t id) {
  WorldTubeServices tubes(services);
  tube_travel::WorldTubeHost host(services.world(), services.inputs(), tubes);
  auto view = tube_world(services.world(), host);
  return tm::enter_walk_or_hover_tube(view, id);
}

// Runs the object's turn in the tube and restates the report as a movement outcome. A failure is
// returned as it came, with no outcome built.
StepResult<object_turn::MovementOutcome> tube_turn_movement(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                            WorldModuleServices& services) {
  WorldTubeServices tubes(services);
  auto report = tube_travel::tube_object_turn(world, inputs, id, tubes);
  if (!report) return std::unexpected(std::move(report).error());
  object_turn::MovementOutcome moved;
  moved.processed = report->handled;
  // Any flag bit counts as a cell change, whichever it is: flags of 4 give true, flags of 0 give
  // false. It is set apart from processed, which tells whether the tube handled the turn.
  moved.cell_changed = report->flags != 0;
  return moved;
}

// WorldTunnelHost.

std::optional<DriveCoord> WorldTunnelHost::location(std::uint64_t object) {
  // The x and y come from the stored position, while z is worked out from the object's pose and
  // the terrain. An id that names no object has no location, which differs from a location at
  // zero.
  const GameEntity* e = world_.substrate.store.get(object);
  if (e == nullptr) return std::nullopt;
  const auto xy = movement::ground_pose::position_world_xy(e->position);
  return DriveCoord{xy.x, xy.y,
                    movement::ground_pose::object_world_z_leptons(movement::entity_pose::pose_facts(*e),
                                                                  world_.resolved_terrain_grid())};
}

// An id that names no object answers 0, the same as an object resting on its surface, so a caller
// that must tell them apart has to ask for the location.
std::int32_t WorldTunnelHost::height(std::uint64_t object) {
  const GameEntity* e = world_.substrate.store.get(object);
  return e != nullptr ? height_of(world_, *e) : 0;
}

// None means that the object or its type could not be found, which keeps that case apart from a
// type whose value is 0. The strength below follows the same rule.
std::optional<std::int32_t> WorldTunnelHost::type_rot(std::uint64_t object) {
  const GameEntity* e = world_.substrate.store.get(object);
  const auto* type = e != nullptr ? world_reads::object_type_of(world_, services_.inputs().rules, *e) : nullptr;
  if (type == nullptr) return std::nullopt;
  return type->combat.rot;
}

std::optional<std::int32_t> WorldTunnelHost::type_strength(std::uint64_t object) {
  const GameEntity* e = world_.substrate.store.get(object);
  const auto* type = e != nullptr ? world_reads::object_type_of(world_, services_.inputs().rules, *e) : nullptr;
  if (type == nullptr) return std::nullopt;
  return type->role.strength;
}

// The answer includes the mover's module speed term, in leptons a frame, and is 0 for an id that
// names no object.
std::int32_t WorldTunnelHost::current_speed(std::uint64_t object) { return services_.foot_speed(world_, object); }

// An id that names no object is not refused; the answer is false, so a caller cannot take it as
// proof that the object exists.
bool WorldTunnelHost::move_refused(std::uint64_t object) {
  const GameEntity* e = world_.substrate.store.get(object);
  return e != nullptr && move_refused_now(world_, *e);
}

// The ground surface off any bridge deck.
std::int32_t WorldTunnelHost::ground_surface_z_at(std::int32_t x, std::int32_t y) {
  // The false asks for the ground and not the deck. Where no surface is found the height is 0.
  return movement::ground_pose::ground_surface_z_at({x, y}, false, world_.resolved_terrain_grid(), services_.bridges())
      .value_or(0);
}

std::int32_t WorldTunnelHost::supported_ground_z_at(std::int32_t x, std::int32_t y) {
  const movement::ground_pose::WorldXy xy{x, y};
  // Works in two steps, unlike the plain surface above: the ground facts at the point are gathered
  // with the bridges at hand, and the supported height is then taken from them. No answer becomes
  // 0.
  return movement::ground_pose::supported_ground(
             movement::ground_pose::ground_at(xy, world_.resolved_terrain_grid(), services_.bridges()), xy)
      .value_or(0);
}

void WorldTunnelHost::set_location_marked(std::uint64_t object, const DriveCoord& at) {
  foot_set_location_marked(world_, object, at, services_);
}

// Lifts the marks and leaves them off, whereas set_location_marked puts back what it lifted.
void WorldTunnelHost::remove_occupation_marks(std::uint64_t object) { services_.foot_mark_remove(world_, object); }

std::optional<DriveCoord> WorldTunnelHost::target_coords(const NavTargetRef& target) {
  // The coordinate is resolved through the services' navigation host; a target that yields none
  // stays none here, so the caller must be ready for a target without a point.
  auto at =
      unit_destination::navigation_target_coordinate(world_, target, std::nullopt, services_.nav_coordinate_host());
  if (!at) return std::nullopt;
  return *at;
}

bool WorldTunnelHost::cell_has_bridge(tp::Cell cell) {
  const auto* terrain = world_.resolved_terrain_grid();
  if (terrain == nullptr) return false;
  // The second part of the projection is the flag word, masked down to bit 8: a word of 0x140
  // leaves 0x100 and answers true, while 0x0FF leaves 0 and answers false.
  return (terrain->cellclass_projection_view(cell.x, cell.y).second & kCellBridgeFlag) != 0;
}

bool WorldTunnelHost::cell_allows_burrowing(tp::Cell cell) {
  const auto* terrain = world_.resolved_terrain_grid();
  // Without terrain nothing forbids digging, so the answer is true, while the bridge question
  // above answers false in the same case.
  if (terrain == nullptr) return true;
  // Stands in when the neighbours have no terrain-object index, because the check takes an index
  // and not a pointer. One static empty index serves every such call.
  static const pathfinding::passability::TerrainObjectCellIndex kNoTerrainObjects;
  const auto* objects = neighbours_.terrain_objects(world_);
  const auto query = NativeCellQuery::canonical(*terrain);
  return pathfinding::passability::cell_allows_burrowing(query, terrain->native_cell_identity(cell.x, cell.y),
                                                         world_.playfield_bounds, &world_.substrate.occupancy,
                                                         objects != nullptr ? *objects : kNoTerrainObjects);
}

bool WorldTunnelHost::foot_should_be_on_bridge(std::uint64_t object) {
  return neighbours_.foot_should_be_on_bridge(world_, object);
}

bool WorldTunnelHost::zone_context_covers(std::uint32_t mask) {
  return neighbours_.tunnel_zone_context_covers(world_, mask);
}

bool WorldTunnelHost::normal_reachable(tp::Cell source, tp::Cell target) {
  return neighbours_.normal_reachable(world_, source, target);
}

// Uses the module services' test, as the underground services do, so both agree on the border.
// With a local size of 100 by 80, cell 99,79 is inside and cell 100,79 is outside; with no size
// set, every cell is inside.
bool WorldTunnelHost::cell_in_playfield(tp::Cell cell) { return services_.cell_in_playfield(world_, cell.x, cell.y); }

// Gives a cost where normal_reachable gives a yes or no for the same pair of cells; none means
// that there is no estimate, not that the way is free.
std::optional<std::int32_t> WorldTunnelHost::estimate_zone_cost(tp::Cell source, tp::Cell target) {
  return neighbours_.estimate_normal_zone_cost(world_, source, target);
}

std::optional<tp::Cell> WorldTunnelHost::nearby_surfacing_cell(tp::Cell around, bool in_zone) {
  return neighbours_.nearby_surfacing_cell(world_, around, in_zone);
}

// The destruction is the C4 damage call of the object's own health; the
// tunnel destination is cleared at once, before the call runs.
void WorldTunnelHost::queue_destroy(std::uint64_t object) {
  DamageFollowUps follow_ups(neighbours_);
  sim_combat_commit::receive_own_health_c4(world_.substrate.store, follow_ups, world_.interner, object,
                                           services_.inputs().rules);
  // The runtime is looked up after the C4 call has returned, and an object without a tunnel
  // runtime at that point is skipped.
  if (auto* runtime = tp::tunnel_runtime_mut(world_.substrate.store, object)) runtime->destination = {};
}

std::optional<std::pair<tp::GivenName, tp::GivenName>> WorldTunnelHost::onyx_dig_names(std::uint64_t object,
                                                                                       bool dig_in) {
  const GameEntity* e = world_.substrate.store.get(object);
  const auto* type = e != nullptr ? world_reads::object_type_of(world_, services_.inputs().rules, *e) : nullptr;
  if (type == nullptr) return std::nullopt;
  const auto& residual = type->techno_combat().residual;
  // The sound and animation arrays are indexed alike, 0 for digging in and 1 for digging out, so
  // one index keeps the pair matched.
  const std::size_t which = dig_in ? 0 : 1;
  return std::pair{residual.dig_sounds[which], residual.dig_anims[which]};
}

void WorldTunnelHost::play_sound(std::uint64_t object, std::string_view sound) {
  const GameEntity* e = world_.substrate.store.get(object);
  // The sound is placed at the object, so an id that names no object plays nothing.
  if (e == nullptr) return;
  frame_effects::SimSoundEvent event;
  // The name is copied into a string of its own, since the event is handed to the world's queue
  // and the view belongs to the caller.
  event.sound = rules::sound_ini::SoundReference::by_name(std::string(sound));
  event.kind = frame_effects::kRulesNamedSound;
  event.cell_x = static_cast<std::int16_t>(e->position.rx);
  event.cell_y = static_cast<std::int16_t>(e->position.ry);
  // The event carries the object's world height, ground included, and not its height above the
  // ground as answered by height().
  event.height = movement::ground_pose::object_world_z_leptons(movement::entity_pose::pose_facts(*e),
                                                               world_.resolved_terrain_grid());
  world_.sound_events.emit(std::move(event));
}

util::Result<void> WorldTunnelHost::spawn_anim(std::string_view name, std::int16_t cell_x, std::int16_t cell_y,
                                               std::int32_t fraction_x, std::int32_t fraction_y, std::uint8_t level) {
  // The neighbours take an interned id, so the name is interned first; the same name gives the
  // same id each time. The cell, the fractions and the level are passed on unchanged.
  const intern::InternedId anim = world_.interner.intern(std::string(name));
  return neighbours_.spawn_dig_anim(world_, anim, cell_x, cell_y, fraction_x, fraction_y, level);
}

void WorldTunnelHost::detach_all(std::uint64_t object) { neighbours_.detach_all(world_, services_.inputs(), object); }

void WorldTunnelHost::reveal_sight(std::uint64_t object) { neighbours_.reveal_uncached_object_sight(world_, object); }

util::Result<void> WorldTunnelHost::tunnel_digging(std::uint64_t object) {
  // The tunnel code enters the underground step here, through a set of underground services built
  // for this one call.
  WorldUndergroundServices underground(services_);
  auto dug = underground_travel::tunnel_digging(world_, services_.inputs(), object, underground);
  // Only the cause text is kept, because this interface reports plain errors; the tick, object and
  // frame of the frame error are dropped.
  if (!dug) return std::unexpected(util::Error(dug.error().cause));
  return {};
}

util::Result<void> WorldTunnelHost::per_cell_process(std::uint64_t object) {
  // The arrival goes through the module services with the step-arrival value, and a failure is cut
  // down to its cause as in tunnel_digging.
  auto arrived = services_.per_cell_process(world_, services_.inputs(), object, kStepArrival);
  if (!arrived) return std::unexpected(util::Error(arrived.error().cause));
  return {};
}

// Asks about the neighbours' follow-ups as a whole; one queued for any object makes the answer
// true.
bool WorldTunnelHost::frame_follow_up_pending() { return neighbours_.follow_up_count() > 0; }

void WorldTunnelHost::deselect_if_shrouded(std::uint64_t object) {
  foot_cell_process::deselect_over_player_shroud(world_, object, services_);
}

void WorldTunnelHost::retire_damage_smoke(std::uint64_t object) {
  neighbours_.retire_attached_damage_smoke(world_, object);
}

// WorldUndergroundServices.

bool WorldUndergroundServices::cell_in_playfield(const Simulation& world, underground_travel::Cell cell) const {
  return services_.cell_in_playfield(world, cell.x, cell.y);
}

StepResult<> WorldUndergroundServices::receive_own_health_c4(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  // Deals the same C4 damage as the tunnel host's queue_destroy but leaves the tunnel destination
  // untouched. No failure is reported from here, so the result is always success.
  DamageFollowUps follow_ups(neighbours_);
  sim_combat_commit::receive_own_health_c4(world.substrate.store, follow_ups, world.interner, id, inputs.rules);
  return {};
}

void WorldUndergroundServices::tunnel_move_to(Simulation&, FrameInputs&, std::uint64_t id, const DriveCoord& to) {
  // The way back from the underground step into the tunnel code. It may run inside a tunnel call
  // that already has a host of its own; the two share the services' world, so the outer call must
  // expect the object to have changed when control returns.
  WorldTunnelHost host(services_);
  auto tunnel = movement_wiring::tunnel_world(services_, host);
  tp::tunnel_move_to(tunnel, id, to);
}

// Measured by the same helper as the tunnel host's height, so the underground step and the tunnel
// code see one height for an object.
std::int32_t WorldUndergroundServices::tunnel_height(const Simulation& world, std::uint64_t id) const {
  const GameEntity* e = world.substrate.store.get(id);
  return e != nullptr ? height_of(world, *e) : 0;
}

// A unit coming up plays the dig-out sound without the animation.
void WorldUndergroundServices::tunnel_dig_effects(Simulation&, FrameInputs&, std::uint64_t id) {
  WorldTunnelHost host(services_);
  auto tunnel = movement_wiring::tunnel_world(services_, host);
  tp::tunnel_dig_effects(tunnel, id, false, false);
}

void WorldUndergroundServices::foot_set_location_marked(Simulation& world, std::uint64_t id, const DriveCoord& at) {
  // The namespace is needed: inside the class the bare name finds this member, which takes no
  // services argument.
  movement_wiring::foot_set_location_marked(world, id, at, services_);
}

void WorldUndergroundServices::techno_mark_after_object(Simulation& world, std::uint64_t id) {
  // Places the marks without setting the lifecycle's cell_marked flag first. The module services'
  // method of the same name does set it, so the two cannot be swapped freely.
  auto marks = marks_of(world, services_);
  movement::foot_mark::techno_mark_after_object(marks, id);
}

void WorldUndergroundServices::foot_place_down(Simulation& world, std::uint64_t id) {
  services_.foot_place_down(world, id);
}

// WorldTubeServices.

util::Result<void> WorldTubeServices::walk_stop_moving(Simulation&, std::uint64_t id) {
  // Stopping is left to the walking code, reached through walk services made for this call, and
  // its failure is handed back as it is.
  WorldWalkServices walk(services_, neighbours_);
  return walk.walk_stop_moving(id);
}

util::Result<std::int32_t> WorldTubeServices::foot_can_enter_own_cell(Simulation& world, std::uint64_t id) {
  const GameEntity* e = world.substrate.store.get(id);
  // A missing object is an error here and not a default code, since its own cell is what the
  // question is about.
  if (e == nullptr) return util::fail("retired tube mover");
  // The cell asked about is the one the object is already in, read from its stored position, not
  // the cell it is heading for.
  auto code = neighbours_.foot_can_enter(world, id, foot_cell_process::Cell{e->position.rx, e->position.ry});
  if (!code) return std::unexpected(util::Error(code.error().cause));
  return std::int32_t{*code};
}

StepResult<> WorldTubeServices::complete_pending_order(Simulation& world, FrameInputs&, std::uint64_t id) {
  // The pending order is completed through a track-arming host, as for a mover on a track. The
  // call hands back no status, so this step reports success.
  track_requests::WorldTrackArmHost arms(world, services_);
  movement::track_path::complete_pending_order(world.substrate.store, arms, id);
  return {};
}

bool WorldTubeServices::is_moving(const Simulation& world, std::uint64_t id) const {
  const GameEntity* e = world.substrate.store.get(id);
  // The query answers a number, and any value but 0 counts as moving. An id that names no object
  // is not moving.
  return e != nullptr && movement::motion_query::is_moving(*e) != 0;
}

// The world's scatter reports no flag byte; the tube turn ORs 0.
StepResult<std::uint8_t> WorldTubeServices::scatter(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  auto scattered = world_scatter::scatter(world, inputs, id, std::nullopt, true, true, neighbours_.scatter(world));
  // The scatter error brings only a message, so the tick, object and frame are added for the frame
  // error.
  if (!scattered) return std::unexpected(error_at(world, scattered.error().message(), id));
  return std::uint8_t{0};
}

void WorldTubeServices::foot_set_location_marked(Simulation& world, std::uint64_t id, const DriveCoord& at) {
  movement_wiring::foot_set_location_marked(world, id, at, services_);
}

// The raw bits go to the ground or the deck by the point's height; the
// rules' Onyx form does not change where they go.
void WorldTubeServices::object_raw_receiver_at(Simulation& world, FrameInputs&, std::uint64_t id,
                                               const DriveCoord& at) {
  const GameEntity* e = world.substrate.store.get(id);
  // The bits are entered with the object's owner, so without an object there is nothing to enter.
  // The point is the caller's and need not be where the object stands.
  if (e == nullptr) return;
  locomotion::walk_head::raw_at(world.substrate.raw_occupation, e->owner, at, true, world.resolved_terrain_grid(),
                                services_.bridges());
}

// The spot is asked for an infantryman arriving at the cell's centre.
std::optional<std::uint8_t> WorldTubeServices::place_infantry_in_ground_cell(Simulation& world, std::uint64_t,
                                                                             std::uint16_t x, std::uint16_t y) {
  // A cell is 256 leptons wide and 128 reaches its middle: cell 10,4 gives the point 2688,1152.
  // The search is handed the scenario's random generator, so an added or dropped call can shift
  // later draws.
  const auto placed = infantry_destination::place_infantry_in_ground_cell(
      world, world.scenario_rng, neighbours_.crush_host(world), world.resolved_terrain_grid(),
      {std::int32_t{x} * 256 + 128, std::int32_t{y} * 256 + 128});
  // The spot has meaning only when one was found; otherwise the answer is none, which keeps it
  // apart from spot 0.
  if (!placed.found) return std::nullopt;
  return placed.spot;
}

util::Result<void> WorldTubeServices::foot_force_immediate_destination(Simulation&, std::uint64_t id,
                                                                       const DriveCoord& at) {
  // The walkers view is made from the walk services, so these must stay alive until the call is
  // done.
  WorldWalkServices walk(services_, neighbours_);
  auto walkers = walk.walk_world();
  return locomotion::walk_head::foot_force_immediate_destination(walkers, id, at);
}

// The module services' tunnel and tube operations.

util::Result<std::int32_t> WorldModuleServices::enter_tube(Simulation&, std::uint64_t id) {
  // The world parameter is not used; the tube code works on the services' own world.
  return enter_walk_or_hover_tube(*this, id);
}

// The active locomotor's tunnel_stop_moving comes through here too, so both ways of stopping run
// the same code.
void WorldModuleServices::tunnel_stop(std::uint64_t id) {
  WorldTunnelHost host(*this);
  auto tunnel = tunnel_world(*this, host);
  tp::tunnel_stop_moving(tunnel, id);
}

// The target is handed on unresolved; the host's target_coords is there to turn it into a point.
void WorldModuleServices::unit_tunnel_arm(std::uint64_t unit, const NavTargetRef& target) {
  WorldTunnelHost host(*this);
  auto tunnel = tunnel_world(*this, host);
  tp::unit_tunnel_arm(tunnel, unit, target);
}

// Ends in the same tunnel function as the underground services' move, so an order given here and
// one given during the digging step are handled alike.
void WorldModuleServices::tunnel_move_to(std::uint64_t unit, const DriveCoord& destination) {
  WorldTunnelHost host(*this);
  auto tunnel = tunnel_world(*this, host);
  tp::tunnel_move_to(tunnel, unit, destination);
}

// WorldActiveLocomotorHost: the tunnel steps.

std::int32_t WorldActiveLocomotorHost::tunnel_height(const Simulation& world, std::uint64_t id) const {
  const GameEntity* e = world.substrate.store.get(id);
  return e != nullptr ? height_of(world, *e) : 0;
}

// The tunnel code's questions and effects for this step go through a fresh host, as in the other
// steps below that build one.
void WorldActiveLocomotorHost::tunnel_pre_dig_in(Simulation&, FrameInputs&, std::uint64_t id) {
  WorldTunnelHost host(services_);
  auto tunnel = tunnel_world(services_, host);
  tp::tunnel_pre_dig_in(tunnel, id);
}

void WorldActiveLocomotorHost::tunnel_full_speed(Simulation& world, std::uint64_t id) {
  // The store is all that this step needs, so no host or view is built; tunnel_end_move is the
  // same.
  tp::tunnel_set_speed_fraction(world.substrate.store, id, true);
}

void WorldActiveLocomotorHost::tunnel_dig_effects(Simulation&, FrameInputs&, std::uint64_t id, bool first,
                                                  bool second) {
  WorldTunnelHost host(services_);
  auto tunnel = tunnel_world(services_, host);
  // The two flags keep their order on the way through. The underground services call the same
  // function with both false.
  tp::tunnel_dig_effects(tunnel, id, first, second);
}

void WorldActiveLocomotorHost::tunnel_dug_in(Simulation&, FrameInputs&, std::uint64_t id) {
  WorldTunnelHost host(services_);
  auto tunnel = tunnel_world(services_, host);
  tp::tunnel_dug_in(tunnel, id);
}

StepResult<> WorldActiveLocomotorHost::tunnel_digging(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  // The frame error is returned whole here, while the tunnel host's method of the same name keeps
  // only its cause.
  WorldUndergroundServices underground(services_);
  return underground_travel::tunnel_digging(world, inputs, id, underground);
}

void WorldActiveLocomotorHost::tunnel_pre_dig_out(Simulation&, FrameInputs&, std::uint64_t id) {
  WorldTunnelHost host(services_);
  auto tunnel = tunnel_world(services_, host);
  tp::tunnel_pre_dig_out(tunnel, id);
}

void WorldActiveLocomotorHost::tunnel_stop_moving(Simulation&, FrameInputs&, std::uint64_t id) {
  services_.tunnel_stop(id);
}

void WorldActiveLocomotorHost::tunnel_end_move(Simulation& world, FrameInputs&, std::uint64_t id) {
  tp::tunnel_end_move(world.substrate.store, id);
}

void WorldActiveLocomotorHost::tunnel_damage_smoke(Simulation&, FrameInputs&, std::uint64_t id) {
  WorldTunnelHost host(services_);
  auto tunnel = tunnel_world(services_, host);
  tp::tunnel_damage_smoke(tunnel, id);
}

// WorldTurnMovementHost.

StepResult<object_turn::MovementOutcome> WorldTurnMovementHost::tube_object_turn(Simulation& world, FrameInputs& inputs,
                                                                                 std::uint64_t id) {
  // The turn host adds nothing of its own: the outcome, or the frame error, is that of
  // tube_turn_movement.
  return tube_turn_movement(world, inputs, id, services_);
}

}  // namespace sim::world::movement_wiring
