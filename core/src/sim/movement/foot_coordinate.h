#pragma once

// Where an object stands and where its locomotor is heading, in leptons.
// Everything here only reads and may run on the worker pool.

#include <cstdint>
#include <optional>

#include "sim/components.h"
#include "util/error.h"

namespace map::resolved_terrain::grid {
class ResolvedTerrainGrid;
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

}  // namespace sim::movement::foot_coordinate
