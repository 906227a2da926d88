#pragma once

// Drive distances between a map's start positions: a Dijkstra search per
// start over the path grid of the terrain, in tenths of a cell, answered in
// whole cells.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "map/resolved_terrain/grid.h"

namespace sim::pathfinding::drive_distance {

using StartCell = std::pair<std::uint16_t, std::uint16_t>;

// For each start in order: the distance to every start, or none when that
// start lies outside the grid or cannot be reached.
std::vector<std::vector<std::optional<std::uint32_t>>> drive_distances(
    const map::resolved_terrain::grid::ResolvedTerrainGrid& terrain, std::span<const StartCell> starts);

}  // namespace sim::pathfinding::drive_distance
