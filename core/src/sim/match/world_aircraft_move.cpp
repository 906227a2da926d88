/*
 * Connects the aircraft move mission to the modules borrowed in modules_. One destination service,
 * modules_.air, backs the navigation coordinates, the locomotor orders and the destination
 * assignment, while modules_.fire backs the cell searches. Rules come from the frame inputs where
 * a call receives them, otherwise from modules_. Beyond forwarding, the code only narrows cell
 * numbers, rewraps errors and builds the limbo context.
 */
#include "sim/match/world_aircraft_move.h"

#include "sim/lifecycle/limbo.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/world/simulation.h"
#include "sim/world_movers/aircraft_destination.h"
#include "sim/world_movers/aircraft_fire_location.h"
#include "sim/world_movers/fly_landing.h"
#include "sim/world_movers/fly_orders.h"

namespace sim::match::world_aircraft_move {

// Defined here because the header only forward declares the destination service, and its
// conversion to the navigation host needs the full type.
movement::foot_coordinate::NavCoordinateHost& WorldAircraftMove::nav_coordinate_host() { return modules_.air; }

util::Result<bool> WorldAircraftMove::aircraft_locomotor_move_to(Simulation& world, FrameInputs& inputs,
                                                                 std::uint64_t aircraft, const DriveCoord& to) {
  return world::fly_orders::aircraft_locomotor_move_to(world, inputs, aircraft, to, modules_.air);
}

std::optional<NavCell> WorldAircraftMove::aircraft_nav_cell(const Simulation& world, std::uint64_t aircraft) {
  const auto cell = world::aircraft_fire_location::aircraft_nav_cell(world, aircraft, modules_.fire);
  if (!cell) return std::nullopt;
  // The casts keep 16 bits, so a cell number outside 0 to 65535 would wrap, for example -1 to
  // 65535.
  return NavCell{static_cast<std::uint16_t>(cell->first), static_cast<std::uint16_t>(cell->second)};
}

std::optional<DriveCoord> WorldAircraftMove::fire_location_center(const Simulation& world, const NavTargetRef& target) {
  return world::aircraft_fire_location::fire_location_center(world, modules_.rules, target);
}

bool WorldAircraftMove::foot_land_zone_clear(const Simulation& world, std::uint64_t aircraft,
                                             const NavTargetRef& zone) {
  // The overlays pointer may be null, its default in AirModules, and is passed on without a test.
  return world::fly_landing::foot_land_zone_clear(world, modules_.rules, modules_.overlays, aircraft, zone, nullptr);
}

std::optional<NavTargetRef> WorldAircraftMove::aircraft_find_attack_cell(Simulation& world, FrameInputs& inputs,
                                                                         std::uint64_t aircraft,
                                                                         const std::optional<NavTargetRef>& target) {
  // The scenario_init value is the copy made when AirModules was filled, so a later change in the
  // world does not reach it. The generator is the world's own.
  return world::aircraft_fire_location::aircraft_find_attack_cell(
      world, inputs.rules, aircraft, target, modules_.scenario_init, world.scenario_rng, modules_.fire);
}

util::Result<void> WorldAircraftMove::assign_aircraft_destination(Simulation& world, FrameInputs& inputs,
                                                                  std::uint64_t aircraft,
                                                                  const std::optional<NavTargetRef>& destination) {
  // Passes on just success or the error's text; the caller does not see the original error type.
  auto assigned =
      world::aircraft_destination::assign_aircraft_destination(world, aircraft, destination, inputs, modules_.air);
  if (!assigned) return util::fail("{}", assigned.error().message());
  return {};
}

util::Result<void> WorldAircraftMove::techno_limbo(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  // The marks come from modules_, so they must be the host that tracks this world's occupation.
  world::lifecycle::UninitContext context{.rules = &inputs.rules, .effects = &inputs.effects, .marks = &modules_.marks};
  world::lifecycle::techno_limbo_with_context(world, id, context);
  return {};
}

}  // namespace sim::match::world_aircraft_move
