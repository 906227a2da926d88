#pragma once

// Where an object stands and where its locomotor is heading, in leptons.
// Everything here only reads and may run on the worker pool.

#include <cstdint>
#include <optional>

#include "sim/components/components.h"
#include "util/error.h"

namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}
namespace map::resolved_terrain::native_cell {
class NativeCellQuery;
}
namespace sim::game_entity {
struct GameEntity;
}
namespace sim::entity_store {
class EntityStore;
}

namespace sim::movement::foot_coordinate {

using components::DriveCoord;
using map::resolved_terrain::grid::ResolvedTerrainGrid;

// The object coordinate: the cell times 256 plus the offset in the cell,
// and the exact height, else the height level times 104.
DriveCoord current_coordinate(const game_entity::GameEntity& object);

// Where the locomotor is heading: inside a tube the centre of the tube's
// entry cell at height 0; otherwise the locomotor's head (drive track head,
// walk head, hover head or jumpjet destination), or the object coordinate
// when that head is absent or zero, and always for Fly, Teleport, Rocket and
// Tunnel.
util::Result<DriveCoord> navigation_coordinate(const game_entity::GameEntity& object,
                                               const ResolvedTerrainGrid* terrain);

// The head stored in the locomotor's runtime, without any fallback: the
// selected drive track's head for Drive and Ship, the walk head for Walk
// and Mech, the hover head for Hover; nothing otherwise.
std::optional<DriveCoord> stored_head(const game_entity::GameEntity& object);

// By id; a missing object answers "Foot coordinate owner disappeared".
util::Result<DriveCoord> foot_current_coordinate(const entity_store::EntityStore& store, std::uint64_t id);
util::Result<DriveCoord> foot_navigation_coordinate(const entity_store::EntityStore& store,
                                                    const ResolvedTerrainGrid* terrain, std::uint64_t id);

// The ground coordinate of a cell target: without a query the cell's centre
// at height 0; otherwise the centre of the cell the query resolves (a cell
// outside the grid stamps and reads the query's dummy), at the ground
// height of its level and ramp there, 0 when that fails.
DriveCoord target_cell_coord(std::uint16_t rx, std::uint16_t ry,
                             const map::resolved_terrain::native_cell::NativeCellQuery* query);
// The same for a cell kept in a NavCom: the grid's fixed cell, which must
// be an allocated cell (intake refuses any other).
DriveCoord retained_cell_coord(std::uint16_t rx, std::uint16_t ry,
                               const map::resolved_terrain::native_cell::NativeCellQuery* query);

// What a NavCom coordinate needs of the world beyond the entity store.
class NavCoordinateHost {
 public:
  virtual ~NavCoordinateHost() = default;
  // The coordinate of an id that names no object (a projectile, an
  // animation...), from the ground pose; nothing when nothing answers.
  virtual std::optional<DriveCoord> target_get_coords(std::uint64_t id) = 0;
  // A structure's navigation coordinate with its type, centre and radio
  // contacts, asked on behalf of the requester (the object whose NavCom
  // names it); the type errors as their texts.
  virtual util::Result<DriveCoord> structure_navigation_coordinate(const game_entity::GameEntity& building,
                                                                   std::optional<std::uint64_t> requester) = 0;
};

// The coordinate an object target stands for: a structure's through the
// host, anything else's foot navigation coordinate.
util::Result<DriveCoord> object_navigation_coordinate(const game_entity::GameEntity& object,
                                                      const ResolvedTerrainGrid* terrain, NavCoordinateHost& host,
                                                      std::optional<std::uint64_t> requester);

// The coordinate a NavCom target stands for: a cell's retained coordinate,
// a live object's navigation coordinate, or the ground pose's answer for an
// id that names no object ("NavCom coordinate target <id> disappeared" when
// nothing answers).
util::Result<DriveCoord> nav_target_coordinate(const components::NavTargetRef& target,
                                               const entity_store::EntityStore& store,
                                               const map::resolved_terrain::native_cell::NativeCellQuery* query,
                                               NavCoordinateHost& host, std::optional<std::uint64_t> requester);

// The ground pose's verdict on whether navigation puts an object on a
// bridge deck.
class BridgeVerdictHost {
 public:
  virtual ~BridgeVerdictHost() = default;
  virtual util::Result<bool> navigation_should_be_on_bridge(const DriveCoord& destination, const DriveCoord& current,
                                                            bool on_bridge, bool in_tube) = 0;
};

// Whether navigation puts the object on a bridge deck: the verdict for its
// destination (its own coordinate inside a tube, else its foot navigation
// coordinate) and its current coordinate. "Foot bridge owner disappeared"
// for a missing object, "ShouldBeOnBridge requires map cells" without
// terrain.
util::Result<bool> foot_should_be_on_bridge(const entity_store::EntityStore& store, const ResolvedTerrainGrid* terrain,
                                            BridgeVerdictHost& host, std::uint64_t id);

}  // namespace sim::movement::foot_coordinate
