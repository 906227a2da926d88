#pragma once

// The hosts and views the world's movement modules hand each other: the path
// searches' views and grids, the speed answers, the cell-entry, arrival,
// scatter, drop, entry and teleport services, and the world's reads of the map
// and store. Answered by the world's movement wiring; until its reads land,
// the composition root answers from
// sim::match::open_questions::WorldMovementHosts.
// Calls run on the simulation thread with exclusive access to the world
// unless a method says it only reads (the movement batch then asks it from
// its workers); each takes an id the caller has just found stored unless
// said otherwise and answers its neutral value for one that is gone; calls
// that queue follow-ups leave them for the caller to apply next.

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace sim::movement::foot_path {
class Code2ChainWorld;
class FootCoreSearchWorld;
class FootPathActions;
class FootPathHost;
class FootStopWorld;
}  // namespace sim::movement::foot_path
namespace sim::movement::per_cell {
class CellEntryHost;
struct Cell;
}  // namespace sim::movement::per_cell
namespace sim::occupancy {
struct CellKey;
}  // namespace sim::occupancy
namespace sim::pathfinding::core {
class PathGrid;
}  // namespace sim::pathfinding::core
namespace sim::world {
class Simulation;
}  // namespace sim::world
namespace sim::world::building_infiltration {
class BuildingInfiltrationServices;
}  // namespace sim::world::building_infiltration
namespace sim::world::dropped_objects {
class DroppedObjectsServices;
}  // namespace sim::world::dropped_objects
namespace sim::world::infantry_arrival {
class InfantryArrivalNeighbours;
}  // namespace sim::world::infantry_arrival
namespace sim::world::infantry_turn {
class InfantryTurnServices;
}  // namespace sim::world::infantry_turn
namespace sim::world::movement_wiring {
class FootSpeedNeighbours;
class TrackSpeedNeighbours;
}  // namespace sim::world::movement_wiring
namespace sim::world::path_searches {
struct OwnedKeyFacts;
}  // namespace sim::world::path_searches
namespace sim::world::track_marks {
struct CellObject;
}  // namespace sim::world::track_marks
namespace sim::world::world_scatter {
class ScatterServices;
}  // namespace sim::world::world_scatter

namespace sim::roles {

class MovementHosts {
 public:
  virtual ~MovementHosts() = default;

  // The map's terrain-object cell index; null when the world has none.
  virtual const std::map<occupancy::CellKey, std::uint64_t>* terrain_objects(const world::Simulation& world) = 0;
  // The terrain objects and entities listed in the cell on the ground
  // (`deck` false) or deck layer, in list order (cell_content::cell_objects).
  virtual std::vector<world::track_marks::CellObject> cell_objects(const world::Simulation& world, std::uint16_t x,
                                                                   std::uint16_t y, bool deck) const = 0;
  // The map's bridge grid, null without one.
  virtual const pathfinding::core::PathGrid* bridges() const = 0;
  // The object's neighbour cell, when it has one.
  virtual std::optional<movement::per_cell::Cell> foot_neighbor_position(const world::Simulation& world,
                                                                         std::uint64_t id) const = 0;
  // The neighbour cell stored in the object's record; (0, 0) for none.
  virtual movement::per_cell::Cell stored_foot_neighbor(const world::Simulation& world, std::uint64_t id) const = 0;
  virtual void store_foot_neighbor(world::Simulation& world, std::uint64_t id, movement::per_cell::Cell cell) = 0;
  // Counts (1) or uncounts (0) the cell as a neighbour source.
  virtual void adjust_foot_neighbor_source(world::Simulation& world, movement::per_cell::Cell cell,
                                           std::uint8_t add) = 0;
  // The cell-entry neighbours of the movement subsystem's arrival rules
  // (range stop, leaving the map, discovery, crushing); its append_ calls
  // queue follow-ups.
  virtual movement::per_cell::CellEntryHost& cell_entry(world::Simulation& world) = 0;
  // The map's local size (width, height), when it is set.
  virtual std::optional<std::pair<std::int32_t, std::int32_t>> map_local_size(const world::Simulation& world) const = 0;
  // The services of the infantry arrival; its building entry and C4
  // sabotage are building_infiltration's and not asked of it.
  virtual world::infantry_arrival::InfantryArrivalNeighbours& infantry_arrival_services(world::Simulation& world) = 0;
  // The rule set's alternate-scan switch.
  virtual bool alternate_scan() const = 0;
  // The scatter's services.
  virtual world::world_scatter::ScatterServices& scatter(world::Simulation& world) = 0;
  // The world's shared path grid; none while there is none, and then no
  // request is searched.
  virtual const pathfinding::core::PathGrid* path_grid() const = 0;
  // Refreshes the movement pass's blocker plane from the store and grids
  // before searches read it; false when the movement pass has no cache.
  virtual bool refresh_blocker_plane() = 0;
  // The code-2 chains' view of the objects in the world's occupancy grid.
  virtual const movement::foot_path::Code2ChainWorld* chain_world() const = 0;
  // The request steps' view: reachability, entry codes, nearby cells, zone
  // costs.
  virtual const movement::foot_path::FootPathHost& foot_path_host() const = 0;
  // The core search's view of movers beyond the store: entry receivers,
  // threat, reach and bridge markers.
  virtual const movement::foot_path::FootCoreSearchWorld& core_search_world() const = 0;
  // None when the mover is not live.
  virtual std::optional<world::path_searches::OwnedKeyFacts> owned_key_facts(std::uint64_t id) const = 0;
  // The failure finishing and the redirects of the request steps.
  virtual movement::foot_path::FootPathActions& foot_path_actions() = 0;
  // Stops a refused mover's driver.
  virtual movement::foot_path::FootStopWorld& stop_world() = 0;
  // The drive-track speed answers: adjusted speed, heights and bridges (the
  // module factor is the world's, WorldTrackSpeeds).
  virtual const world::movement_wiring::TrackSpeedNeighbours& track_speed_host() const = 0;
  // The foot speed answers: country multipliers, veterancy and types (the
  // module modifier is the world's, WorldFootSpeeds).
  virtual const world::movement_wiring::FootSpeedNeighbours& foot_speed_host() const = 0;
  // The chain of track followers from `first`, each object once, in order.
  virtual std::vector<std::uint64_t> track_followers(std::uint64_t first) const = 0;
  // Raises the world's count of objects whose movement the batch applied.
  virtual void count_batch_moved(world::Simulation& world) = 0;
  // The infantry turn's services, as the infantry action host over the
  // world asks them (the crash impact of a falling infantryman).
  virtual world::infantry_turn::InfantryTurnServices& infantry_turn_services(world::Simulation& world) = 0;
  // The world's scenario-init counter (0 while the match runs).
  virtual std::uint32_t scenario_init(const world::Simulation& world) const = 0;
  // What dropped objects reach beyond the world: their lift services (lift())
  // with the kill hooks and drop credit.
  virtual world::dropped_objects::DroppedObjectsServices& dropped_objects_services(world::Simulation& world) = 0;
  // What the building entry reaches beyond the world (its marks, null
  // destination and foot stop are not asked of it).
  virtual world::building_infiltration::BuildingInfiltrationServices& building_infiltration_services(
      world::Simulation& world) = 0;
};

}  // namespace sim::roles
