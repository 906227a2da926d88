#include <cstdint>
#include <optional>
#include <string>

#include "sim/locomotion/foot_speed.h"
#include "sim/locomotion/movement_tick.h"
#include "sim/movement/foot_mark.h"
#include "sim/movement/foot_path.h"
#include "sim/movement/hover.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "sim/world_movers/foot_path_search.h"
#include "sim/world_movers/hover_process.h"
#include "sim/world_movers/movement_wiring.h"
#include "sim/world_movers/walk_blocking.h"

namespace sim::world::movement_wiring {

namespace {

using entity_store::GameEntity;
using world_reads::frame_of;

movement::foot_mark::MarkWorld marks_of(Simulation& world, WorldModuleServices& services) {
  return {world.substrate.store, world.substrate.occupancy, world.resolved_terrain_grid(), services.foot_mark_host()};
}

track_arming::TrackCell track_cell(std::int32_t x, std::int32_t y) {
  return {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
}

}  // namespace

// The hover's move-to and its first path step over the world's hover
// process.
std::uint8_t WorldModuleServices::hover_move_to(std::uint64_t unit, const DriveCoord& destination) {
  hover_process::WorldHoverHost host(world_, inputs_, *this);
  movement::hover::HoverWorld hover{.store = world_.substrate.store,
                                    .terrain = world_.resolved_terrain_grid(),
                                    .host = host,
                                    .frame = frame_of(world_),
                                    .close_enough = inputs_.rules.general.close_enough};
  return static_cast<std::uint8_t>(movement::hover::hover_move_to(hover, unit, destination));
}

std::optional<std::string> WorldModuleServices::hover_move_to_path_step(std::uint64_t unit) {
  auto status = hover_process::hover_move_to_path_step(world_, inputs_, unit, *this);
  if (!status) return status.error().message();
  return std::nullopt;
}

bool WorldModuleServices::hover_power_off(Simulation& world, std::uint64_t id) {
  return hover_process::hover_power_off(world, world.scenario_rng, id);
}

// The mover's current speed in leptons a frame.
std::int32_t WorldModuleServices::foot_speed(const Simulation& world, std::uint64_t id) const {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) return 0;
  const WorldFootSpeeds host(neighbours_.foot_speed_host());
  return movement::foot_speed::owner_current_speed(*e, host.object_type(*e), host, movement::foot_speed::kF64One);
}

StepResult<bool> WorldModuleServices::per_cell_process(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  return cell_arrival::per_cell_process(world, inputs, id, true, *this);
}

// The hover searches from its cell toward its destination with its
// snapshot; the blockage level is the search's urgency, which the foot
// search does not read.
StepResult<bool> WorldModuleServices::foot_find_path(Simulation& world, FrameInputs& inputs,
                                                     const hover_process::HoverFindPath& request) {
  movement::movement_tick::FootPathRequest foot;
  foot.plan.snapshot = request.mover.bytes();
  foot.mover = request.actor;
  foot.destination = request.destination;
  auto found = foot_path_search::foot_find_path(world, inputs, foot, *this);
  if (!found) {
    return std::unexpected(frame_error::FrameAdvanceError{found.error().message(), world.session.tick, request.actor,
                                                          world.session.binary_frame});
  }
  return *found == movement::foot_path::FindPathOutcome::Found;
}

util::Result<void> WorldModuleServices::uncloak_contacts_at_cell(Simulation& world, std::uint64_t id,
                                                                 std::int32_t cell_x, std::int32_t cell_y) {
  return neighbours_.uncloak_contacts_at_cell(world, inputs_, id, track_cell(cell_x, cell_y));
}

// The blocker of the cell is the first object listed on its ground layer.
void WorldModuleServices::override_movement_blocker_at(Simulation& world, std::uint64_t id, std::int32_t cell_x,
                                                       std::int32_t cell_y) {
  if (cell_x < 0 || cell_y < 0) return;
  const auto* cell =
      world.substrate.occupancy.get(static_cast<std::uint16_t>(cell_x), static_cast<std::uint16_t>(cell_y));
  const auto blocker = cell != nullptr ? cell->first_on_layer(movement::locomotor::MovementLayer::Ground)
                                       : std::optional<std::uint64_t>{};
  if (!blocker || *blocker == id) return;
  neighbours_.mission_override_movement_blocker(world, id, locomotion::track_fresh::blocker::Object{*blocker});
}

void WorldModuleServices::scatter_blocked_track_list(Simulation& world, std::uint64_t id,
                                                     ::map::cell_grid::NativeCellIdentity cell) {
  const auto* terrain = world.resolved_terrain_grid();
  if (terrain == nullptr) return;
  const auto [x, y] = terrain->native_cell_coord(cell);
  neighbours_.scatter_blocked_track_list(world, id, x, y);
}

void WorldModuleServices::foot_mark_remove(Simulation& world, std::uint64_t id) {
  auto marks = marks_of(world, *this);
  movement::foot_mark::foot_mark_remove_with(marks, id, true);
}

void WorldModuleServices::foot_set_location(Simulation& world, std::uint64_t id, const DriveCoord& at) {
  if (GameEntity* e = world.substrate.store.get_mut(id)) e->position.put_location({at.x, at.y, at.z});
}

// The hover's lifecycle is marked placed before its techno marks.
void WorldModuleServices::techno_mark_after_object(Simulation& world, std::uint64_t id) {
  if (GameEntity* e = world.substrate.store.get_mut(id)) e->lifecycle.cell_marked = true;
  auto marks = marks_of(world, *this);
  movement::foot_mark::techno_mark_after_object(marks, id);
}

void WorldModuleServices::foot_place_down(Simulation& world, std::uint64_t id) {
  auto marks = marks_of(world, *this);
  movement::foot_mark::foot_place_down(marks, id, true);
}

// The entry answer for the cell with the direction as the facing byte and
// the cell's height in levels.
util::Result<std::int32_t> WorldModuleServices::foot_can_enter_with_facts(const Simulation& world, std::uint64_t id,
                                                                          ::map::cell_grid::NativeCellIdentity cell,
                                                                          std::uint8_t direction, const DriveCoord&,
                                                                          std::int32_t cell_height) {
  const auto* terrain = world.resolved_terrain_grid();
  if (terrain == nullptr) return std::unexpected(util::Error("Hover Can_Enter_Cell requires map cells"));
  const auto [x, y] = terrain->native_cell_coord(cell);
  auto code =
      neighbours_.foot_can_enter(world, id, x, y, direction, cell_height / movement::ground_pose::kLevelLeptons);
  if (!code) return std::unexpected(util::Error(code.error().message()));
  return std::int32_t{*code};
}

// Inside the map's local size when it is set; every cell without one.
bool WorldModuleServices::cell_in_playfield(const Simulation& world, std::int16_t x, std::int16_t y) const {
  const auto size = neighbours_.map_local_size(world);
  if (!size) return true;
  return x >= 0 && y >= 0 && x < size->first && y < size->second;
}

std::optional<std::uint64_t> WorldModuleServices::nearest_cell_object(const Simulation& world,
                                                                      ::map::cell_grid::NativeCellIdentity cell,
                                                                      bool upper_layer) const {
  const auto* terrain = world.resolved_terrain_grid();
  if (terrain == nullptr) return std::nullopt;
  const auto [x, y] = terrain->native_cell_coord(cell);
  if (x < 0 || y < 0) return std::nullopt;
  const auto* listed = world.substrate.occupancy.get(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
  if (listed == nullptr) return std::nullopt;
  return listed->first_on_layer(upper_layer ? movement::locomotor::MovementLayer::Bridge
                                            : movement::locomotor::MovementLayer::Ground);
}

bool WorldModuleServices::owners_allied(const Simulation& world, std::uint64_t a, std::uint64_t b) const {
  const GameEntity* first = world.substrate.store.get(a);
  const GameEntity* second = world.substrate.store.get(b);
  if (first == nullptr || second == nullptr) return false;
  return neighbours_.allied(world, first->owner, second->owner);
}

// The hover branch of the movement step. Pinned reading: the hover step
// yields a move when the object holds a hover runtime with a head or a
// destination, so that a hover that has arrived does not glide on at the
// speed it arrived with; the move is the world's frame move
// (hover_process::hover_move), done when it answers that it moved
// (status 1), with the flags of its cell-centre steps; a move that is not
// done, and a hover without a move, run the locomotor's tail (altitude,
// shove, a fall into water).
bool WorldActiveLocomotorHost::hover_step(Simulation& world, FrameInputs&, std::uint64_t id) {
  const GameEntity* e = world.substrate.store.get(id);
  const auto* hover = e != nullptr ? movement::hover::hover(*e) : nullptr;
  return hover != nullptr && (hover->head || hover->destination);
}

StepResult<active_locomotor::HoverMoveResult> WorldActiveLocomotorHost::hover_move(Simulation& world,
                                                                                   FrameInputs& inputs,
                                                                                   std::uint64_t id) {
  hover_process::MoveFlags flags;
  auto status = hover_process::hover_move(world, inputs, id, flags, services_);
  if (!status) return std::unexpected(status.error());
  return active_locomotor::HoverMoveResult{.cell_flag = flags.cell_flag,
                                           .cell_step_ran = flags.cell_step_ran,
                                           .done = *status == hover_process::kStatusMoved};
}

void WorldActiveLocomotorHost::hover_process_tail(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  hover_process::WorldHoverHost host(world, inputs, services_);
  movement::hover::HoverWorld hover{.store = world.substrate.store,
                                    .terrain = world.resolved_terrain_grid(),
                                    .host = host,
                                    .frame = frame_of(world),
                                    .close_enough = inputs.rules.general.close_enough};
  movement::hover::hover_process_tail(hover, id);
}

}  // namespace sim::world::movement_wiring
