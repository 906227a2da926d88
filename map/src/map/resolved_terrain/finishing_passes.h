#pragma once

// The passes that finish a grid build after its per-cell loop, in this
// order: the terrain tile animations sorted into draw order, the tube index
// list, the level span, the cells moved into the chunked store, the grid
// record assembled and the theater's tile ids bound.

#include <cstdint>
#include <vector>

#include "map/map_file.h"
#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/grid_build.h"

namespace map::resolved_terrain::finishing_passes {

using grid::ResolvedTerrainGrid;
using grid_build::GridBuildInputs;
using grid_build::GridBuildWork;
using terrain_cell::TerrainTileAnimation;

// Stable, by (rx + ry, rx): back to front, one cell's animations in
// creation order.
void sort_tile_animations(std::vector<TerrainTileAnimation>& animations);

// 0 to 0 widened by every cell's signed level and by the base level (the
// fixed deck less 4) of every fixed deck whose base fits a signed byte.
terrain_cell::LevelSpan level_span_of(const std::vector<terrain_cell::ResolvedTerrainCell>& cells);

// The theater's tile ids and tables the grid keeps, the rules' land speed
// profiles and the overlay passability; without a theater the empty values.
void bind_theater_tiles(ResolvedTerrainGrid& grid, const GridBuildInputs& inputs);

// Every pass in order; the grid of the build.
ResolvedTerrainGrid finish_grid_build(GridBuildWork work, const map_file::MapFile& map, const GridBuildInputs& inputs);

}  // namespace map::resolved_terrain::finishing_passes
