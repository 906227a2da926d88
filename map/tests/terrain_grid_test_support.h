#pragma once

// Small resolved terrain grids for the tests.

#include <cstdint>
#include <vector>

#include "map/resolved_terrain/grid.h"

namespace terrain_test {

using map::resolved_terrain::grid::ResolvedTerrainGrid;
using map::resolved_terrain::terrain_cell::ResolvedTerrainCell;

// width x height cells stored row-major, each knowing its coordinate.
inline ResolvedTerrainGrid row_major_grid(std::uint16_t width, std::uint16_t height) {
  std::vector<ResolvedTerrainCell> cells(std::size_t{width} * height);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    cells[i].rx = static_cast<std::uint16_t>(i % width);
    cells[i].ry = static_cast<std::uint16_t>(i / width);
  }
  return ResolvedTerrainGrid::from_cells(width, height, std::move(cells));
}

inline ResolvedTerrainGrid masked_grid(std::uint16_t width, std::uint16_t height, std::vector<bool> mask) {
  ResolvedTerrainGrid grid = row_major_grid(width, height);
  grid.native_allocated.emplace(std::move(mask));
  return grid;
}

}  // namespace terrain_test
