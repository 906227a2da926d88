#pragma once

// Drive distances between a map's start positions: a Dijkstra search per
// start over the path grid of the terrain, in tenths of a cell, answered in
// whole cells.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "map/map_file.h"
#include "map/resolved_terrain/grid.h"
#include "map/theater.h"
#include "rules/ini_parser.h"

namespace assets::asset_manager {
class AssetStore;
}

namespace sim::pathfinding::drive_distance {

using StartCell = std::pair<std::uint16_t, std::uint16_t>;

// For each start in order: the distance to every start, or none when that
// start lies outside the grid or cannot be reached.
std::vector<std::vector<std::optional<std::uint32_t>>> drive_distances(
    const map::resolved_terrain::grid::ResolvedTerrainGrid& terrain, std::span<const StartCell> starts);

// The same over a terrain of its own: the map built with its theater and
// asset store (either may be null), the LAT fix-ups on, the terrain rules,
// overlay types and cliff-back value of the rules INI, and `art` (null:
// none) for the overlay images.
std::vector<std::vector<std::optional<std::uint32_t>>> map_drive_distances(
    const map::map_file::MapFile& map, const map::theater::TheaterData* theater,
    const assets::asset_manager::AssetStore* store, const rules::ini_parser::IniFile& rules,
    const rules::ini_parser::IniFile* art, std::span<const StartCell> starts);

}  // namespace sim::pathfinding::drive_distance
