#pragma once

// What the landing phase of a Fly object runs after its flight step: the
// landing-zone check, the retry after a refused landing, the radio and
// follow-up work when a landing changes the aircraft's movement layer, the
// reset of a landed aircraft's Fly destination, the hunter-seeker's
// re-acquisition and resumption, and the flight height measured from a
// high-bridge deck. Objects, types, the terrain grid, the occupancy and the
// mission records are the world's own; radio, missions, follow-ups, sight,
// take-off and the nearby-cell search are reached through
// FlyLandingServices. Every operation looks its object up again after a
// call that may change the world.

#include <cstdint>
#include <optional>

#include "sim/components/components.h"
#include "sim/game_entity/motion/locomotor.h"
#include "sim/world/frame_inputs.h"
#include "sim/world_movers/aircraft_fire_location.h"
#include "util/error.h"

namespace rules::ruleset {
class RuleSet;
}

namespace sim::pathfinding::passability {
class OverlayGridHost;
}
namespace sim::world {
class Simulation;
}

namespace sim::world::fly_landing {

using aircraft_fire_location::AircraftNavClaims;
using aircraft_fire_location::CellXy;
using components::DriveCoord;
using components::NavTargetRef;
using frame_inputs::FrameInputs;

inline constexpr std::int32_t kMissionAttack = 1;
inline constexpr std::int32_t kMissionSpyplaneApproach = 30;
inline constexpr std::uint8_t kRadioOverAndOut = 3;
inline constexpr std::uint8_t kRadioLeftAir = 24;
inline constexpr std::uint8_t kRadioLanded = 25;
// A high-bridge deck whose level is not set lies this far above the ground.
inline constexpr std::int32_t kUnsetDeckHeight = 416;
inline constexpr std::int32_t kLeptonsPerLevel = 104;
// Bit 8 of a cell's flags: the cell carries a high-bridge deck.
inline constexpr std::uint32_t kHighBridgeCell = 0x100;

// The answers of retry_fly_landing.
inline constexpr std::uint8_t kRetryMoved = 0;
inline constexpr std::uint8_t kRetryNoBounds = 1;
inline constexpr std::uint8_t kRetryNoCell = 2;

// What the landing work reaches of subsystems the world does not hold yet.
// Calls run on the simulation thread with exclusive access to the world,
// name an object the caller has just found stored and may change the world
// and queue follow-ups, which the caller applies after them. Errors are the
// neighbour's own and travel up unchanged.
class FlyLandingServices {
 public:
  virtual ~FlyLandingServices() = default;

  // `hunter_seeker::acquire_hunter_seeker_target` for the object.
  virtual void acquire_hunter_seeker_target(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Sends the radio message from one object to another.
  virtual void send_radio_message(Simulation& world, FrameInputs& inputs, std::uint64_t from, std::uint64_t to,
                                  std::uint8_t message) = 0;
  // Sends the radio message to every occupied broadcast slot of the object's
  // contacts (`radio::contact_capacity` slots, `radio::broadcast_slot`), in
  // slot order.
  virtual void broadcast_radio_message(Simulation& world, FrameInputs& inputs, std::uint64_t from,
                                       std::uint8_t message) = 0;
  // `mission_queue_exact`: queues the mission for the object.
  virtual void mission_queue_exact(Simulation& world, FrameInputs& inputs, std::uint64_t id, std::int32_t mission) = 0;
  // `Simulation::begin_fly_takeoff`.
  virtual util::Result<void> begin_fly_takeoff(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // `find_nearby_cell::nearby_passable_cell` around the cell with the
  // aircraft's search profile; none when no cell is found.
  virtual std::optional<CellXy> nearby_passable_cell(const Simulation& world, std::uint64_t id, CellXy near) const = 0;
  // `Simulation::move_air_coordinate` without path timers.
  virtual util::Result<void> move_air_coordinate(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                 const DriveCoord& destination) = 0;
  // Queues the null-destination follow-up (kind 19) for the object.
  virtual void queue_null_destination(Simulation& world, std::uint64_t id) = 0;
  // `object_sight::refresh_object_sight`.
  virtual void refresh_object_sight(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // `landing_base::landing_base`: the landing-base height of the aircraft.
  virtual std::int32_t landing_base(const Simulation& world, std::uint64_t id) const = 0;
};

// Whether the object has an attack target; false when it is missing.
bool hunter_has_target(const Simulation& world, std::uint64_t id);

// Without an attack target, runs the hunter-seeker's acquisition and answers
// true; false with a target or without the object.
util::Result<bool> onyx_hunter_seeker_reacquire(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                FlyLandingServices& services);

// With an attack target: back to flight level, over and out to the first
// contact, Attack queued and made current at once.
util::Result<void> onyx_hunter_seeker_resume(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                             FlyLandingServices& services);

// Whether the aircraft may land on the target (a cell, or the building to
// land on). `claims`, when the caller has them, are the spots other
// landings of the pass have taken; without them every other active
// aircraft's NavCom counts. Not clear when the aircraft is missing. The
// ground must be passable: the cell test of a Track mover in the Normal
// zone, without a zone test, must answer Flying or Clear.
bool foot_land_zone_clear(const Simulation& world, const rules::ruleset::RuleSet& rules,
                          const pathfinding::passability::OverlayGridHost* overlays, std::uint64_t aircraft,
                          const NavTargetRef& target, const AircraftNavClaims* claims);

// After a refused landing: starts a take-off and heads for the nearest
// passable cell. kRetryNoBounds without playfield bounds, kRetryNoCell when
// no cell is found (the take-off keeps running), else kRetryMoved. A
// missing aircraft stops the program.
util::Result<std::uint8_t> retry_fly_landing(Simulation& world, FrameInputs& inputs, std::uint64_t aircraft,
                                             FlyLandingServices& services);

// The radio and follow-up work of a landing that ends with the aircraft
// registered in `registered` (none when it was not registered).
util::Result<void> finish_fly_layer_transition(Simulation& world, FrameInputs& inputs, std::uint64_t aircraft,
                                               std::optional<movement::locomotor::MovementLayer> registered,
                                               FlyLandingServices& services);

// A landed aircraft's Fly destination: (0, 0, 0) when it is landing, or when
// its landing base is at least its flight height and it is not taking off;
// else where it is. Skipped while unpowered, warping or teleporting; the
// null-destination follow-up is queued either way. An object whose
// locomotor is not Fly stops the program.
void clear_landed_fly_destination(Simulation& world, std::uint64_t aircraft, FlyLandingServices& services);

// The flight height less the high-bridge deck under the object, never
// below 0 through the subtraction; the plain flight height without a
// terrain grid, and 0 for a missing object.
std::int32_t fly_bridge_relative_height(const Simulation& world, std::uint64_t id, bool ignore_bridge);

}  // namespace sim::world::fly_landing
