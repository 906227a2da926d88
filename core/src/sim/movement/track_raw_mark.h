#pragma once

// The raw vehicle bit (0x20) of a drive-track mover at a coordinate, on the
// ground or the bridge-deck byte of the coordinate's cell. Pure on the grids
// it is given, so the serial track marks and the movement pass's track
// plans write the same bits.

#include <optional>

#include "sim/components/components.h"
#include "sim/occupancy/raw_occupation.h"

namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}
namespace sim::pathfinding::core {
class PathGrid;
}
namespace sim::game_entity {
struct GameEntity;
}

namespace sim::movement::track_raw_mark {

using components::DriveCoord;

// Where a vehicle's raw mark goes.
struct MarkPlace {
  const pathfinding::core::PathGrid* bridges = nullptr;
  const map::resolved_terrain::grid::ResolvedTerrainGrid* map = nullptr;
  bool onyx_form = false;
};

// Below the deck surface at the coordinate, or no deck height there at all.
bool below_deck(const MarkPlace& place, const DriveCoord& at);
// The map's cell under the coordinate holds a structural bridge.
bool structural_bridge(const map::resolved_terrain::grid::ResolvedTerrainGrid* map, const DriveCoord& at);

// Sets or clears the bit in the cell's byte of the layer (cell = coordinate
// over 256, cut toward zero); a set answers the record after it.
const occupancy::RawCellOccupation& set_bit(occupancy::RawCellOccupationGrid& raw, const DriveCoord& at, bool deck,
                                            std::uint8_t bit);
void clear_bit(occupancy::RawCellOccupationGrid& raw, const DriveCoord& at, bool deck, std::uint8_t bit);

// The vehicle bit at the coordinate; answers the cell's record after a
// mark. A mark goes to the deck when the coordinate is at or above the deck
// there and the map's cell holds a structural bridge; in the Onyx form the
// chosen layer is remembered in the mover's Onyx part (created when absent),
// and a clear takes the remembered layer; otherwise a clear takes the deck by
// the height alone. The mover may be null: the bits are written anyway.
std::optional<occupancy::RawCellOccupation> raw_mark_at(occupancy::RawCellOccupationGrid& raw,
                                                        game_entity::GameEntity* mover, const MarkPlace& place,
                                                        const DriveCoord& at, bool mark);

}  // namespace sim::movement::track_raw_mark
