/*
 * Connects the flight, rocket, jumpjet and teleport rules to the world. The locomotor host and the
 * module services build a small services object for a call and lend it to a rule function, which
 * can call back through it for landings, attack cells and coordinates. Errors from the rules go
 * back to the caller, and the world is passed through, not copied.
 */
#include "sim/world/movement_wiring_air.h"

#include "sim/world/cell_arrival.h"
#include "sim/world/chrono_warp.h"
#include "sim/world/foot_cell_process.h"
#include "sim/world/simulation.h"

namespace sim::world::movement_wiring {

StepResult<bool> WorldAirServices::begin_fly_landing(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  // Passes itself on, so the landing rule works with the same services as the flight step that
  // called it.
  return fly_orders::begin_fly_landing(world, inputs, id, *this);
}

// The attack-cell searches draw from the world's scenario generator.
std::optional<NavTargetRef> WorldAirServices::find_attack_cell(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                               const NavTargetRef& near) {
  // The search can advance the scenario generator, which the world shares with its other users. An
  // added, dropped or reordered call can therefore change later draws.
  return aircraft_fire_location::aircraft_find_attack_cell(world, inputs.rules, id, near,
                                                           neighbours_.scenario_init(world), world.scenario_rng, *this);
}

std::optional<DriveCoord> WorldAirServices::attack_cell_coordinate(Simulation& world, FrameInputs& inputs,
                                                                   std::uint64_t id, std::uint64_t building) {
  // Each call searches anew and may draw again, so keep the result instead of asking twice. No
  // cell found gives no coordinate; otherwise the cell's centre is returned, not the building's
  // position.
  const std::optional<NavTargetRef> found = find_attack_cell(world, inputs, id, NavTargetRef::object(building));
  if (!found) return std::nullopt;
  return aircraft_fire_location::fire_location_center(world, inputs.rules, *found);
}

void WorldAirServices::deselect_over_player_shroud(Simulation& world, FrameInputs&, std::uint64_t id) {
  foot_cell_process::deselect_over_player_shroud(world, id, module_);
}

util::Result<void> WorldAirServices::begin_fly_takeoff(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  fly_orders::begin_fly_takeoff(world, inputs.rules, id);
  // Always reports success once the order returns.
  return {};
}

util::Result<void> WorldAirServices::move_air_coordinate(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                         const DriveCoord& destination) {
  fly_orders::move_air_coordinate(world, inputs, id, destination, std::nullopt, *this);
  return {};
}

StepResult<bool> WorldJumpjetServices::per_cell_process(Simulation& world, FrameInputs& inputs, std::uint64_t owner) {
  // Jumpjets run the cell process in mode 1. Its numeric flag is reduced to a bool: 0 is false and
  // any other value is true.
  auto flag = cell_arrival::per_cell_process_in_mode(world, inputs, owner, 1, module_);
  if (!flag) return std::unexpected(flag.error());
  return *flag != 0;
}

// The movement step's air and teleport methods.

StepResult<active_locomotor::FlightStep> WorldActiveLocomotorHost::fly_flight_step(Simulation& world,
                                                                                   FrameInputs& inputs,
                                                                                   std::uint64_t id) {
  // Lives on the stack for this call only, so the flight code must not keep a reference to it.
  WorldAirServices air(services_);
  auto crashed = fly_process::fly_flight_step(world, inputs, id, air);
  if (!crashed) return std::unexpected(crashed.error());
  // The rule answers with a bare bool, which is wrapped here as the step's crashed field.
  return active_locomotor::FlightStep{.crashed = *crashed};
}

StepResult<bool> WorldActiveLocomotorHost::fly_horizontal_step(Simulation& world, FrameInputs& inputs,
                                                               std::uint64_t id) {
  WorldAirServices air(services_);
  // The rule already returns the type this method needs, so its value or error goes back
  // unchanged.
  return fly_process::fly_horizontal_step_turn(world, inputs, id, air);
}

StepResult<> WorldActiveLocomotorHost::fly_phase_step(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  WorldAirServices air(services_);
  return fly_process::fly_phase_step(world, inputs, id, air);
}

StepResult<std::uint8_t> WorldActiveLocomotorHost::rocket_process(Simulation& world, FrameInputs& inputs,
                                                                  std::uint64_t id) {
  WorldAirServices air(services_);
  return rocket_flight::rocket_process(world, inputs, id, air);
}

StepResult<std::optional<active_locomotor::FlightStep>> WorldActiveLocomotorHost::jumpjet_cruise(Simulation& world,
                                                                                                 FrameInputs& inputs,
                                                                                                 std::uint64_t id) {
  // A jumpjet gets its own services type here, not the air one the other flight methods use.
  WorldJumpjetServices jumpjet(services_);
  return jumpjet_cruise::jumpjet_cruise(world, inputs, id, jumpjet);
}

bool WorldActiveLocomotorHost::has_chrono_warp(const Simulation& world, std::uint64_t id) const {
  const game_entity::GameEntity* e = world.substrate.store.get(id);
  // An entity missing from the store counts as having no warp, so callers may ask about an id that
  // has already gone.
  return e != nullptr && chrono_warp::chrono_warp(*e) != nullptr;
}

bool WorldActiveLocomotorHost::warp_destination_reached(const Simulation& world, std::uint64_t id) const {
  return chrono_warp::warp_destination_reached(world, id);
}

bool WorldActiveLocomotorHost::process_teleport(Simulation& world, FrameInputs&, std::uint64_t id) {
  // The teleport works from the world and the id alone; the frame inputs are not used.
  return chrono_warp::process_teleport(world, id);
}

bool WorldModuleServices::fly_stop(std::uint64_t id) {
  // Here the module services are themselves what the air services are built on, where the
  // locomotor host passes its services_ member. The world and inputs come from members, so the
  // caller gives only the id.
  WorldAirServices air(*this);
  return fly_orders::fly_stop_moving(world_, inputs_, id, air);
}

StepResult<> WorldModuleServices::assign_aircraft_destination(std::uint64_t aircraft,
                                                              const std::optional<NavTargetRef>& destination) {
  WorldAirServices air(*this);
  // An empty destination is passed on as it is, leaving its meaning to the assignment rule.
  return aircraft_destination::assign_aircraft_destination(world_, aircraft, destination, inputs_, air);
}

}  // namespace sim::world::movement_wiring
