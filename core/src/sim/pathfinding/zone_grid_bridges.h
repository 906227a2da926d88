#pragma once

// The zone grid following high bridges during a match: records retained,
// repaired bridges joined into the hierarchy and fallen ones cut out again
// (the ZoneGrid members of zone_grid.h), the direction across a bridge at
// an endpoint, and the exit of a bridge into a wanted hierarchy zone.

#include <cstdint>
#include <optional>

#include "map/resolved_terrain/grid.h"

namespace sim::pathfinding::bridge_repair_zones {

// The direction across the high bridge whose tile the cell carries; 255
// (read through its low three bits) for the tiles of offsets 2 and 5. None
// off the map or without a high bridge tile.
std::optional<std::uint8_t> side_direction(const map::resolved_terrain::grid::ResolvedTerrainGrid& terrain,
                                           std::int16_t x, std::int16_t y);

}  // namespace sim::pathfinding::bridge_repair_zones
