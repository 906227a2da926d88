#pragma once

// Cell searches and zone answers: nearby passable cells for each search
// profile, zone reachability and costs, and the burrowing setter's bridge and
// zone records. Answered by cell searches and zones; until that owner lands,
// the composition root answers from
// sim::match::open_questions::OpenCellSearches.
// Calls run on the simulation thread with exclusive access to the world
// unless a method says it only reads (the movement batch then asks it from
// its workers); each takes an id the caller has just found stored unless
// said otherwise and answers its neutral value for one that is gone; calls
// that queue follow-ups leave them for the caller to apply next.

#include <cstdint>
#include <optional>
#include <utility>

#include "util/error.h"

#include "sim/roles/forward.h"

namespace sim::locomotion::jumpjet_flight {
struct CellXy;
}  // namespace sim::locomotion::jumpjet_flight
namespace sim::locomotion::teleport_process {
struct TypeMovement;
}  // namespace sim::locomotion::teleport_process
namespace sim::movement::burrowing {
struct Cell;
struct HighBridge;
struct NearbyRequest;
}  // namespace sim::movement::burrowing
namespace sim::movement::tunnel_process {
struct Cell;
}  // namespace sim::movement::tunnel_process
namespace sim::occupancy {
struct SpotCandidate;
}  // namespace sim::occupancy
namespace rules::locomotor_type {
enum class MovementZone : std::int8_t;
}  // namespace rules::locomotor_type
namespace sim::world::underground_travel {
struct Cell;
}  // namespace sim::world::underground_travel

namespace sim::roles {

class CellSearches {
 public:
  virtual ~CellSearches() = default;

  // As TrackFreshHost::nearest_candidate states it.
  virtual std::optional<occupancy::SpotCandidate> nearest_candidate(const world::Simulation& world,
                                                                    std::uint64_t id) = 0;
  // The first object on the cell's ground layer, from the occupancy list and
  // the terrain objects.
  virtual std::optional<std::uint64_t> first_ground_object(std::pair<std::int32_t, std::int32_t> cell) const = 0;
  // The burrowing setter's zone-grid answers, as
  // movement::burrowing::BurrowingHost states them (movement_wiring/burrowing).
  virtual std::optional<movement::burrowing::HighBridge> burrowing_high_bridge_record(
      const world::Simulation& world, movement::burrowing::Cell cell) const = 0;
  virtual util::Result<movement::burrowing::Cell> burrowing_bridge_endpoint(const world::Simulation& world,
                                                                            movement::burrowing::Cell from,
                                                                            movement::burrowing::Cell to) const = 0;
  virtual std::optional<std::uint32_t> burrowing_zone_id(const world::Simulation& world, movement::burrowing::Cell cell,
                                                         rules::locomotor_type::MovementZone zone_class,
                                                         bool on_bridge) const = 0;
  virtual std::uint8_t burrowing_can_reach_normal(const world::Simulation& world, movement::burrowing::Cell source,
                                                  movement::burrowing::Cell target, bool source_bridge,
                                                  bool target_bridge) const = 0;
  virtual util::Result<std::int32_t> burrowing_zone_cost(const world::Simulation& world,
                                                         movement::burrowing::Cell source,
                                                         movement::burrowing::Cell target) const = 0;
  virtual std::optional<movement::burrowing::Cell> burrowing_nearby_passable_cell(
      const world::Simulation& world, movement::burrowing::Cell around,
      const movement::burrowing::NearbyRequest& request) const = 0;
  // The jumpjet orders' searches (find_nearby_cell::nearby_passable_cell):
  // around the cell for the owner's SpeedType and MovementZone, told whether
  // the cell carries a bridge when `bridge` is given; and a stop's landing
  // search with its request record (no zone id, off the bridge, the owner's
  // SpeedType and MovementZone, no requester cell). None when none is found.
  virtual std::optional<locomotion::jumpjet_flight::CellXy> jumpjet_nearby_passable_cell(
      const world::Simulation& world, std::uint64_t owner, locomotion::jumpjet_flight::CellXy cell,
      std::optional<bool> bridge) const = 0;
  virtual std::optional<locomotion::jumpjet_flight::CellXy> jumpjet_stop_search_cell(
      const world::Simulation& world, std::uint64_t owner, locomotion::jumpjet_flight::CellXy cell) const = 0;
  // A passable cell near the given one with the aircraft's search profile.
  virtual std::optional<std::pair<std::int16_t, std::int16_t>> nearby_passable_cell(
      const world::Simulation& world, std::uint64_t id, std::pair<std::int16_t, std::int16_t> near) const = 0;
  virtual std::optional<std::pair<std::int32_t, std::int32_t>> chrono_nearby_passable_cell(
      const world::Simulation& world, std::int32_t x, std::int32_t y, std::uint32_t zone,
      locomotion::teleport_process::TypeMovement movement, bool bridge) const = 0;
  // ZoneGrid::can_reach_native in the Normal zone class with both on-bridge
  // flags 0; a missing zone topology answers false.
  virtual bool normal_reachable(const world::Simulation& world, movement::tunnel_process::Cell source,
                                movement::tunnel_process::Cell target) const = 0;
  // foot_path::estimate_zone_cost_in from source (layer 0) to target (its
  // bridge bit as layer) with the MovementZone Normal and no memo; none when
  // the estimate fails.
  virtual std::optional<std::int32_t> estimate_normal_zone_cost(const world::Simulation& world,
                                                                movement::tunnel_process::Cell source,
                                                                movement::tunnel_process::Cell target) const = 0;
  // find_nearby_cell::nearby_passable_cell for a stopped tunnelling unit
  // around the cell, with the request TunnelHost::nearby_surfacing_cell
  // states; none when none is found.
  virtual std::optional<movement::tunnel_process::Cell> nearby_surfacing_cell(const world::Simulation& world,
                                                                              movement::tunnel_process::Cell around,
                                                                              bool in_zone) = 0;
  // find_nearby_cell::nearby_passable_cell for a unit arriving underground,
  // as UndergroundTravelServices::nearby_passable_cell states it.
  virtual std::optional<world::underground_travel::Cell> nearby_arrival_cell(const world::Simulation& world,
                                                                             std::uint64_t id,
                                                                             const components::DriveCoord& around,
                                                                             bool in_zone) = 0;
};

}  // namespace sim::roles
