#pragma once

// The answers to a walker whose next step was refused: scatter the blocked
// cell or stop short of it, override the blocker, and the receivers of a
// short and of a failed path. Each either changes the world or returns an
// error text, which the caller turns into a frame error.

#include <cstddef>
#include <cstdint>
#include <variant>

#include "map/cell_grid.h"
#include "sim/components/components.h"
#include "util/error.h"

namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}
namespace rules::object_type {
struct ObjectType;
}
namespace sim::entity_store {
class EntityStore;
}

namespace sim::movement::walk_admission {

using components::DriveCoord;
using map::cell_grid::NativeCellIdentity;

// A cell in cell coordinates.
struct BlockedCell {
  std::int16_t x = 0;
  std::int16_t y = 0;
  friend bool operator==(BlockedCell, BlockedCell) = default;
};

// Refusal codes of a walker's step.
inline constexpr std::int32_t kRefusalObject = 0;
inline constexpr std::int32_t kRefusalCell = 2;
inline constexpr std::int32_t kRefusalOccupied = 6;
// The scatter options of a blocked walk.
inline constexpr std::uint32_t kScatterOptions = 257;
// The cell flag of a high bridge.
inline constexpr std::uint32_t kBridgeFlag = 0x100;
// Missions the failed-path receiver reads.
inline constexpr std::int32_t kMissionHunt = 15;

// What the mission authority is asked to override: an object, a wall cell,
// or the refusal code itself.
namespace blocker {
struct Object {
  std::uint64_t id = 0;
  friend bool operator==(Object, Object) = default;
};
struct WallCell {
  std::int16_t x = 0;
  std::int16_t y = 0;
  friend bool operator==(WallCell, WallCell) = default;
};
struct Code {
  std::int32_t code = 0;
  friend bool operator==(Code, Code) = default;
};
}  // namespace blocker
using MovementBlocker = std::variant<blocker::Object, blocker::WallCell, blocker::Code>;

// A represented request of the mission authority.
struct RepresentedRequest {
  std::int32_t kind = 0;
  std::int32_t value = 0;
  friend bool operator==(RepresentedRequest, RepresentedRequest) = default;
};
// The failed-path receiver's preflight: request kind 2, value 3.
inline constexpr RepresentedRequest kHuntRetryRequest{2, 3};

// The neighbours of the walk answers. Every call runs on the simulation
// thread with exclusive access to the world; errors come back as the
// neighbour's own text and are passed on unchanged.
class WalkAdmissionHost {
 public:
  virtual ~WalkAdmissionHost() = default;

  // Whether the walker is in radio contact with an object that still exists.
  virtual bool has_live_radio_contact(std::uint64_t walker) = 0;
  // Whether the destination lies in the drive-track stop band of the
  // walker's position.
  virtual bool destination_in_stop_band(std::uint64_t walker, const DriveCoord& destination) = 0;
  // The walk locomotor's stop; it may append call follow-ups.
  virtual util::Result<void> walk_stop_moving(std::uint64_t walker) = 0;
  // The world's call follow-up list, as a length to compare before and after.
  virtual std::size_t follow_up_count() const = 0;
  // Appends the null-destination follow-up (kind 19) for the walker.
  virtual void append_null_destination(std::uint64_t walker) = 0;
  virtual void assign_null_destination(std::uint64_t walker) = 0;
  virtual util::Result<void> clear_walk_admission_path(std::uint64_t walker) = 0;
  // Scatters the objects of a cell, on its bridge deck or on the ground.
  virtual void scatter_cell_objects(NativeCellIdentity cell, bool bridge_layer, std::uint32_t options) = 0;

  // Whether the owners of the two objects are allied.
  virtual bool owners_allied(std::uint64_t a, std::uint64_t b) = 0;
  virtual void override_movement_blocker(std::uint64_t walker, const MovementBlocker& blocker) = 0;
  // Whether the cell holds an overlay whose type is a wall.
  virtual bool cell_holds_wall(NativeCellIdentity cell) = 0;

  // The object's type; null when it has none.
  virtual const rules::object_type::ObjectType* object_type(std::uint64_t id) = 0;
  // The mission authority's preflight of a represented request: the request
  // to carry, or the authority's refusal as its debug text.
  virtual util::Result<RepresentedRequest> preflight_represented(std::uint64_t walker,
                                                                 const RepresentedRequest& request) = 0;
  // Appends the represented-request follow-up (kind 64) for the walker.
  virtual void append_represented_request(std::uint64_t walker, const RepresentedRequest& request) = 0;
};

// The world of one walk answer.
struct WalkAdmissionWorld {
  entity_store::EntityStore& store;
  const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain = nullptr;
  WalkAdmissionHost& host;
  // The general rules' CloseEnough, in leptons.
  std::int32_t close_enough = 640;
};

// The cell's native identity (a miss stamps the grid's dummy).
util::Result<NativeCellIdentity> walk_lookup_cell(const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain,
                                                  std::int16_t x, std::int16_t y);

// Code 6: a walker strictly within CloseEnough of its destination, with no
// live radio contact and the destination in its stop band, stops; any
// other scatters the blocked cell.
util::Result<void> walk_scatter_or_stop(WalkAdmissionWorld& world, BlockedCell cell, std::uint64_t walker);

// Asks the mission authority to override what blocks the walker: an enemy
// object (code 0), a wall in the blocked cell (code 2), or the code itself.
util::Result<void> walk_override_blocker(WalkAdmissionWorld& world, std::int32_t code, BlockedCell cell,
                                         std::uint64_t walker, std::uint64_t blocker);

// Refuses the short path of a jumpjet infantry that walks on its own jumpjet
// locomotor: that continuation belongs to the locomotor owner.
util::Result<void> walk_short_path_receiver(WalkAdmissionWorld& world, std::uint64_t walker);

// A hunting walker whose path failed asks to retry the hunt and gets a null
// destination.
util::Result<void> walk_failed_path_receiver(WalkAdmissionWorld& world, std::uint64_t walker);

}  // namespace sim::movement::walk_admission
