/*
 * Serves the aircraft enter mission by routing its requests to two borrowed services: module_ for
 * occupation marks, marked moves and the limbo, air_ for destinations, radio and objects the store
 * lacks. Between them it mostly adapts types, turning an optional mission into a number, a wide
 * message into a byte and an error into text. The limbo and the carryall unload build a
 * short-lived helper for each call, so nothing carries over between calls.
 */
#include "sim/match/world_aircraft_enter.h"

#include <variant>

#include "map/resolved_terrain/native_cell_query.h"
#include "sim/lifecycle/limbo.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/match/world_carryall_unload.h"
#include "sim/mission/authority.h"
#include "sim/movement/foot_coordinate.h"
#include "sim/world/simulation.h"
#include "sim/world_movers/aircraft_destination.h"
#include "sim/world_movers/movement_wiring.h"
#include "sim/world_movers/movement_wiring/tunnel.h"

namespace sim::match::world_aircraft_enter {

movement::foot_mark::FootMarkHost& WorldAircraftEnter::mark_host() { return module_.foot_mark_host(); }

std::optional<DriveCoord> WorldAircraftEnter::target_get_coords(const Simulation& world, const NavTargetRef& target) {
  if (const auto* cell = std::get_if<NavTargetRef::Cell>(&target.value)) {
    const auto* grid = world.resolved_terrain_grid();
    // Without a terrain grid the cell still gets a coordinate, computed with a null query.
    if (grid == nullptr) return movement::foot_coordinate::target_cell_coord(cell->rx, cell->ry, nullptr);
    const auto query = map::resolved_terrain::native_cell::NativeCellQuery::canonical(*grid);
    return movement::foot_coordinate::target_cell_coord(cell->rx, cell->ry, &query);
  }
  // std::get throws if the target is neither a cell nor an object, so a further alternative in
  // NavTargetRef would need its own branch above.
  const std::uint64_t id = std::get<NavTargetRef::Object>(target.value).id;
  if (const auto* object = world.substrate.store.get(id)) return movement::foot_coordinate::current_coordinate(*object);
  return air_.target_get_coords(id);
}

void WorldAircraftEnter::foot_set_location_marked(Simulation& world, FrameInputs&, std::uint64_t id,
                                                  const DriveCoord& at) {
  world::movement_wiring::foot_set_location_marked(world, id, at, module_);
}

util::Result<void> WorldAircraftEnter::assign_aircraft_destination(Simulation& world, FrameInputs& inputs,
                                                                   std::uint64_t aircraft,
                                                                   const std::optional<NavTargetRef>& destination) {
  auto assigned = world::aircraft_destination::assign_aircraft_destination(world, aircraft, destination, inputs, air_);
  // The message is passed as an argument and not as the format, so braces inside it are not read
  // as placeholders.
  if (!assigned) return util::fail("{}", assigned.error().message());
  return {};
}

// An empty mission is sent as -1, and a negative frame wraps, -1 becoming 4294967295. The result
// is dropped, so the caller cannot learn how the call went.
void WorldAircraftEnter::mission_queue_exact(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                             std::optional<std::int32_t> mission, bool commence, std::int32_t frame) {
  (void)mission::authority::mission_queue_exact(world, inputs.rules, id, mission.value_or(-1), commence,
                                                static_cast<std::uint32_t>(frame));
}

std::uint32_t WorldAircraftEnter::transmit_radio(Simulation& world, FrameInputs& inputs, std::uint64_t from,
                                                 std::uint64_t to, std::uint32_t message) {
  // Must come before the cast, which keeps only the low byte: 257 would otherwise go out as
  // message 1.
  if (message > 0xFF) return 0;
  return air_.transmit(world, inputs, from, to, static_cast<std::uint8_t>(message));
}

util::Result<void> WorldAircraftEnter::techno_limbo(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  // The context holds pointers into the frame inputs and the same mark host that mark_host
  // returns, so it must not outlive this call.
  world::lifecycle::UninitContext context{
      .rules = &inputs.rules, .effects = &inputs.effects, .marks = &module_.foot_mark_host()};
  world::lifecycle::techno_limbo_with_context(world, id, context);
  return {};
}

util::Result<void> WorldAircraftEnter::carryall_unload(Simulation& world, FrameInputs& inputs, std::uint64_t carryall) {
  world_carryall_unload::WorldCarryallUnload unload(module_, air_);
  return world::carryall_unload::carryall_unload(world, inputs, carryall, unload);
}

}  // namespace sim::match::world_aircraft_enter
