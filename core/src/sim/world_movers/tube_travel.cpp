/*
 * Carries an object through one turn of travel in an underground tube and puts it back on the map
 * when it leaves. tube_object_turn first settles the pending order and queued follow-ups, then
 * lets the tube movement take its step through a WorldTubeHost, and the step's integer answer
 * picks waiting, a vehicle exit or an infantry exit. The exits work by entity id and look the
 * entity up again between service calls, because those calls receive the mutable world. Flags from
 * scatters and arrivals are ORed into the turn's report, while an error returns at once and drops
 * them.
 */
#include "sim/world_movers/tube_travel.h"

#include <string>
#include <utility>
#include <vector>

#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/native_cell.h"
#include "rules/foundation.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/entity_pose.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/movement/bump_crush.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "util/lepton.h"
#include "util/panic.h"

namespace sim::world::tube_travel {

namespace {

namespace tm = movement::tube_movement;
using game_entity::EntityCategory;
using game_entity::GameEntity;
using map::resolved_terrain::native_cell::NativeCellQuery;
using rules::locomotor_type::LocomotorKind;

// The tube step's answers.
constexpr std::int32_t kNotTravelling = 0;
// No exit work this turn, but the turn still counts as handled.
constexpr std::int32_t kTravelling = 1;
// The object keeps its tube state and waits with speed 0 while idle occupants scatter.
constexpr std::int32_t kExitTaken = 2;
constexpr std::int32_t kVehicleLeaves = 3;
// The exit may still be refused by the admission test, which then ends in the same wait as
// kExitTaken.
constexpr std::int32_t kInfantryLeaves = 4;
// A bridge lies this many levels above its cell.
constexpr std::uint8_t kBridgeLevels = 4;
// The speed fraction given on leaving the tube, on the scale where a waiting object gets 0.
constexpr std::int32_t kFullSpeed = 65536;

// Stamps the cause with the tick, the object and the binary frame, so a failed turn can be placed
// in the run.
frame_error::FrameAdvanceError error_at(const Simulation& world, std::string cause, std::uint64_t id) {
  return frame_error::FrameAdvanceError{std::move(cause), world.session.tick, id, world.session.binary_frame};
}

// The frame is read at the moment of the call. Each exit builds its own TubeWorld instead of
// taking the one used for the step.
tm::TubeWorld tube_world(Simulation& world, WorldTubeHost& host) {
  return {world.substrate.store, world.substrate.occupancy, host, world_reads::frame_of(world)};
}

// None without a terrain grid; ground_height turns that into an error, bridge_deck_z into 0.
std::optional<NativeCellQuery> query_of(const Simulation& world) {
  const auto* terrain = world.resolved_terrain_grid();
  if (terrain == nullptr) return std::nullopt;
  return NativeCellQuery::canonical(*terrain);
}

// The cell's level, raised by a bridge's height when the object stands on
// one; the level stays when the grid does not hold the cell.
void set_level(Simulation& world, std::uint64_t id, std::uint16_t x, std::uint16_t y) {
  GameEntity* e = world.substrate.store.get_mut(id);
  // Callers must already know that the grid exists; both exits return an error before this point
  // when it does not.
  const auto* cell = world.resolved_terrain_grid()->cell(x, y);
  if (e == nullptr || cell == nullptr) return;
  // A cell at level 2 gives z 2, or 2 + 4 = 6 for an object on its bridge.
  e->position.z = static_cast<std::uint8_t>(cell->level + (e->on_bridge.value ? kBridgeLevels : 0));
}

void set_speed_fraction(Simulation& world, std::uint64_t id, std::int32_t fraction) {
  if (GameEntity* e = world.substrate.store.get_mut(id)) e->foot_speed.set_speed_fraction(fraction);
}

// True only when the navigation target is exactly this cell. An object without a target, or one
// that is gone, gives false, so the exits treat it as passing through.
bool navcom_is_cell(const Simulation& world, std::uint64_t id, std::uint16_t x, std::uint16_t y) {
  const GameEntity* e = world.substrate.store.get(id);
  return e != nullptr && e->navigation.nav_com && *e->navigation.nav_com == components::NavTargetRef::cell(x, y);
}

// Both exits raise this flag before per_cell_process, so the arrival runs with it already set.
void set_bridge_transition(Simulation& world, std::uint64_t id) {
  if (GameEntity* e = world.substrate.store.get_mut(id)) e->seldom->runtime_bridge_transition.pending_mismatch = true;
}

// The exit is taken: every vehicle or infantryman in the object's cell with
// a locomotor that is not moving scatters, in the cell's list order (the
// object itself included when listed), and the object waits.
StepResult<std::uint8_t> scatter_idle_occupants(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                TubeTravelServices& services) {
  const GameEntity* e = world.substrate.store.get(id);
  // The ids are copied first: scatter receives the mutable world, so the loop must not walk the
  // cell's live list while occupants are being sent away.
  std::vector<std::uint64_t> occupants;
  if (e != nullptr) {
    if (const auto* cell = world.substrate.occupancy.get(e->position.rx, e->position.ry)) {
      for (const auto& occupant : cell->occupants()) occupants.push_back(occupant.entity_id);
    }
  }
  std::uint8_t flags = 0;
  for (const std::uint64_t other : occupants) {
    // Looked up afresh for each id, since an earlier scatter may have changed the store; an id
    // that no longer resolves is skipped.
    const GameEntity* o = world.substrate.store.get(other);
    if (o == nullptr || !o->locomotor) continue;
    if (o->category != EntityCategory::Unit && o->category != EntityCategory::Infantry) continue;
    if (services.is_moving(world, other)) continue;
    auto scattered = services.scatter(world, inputs, other);
    // The first failure ends the loop: later occupants are not scattered and the speed below is
    // not touched.
    if (!scattered) return std::unexpected(std::move(scattered).error());
    flags |= *scattered;
  }
  // Set after the scatters, so a scatter of the object itself cannot leave it with another speed
  // for this turn.
  set_speed_fraction(world, id, 0);
  return flags;
}

// Moves the unit to the tube's exit cell, ends its tube state, puts its marks, then runs the
// arrival and restores speed and facing. The checks up front all come before the first change, so
// their errors leave the unit untouched.
StepResult<std::uint8_t> vehicle_exit(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                      TubeTravelServices& services, WorldTubeHost& host) {
  const auto* grid = world.resolved_terrain_grid();
  if (grid == nullptr) return std::unexpected(error_at(world, "Unit tube exit requires map cells", id));
  GameEntity* e = world.substrate.store.get_mut(id);
  if (e == nullptr) return std::unexpected(error_at(world, "retired tube mover", id));
  if (!e->low_bridge_tube_state) return std::unexpected(error_at(world, "Unit tube exit without a tube", id));
  // A copy, because the entity's own state is cleared further down.
  const LowBridgeTubeMovementState state = *e->low_bridge_tube_state;
  // The tube id indexes the fact table directly, so it must be in range before the exit is read.
  if (state.tube_id >= grid->tube_facts.size()) {
    return std::unexpected(error_at(world, "Unit tube exit lost its tube", id));
  }
  // The exit cell is copied out too; it is still needed after the tube state is gone, for the test
  // against the navigation target.
  const auto [x, y] = grid->tube_facts[state.tube_id].exit;

  // The cell comes from the tube's exit, the height from the travel state's target.
  services.foot_set_location_marked(world, id, DriveCoord::cell(x, y, state.target.z));
  set_level(world, id, x, y);
  // Cleared between the move and the marks. infantry_exit keeps its state until after marks and
  // scatter, so the two orders are not interchangeable by default.
  if (GameEntity* moved = world.substrate.store.get_mut(id)) moved->low_bridge_tube_state.reset();
  services.foot_mark_put(world, id);

  std::uint8_t flags = 0;
  // A unit ordered to the exit cell itself has reached its goal and would stay in the mouth of the
  // tube, so it is scattered.
  if (navcom_is_cell(world, id, x, y)) {
    auto scattered = services.scatter(world, inputs, id);
    if (!scattered) return std::unexpected(std::move(scattered).error());
    flags |= *scattered;
  }
  set_bridge_transition(world, id);
  auto arrived = services.per_cell_process(world, inputs, id);
  if (!arrived) return std::unexpected(std::move(arrived).error());
  flags |= *arrived;
  // Comes after the scatter and the arrival, so full speed is what remains whatever they set; an
  // error in either returns before this.
  set_speed_fraction(world, id, kFullSpeed);
  auto tubes = tube_world(world, host);
  // Runs last, when the unit already stands at the exit without a tube state.
  tm::update_unit_final_facing(tubes, id);
  return flags;
}

// Asks for admission, picks a spot in the admitted cell, moves the infantryman there and forces
// his destination to the same point before marks and arrival. Errors after the move leave him at
// the new location with his tube state still held.
StepResult<std::uint8_t> infantry_exit(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                       TubeTravelServices& services, WorldTubeHost& host) {
  auto tubes = tube_world(world, host);
  // Three outcomes: an error, an empty value when the exit is refused, or the cell to come out in.
  auto admission = tm::infantry_tube_exit_admission(tubes, id);
  if (!admission) return std::unexpected(error_at(world, admission.error().message(), id));
  // Refused: the tube state stays, so he is still in the tube after this turn.
  if (!*admission) return scatter_idle_occupants(world, inputs, id, services);
  const std::uint16_t cx = (*admission)->x;
  const std::uint16_t cy = (*admission)->y;

  if (world.resolved_terrain_grid() == nullptr) {
    return std::unexpected(error_at(world, "Infantry tube exit requires map cells", id));
  }
  // Without a free spot the exit takes (0, 0); what the infantryman should
  // do then is not settled.
  DriveCoord exit{};
  if (const auto spot = services.place_infantry_in_ground_cell(world, id, cx, cy)) {
    // The offset is counted from the cell's corner, with 256 leptons to a cell: cell 10 with an
    // offset of 64 gives 10 * 256 + 64 = 2624.
    const auto offset = util::lepton::subcell_offset(*spot);
    exit.x = std::int32_t{cx} * 256 + offset[0];
    exit.y = std::int32_t{cy} * 256 + offset[1];
  }
  const auto height = host.ground_height(exit.x, exit.y);
  // Returns before the location changes, so a failed height lookup does not move him.
  if (!height) return std::unexpected(error_at(world, height.error().message(), id));
  exit.z = *height;

  // This move leaves the marks alone; they are put further down, once spot, level and destination
  // are settled.
  services.foot_set_location(world, id, exit);
  if (GameEntity* e = world.substrate.store.get_mut(id)) {
    // The held spot is worked out from the final point, so it agrees with the coordinate he was
    // given.
    e->seldom->sub_cell = {.held = true, .spot = movement::bump_crush::preferred_spot(exit.x, exit.y)};
  }
  set_level(world, id, cx, cy);

  if (auto forced = services.foot_force_immediate_destination(world, id, exit); !forced) {
    return std::unexpected(error_at(world, forced.error().message(), id));
  }
  // Follow-ups still queued at this point, including those from the forced destination, take
  // effect before the walk state and marks are set.
  if (auto applied = frame_hosts::apply_pending_follow_ups(world, inputs); !applied) {
    return std::unexpected(std::move(applied).error());
  }
  if (GameEntity* e = world.substrate.store.get_mut(id);
      e != nullptr && e->locomotor && e->locomotor->active_kind() == LocomotorKind::Walk) {
    using locomotion::runtime_payload::WalkRuntime;
    // Only a walk locomotor with a walk payload has this flag to clear; other infantry locomotors
    // are left as they are.
    if (auto* walk = e->locomotor->runtime_payload.get_if<WalkRuntime>()) walk->animation_moving = false;
  }

  services.foot_mark_put(world, id);
  services.object_raw_receiver_at(world, inputs, id, exit);

  std::uint8_t flags = 0;
  // Scatter and full speed exclude each other here, whereas vehicle_exit sets full speed after a
  // scatter as well.
  if (navcom_is_cell(world, id, cx, cy)) {
    auto scattered = services.scatter(world, inputs, id);
    if (!scattered) return std::unexpected(std::move(scattered).error());
    flags |= *scattered;
  } else {
    set_speed_fraction(world, id, kFullSpeed);
  }
  // Must precede the arrival if per_cell_process is to see him outside the tube, as it does for
  // vehicles.
  if (GameEntity* e = world.substrate.store.get_mut(id)) e->low_bridge_tube_state.reset();
  set_bridge_transition(world, id);
  auto arrived = services.per_cell_process(world, inputs, id);
  if (!arrived) return std::unexpected(std::move(arrived).error());
  return static_cast<std::uint8_t>(flags | *arrived);
}

}  // namespace

// The pointer leads into the grid's own table, so it holds only while that table is unchanged.
// Null covers both a missing grid and an index past the end.
const map::tube_facts::TubeFact* WorldTubeHost::tube(std::uint32_t index) {
  const auto* grid = world_.resolved_terrain_grid();
  if (grid == nullptr || index >= grid->tube_facts.size()) return nullptr;
  return &grid->tube_facts[index];
}

std::int16_t WorldTubeHost::cell_tube_index(std::uint16_t x, std::uint16_t y) {
  const auto* grid = world_.resolved_terrain_grid();
  const auto* cell = grid != nullptr ? grid->cell(x, y) : nullptr;
  // One value, -1, stands for no grid, no such cell and a cell without a tube.
  if (cell == nullptr || !cell->tube_index) return -1;
  return static_cast<std::int16_t>(cell->tube_index->value);
}

util::Result<std::int32_t> WorldTubeHost::ground_height(std::int32_t x, std::int32_t y) {
  const auto query = query_of(world_);
  if (!query) return util::fail("tube ground height requires map cells");
  const auto height = movement::ground_pose::query_ground_height(*query, {x, y});
  if (!height) return std::unexpected(util::Error(height.error().message()));
  return *height;
}

// The terrain alone: the path grid's bridges are not consulted.
std::optional<std::int32_t> WorldTubeHost::supported_ground(std::int32_t x, std::int32_t y) {
  const movement::ground_pose::WorldXy xy{x, y};
  return movement::ground_pose::supported_ground(
      movement::ground_pose::ground_at(xy, world_.resolved_terrain_grid(), nullptr), xy);
}

std::int32_t WorldTubeHost::bridge_deck_z(std::uint16_t x, std::uint16_t y) {
  const auto query = query_of(world_);
  if (!query) return 0;
  const auto identity =
      world_.resolved_terrain_grid()->native_cell_identity(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
  // Height is sampled at the cell's centre: cell 3 gives 3 * 256 + 128 = 896.
  const std::int32_t centre_x = std::int32_t{x} * 256 + 128;
  const std::int32_t centre_y = std::int32_t{y} * 256 + 128;
  // A failed ground lookup counts as height 0, since this method has no way to report an error.
  const std::int32_t ground = movement::ground_pose::query_ground_height(*query, {centre_x, centre_y}).value_or(0);
  return movement::ground_pose::deck_surface_z(*query, identity, ground);
}

std::optional<std::int32_t> WorldTubeHost::type_speed(std::uint64_t object) {
  const GameEntity* e = world_.substrate.store.get(object);
  const auto* type = e != nullptr ? world_reads::object_type_of(world_, inputs_.rules, *e) : nullptr;
  if (type == nullptr) return std::nullopt;
  return type->movement.speed;
}

std::pair<std::int32_t, std::int32_t> WorldTubeHost::foundation(std::uint64_t object) {
  const GameEntity* e = world_.substrate.store.get(object);
  // Everything but a structure occupies one cell; a structure whose type cannot be found falls
  // back to the same size.
  if (e == nullptr || e->category != EntityCategory::Structure) return {1, 1};
  const auto* type = world_reads::object_type_of(world_, inputs_.rules, *e);
  if (type == nullptr) return {1, 1};
  const auto [width, height] = rules::foundation::dimensions(type->projected.foundation);
  return {width, height};
}

std::int32_t WorldTubeHost::world_z(std::uint64_t object) {
  const GameEntity* e = world_.substrate.store.get(object);
  // An object that is gone reads as height 0, which a caller cannot tell from a real 0.
  if (e == nullptr) return 0;
  return movement::ground_pose::object_world_z_leptons(movement::entity_pose::pose_facts(*e),
                                                       world_.resolved_terrain_grid());
}

void WorldTubeHost::set_location(std::uint64_t object, const DriveCoord& at) {
  // Writes the position only. Occupation marks are not moved along, so callers handle them through
  // foot_mark_remove and the services.
  if (GameEntity* e = world_.substrate.store.get_mut(object)) e->position.put_location({at.x, at.y, at.z});
}

bool WorldTubeHost::has_tube_facts() {
  const auto* grid = world_.resolved_terrain_grid();
  return grid != nullptr && !grid->tube_facts.empty();
}

bool WorldTubeHost::has_map_cells() { return world_.resolved_terrain_grid() != nullptr; }

void WorldTubeHost::foot_mark_remove(std::uint64_t object) { services_.foot_mark_remove(world_, object); }

void WorldTubeHost::object_raw_receiver_at(std::uint64_t object, const DriveCoord& at) {
  services_.object_raw_receiver_at(world_, inputs_, object, at);
}

util::Result<void> WorldTubeHost::walk_stop_moving(std::uint64_t object) {
  return services_.walk_stop_moving(world_, object);
}

void WorldTubeHost::queue_null_destination(std::uint64_t object) { services_.queue_null_destination(world_, object); }

util::Result<std::int32_t> WorldTubeHost::foot_can_enter_own_cell(std::uint64_t object) {
  return services_.foot_can_enter_own_cell(world_, object);
}

const LowBridgeTubeMovementState* active_tube(const GameEntity& object) {
  // A state can be held and still not count as active, when its id is kNoTubeFrom or above. The
  // result points into the entity and ends with its tube state.
  if (!object.low_bridge_tube_state || object.low_bridge_tube_state->tube_id >= tm::kNoTubeFrom) return nullptr;
  return &*object.low_bridge_tube_state;
}

StepResult<TubeTurnReport> tube_object_turn(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                            TubeTravelServices& services) {
  // The order is completed before anything about the tube is read, so the step works on its
  // result.
  if (auto completed = services.complete_pending_order(world, inputs, id); !completed) {
    return std::unexpected(std::move(completed).error());
  }
  if (auto applied = frame_hosts::apply_pending_follow_ups(world, inputs); !applied) {
    return std::unexpected(std::move(applied).error());
  }
  // Without map cells the turn is reported as not handled, although the order and follow-ups have
  // already been applied.
  if (world.resolved_terrain_grid() == nullptr) return TubeTurnReport{};

  if (const GameEntity* e = world.substrate.store.get(id); e != nullptr) {
    const auto* state = active_tube(*e);
    // Checked before the step, which needs a tube the map holds.
    if (state != nullptr && state->tube_id >= world.resolved_terrain_grid()->tube_facts.size()) {
      return std::unexpected(error_at(world, "tube mover lost its tube", id));
    }
  }
  WorldTubeHost host(world, inputs, services);
  auto tubes = tube_world(world, host);
  const std::int32_t answer = tm::tick_active_tube_object(tubes, id);
  // Leaves before the discovery update, so an object outside a tube gets the default report.
  if (answer == kNotTravelling) return TubeTurnReport{};

  // Stays 0 for plain travel, which matches none of the exit branches below.
  StepResult<std::uint8_t> flags = std::uint8_t{0};
  if (answer == kExitTaken) {
    flags = scatter_idle_occupants(world, inputs, id, services);
  } else if (answer == kVehicleLeaves) {
    flags = vehicle_exit(world, inputs, id, services, host);
  } else if (answer == kInfantryLeaves) {
    flags = infantry_exit(world, inputs, id, services, host);
  } else if (answer != kTravelling) {
    util::invariant_failed("the tube step gave an answer outside 0 to 4");
  }
  if (!flags) return std::unexpected(std::move(flags).error());

  // Fetched again because the exits may have changed or removed the object. One that is gone
  // reports out_of_tube as false.
  const GameEntity* e = world.substrate.store.get(id);
  const bool out = e != nullptr && active_tube(*e) == nullptr;
  // Runs on every handled turn, also while travelling or waiting, but not after an error.
  services.update_discovery_from_shroud(world, inputs, id);
  return TubeTurnReport{.handled = true, .flags = *flags, .out_of_tube = out};
}

}  // namespace sim::world::tube_travel
