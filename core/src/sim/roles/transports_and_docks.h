#pragma once

// Transports, docks, airfields, bunkers, factories and tunnels: boarding, dock
// places and bays, the buildings that take units in. Answered by transports,
// docks and tunnels; until that owner lands, the composition root answers from
// sim::match::open_questions::OpenTransportsAndDocks.
// Calls run on the simulation thread with exclusive access to the world
// unless a method says it only reads (the movement batch then asks it from
// its workers); each takes an id the caller has just found stored unless
// said otherwise and answers its neutral value for one that is gone; calls
// that queue follow-ups leave them for the caller to apply next.

#include <cstdint>
#include <expected>
#include <optional>
#include <utility>

#include "util/error.h"

#include "sim/roles/forward.h"

namespace sim::game_entity {
struct GameEntity;
}  // namespace sim::game_entity
namespace sim::movement::building_coordinate {
class DockHost;
}  // namespace sim::movement::building_coordinate
namespace rules::locomotor_type {
enum class MovementZone : std::int8_t;
}  // namespace rules::locomotor_type
namespace rules::ruleset {
class RuleSet;
}  // namespace rules::ruleset
namespace sim::world::crash {
struct KillCargoPassengers;
}  // namespace sim::world::crash

namespace sim::roles {

class TransportsAndDocks {
 public:
  virtual ~TransportsAndDocks() = default;

  // Queues follow-ups.
  virtual StepResult<> powered_unit_arrival(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                            std::uint64_t id) = 0;
  // True when the unit was taken in (an Eaten arrival); queues follow-ups.
  virtual StepResult<bool> foot_per_cell_eaten(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                               std::uint64_t id) = 0;
  // Building entry. The tunnel index of an Onyx tunnel building, if it is
  // one; whether its tunnel lets the unit in; taking the unit into the
  // tunnel network of the house (true when taken).
  virtual std::optional<std::int32_t> onyx_tunnel_index(const world::Simulation& world,
                                                        std::uint64_t building) const = 0;
  virtual bool onyx_can_enter_tunnel(const world::Simulation& world, std::uint64_t unit,
                                     std::uint64_t building) const = 0;
  virtual StepResult<bool> onyx_enter_tunnel(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                             std::uint64_t unit, std::uint64_t building, intern::InternedId house) = 0;
  // Releases the unit's dock contact; queues follow-ups.
  virtual void release_dock_contact(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                    std::uint64_t id) = 0;
  // A free cell for wheels near the dock in the movement zone, or none.
  virtual std::optional<std::pair<std::int32_t, std::int32_t>> nearby_wheel_cell(
      std::uint64_t dock, rules::locomotor_type::MovementZone zone) = 0;
  // Whether a UnitRepair or Bunker structure stands in the cell (`skip` left
  // out), from the occupancy list and the terrain objects.
  virtual bool repair_or_bunker_structure_at(std::pair<std::int32_t, std::int32_t> cell, std::uint64_t skip) const = 0;
  // Whether the object is a carryall.
  virtual bool is_carryall(std::uint64_t id) const = 0;
  // Whether the object's bunker links are not empty.
  virtual bool in_bunker(std::uint64_t id) const = 0;
  // The dock facts of buildings, for their dock cell.
  virtual movement::building_coordinate::DockHost& dock_host(world::Simulation& world) = 0;
  // Transports: boards the passenger on the carrier with the mode; queues
  // follow-ups.
  virtual StepResult<> board_passenger(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                       std::uint64_t passenger, std::uint64_t carrier, std::uint8_t mode) = 0;
  // Factories: whether the building is a weapons factory.
  virtual bool is_weapons_factory(const world::Simulation& world, std::uint64_t building) const = 0;
  // A structure's navigation coordinate with its type, centre and radio
  // contacts, asked on behalf of the requester; the type errors as their
  // texts.
  virtual util::Result<components::DriveCoord> structure_navigation_coordinate(
      const game_entity::GameEntity& building, std::optional<std::uint64_t> requester) = 0;
  // The building's dock coordinate with dock index 1 for the object.
  virtual std::optional<components::DriveCoord> building_dock_coordinate(const world::Simulation& world,
                                                                         std::uint64_t building,
                                                                         std::uint64_t id) const = 0;
  // The landing direction with the general PoseDir: 0 to 7.
  virtual std::uint8_t landing_direction(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                         std::uint64_t id) const = 0;
  // The nearest friendly airfield cell as a destination; none without one.
  virtual std::optional<components::NavTargetRef> nearest_friendly_airfield_cell(
      world::Simulation& world, world::frame_inputs::FrameInputs& inputs, std::uint64_t id) = 0;
  // Airfields: a free docking bay for the aircraft.
  virtual std::optional<std::uint64_t> find_docking_bay(world::Simulation& world,
                                                        world::frame_inputs::FrameInputs& inputs,
                                                        std::uint64_t aircraft) = 0;
  // The crash's follow-up that kills the cargo's passengers.
  virtual void queue_kill_cargo_passengers(world::Simulation& world,
                                           const world::crash::KillCargoPassengers& follow_up) = 0;
};

}  // namespace sim::roles

// What loading an authored map asks of tunnels and tubes. Calls run on the
// loading thread with exclusive access to the world; an error ends the
// load.
namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}  // namespace map::resolved_terrain::grid

namespace sim::roles {

class MapTubes {
 public:
  virtual ~MapTubes() = default;

  // Before the first overlay sweep: takes the world's constructed tube
  // receipt and binds its tubes to the pending terrain.
  virtual util::Result<void> bind_map_tubes(Simulation& world,
                                            map::resolved_terrain::grid::ResolvedTerrainGrid& pending) = 0;
};

}  // namespace sim::roles
