#pragma once

// Small resolved terrain grids for the path grid and search tests.

#include <cstdint>
#include <string_view>
#include <vector>

#include "map/resolved_terrain/grid.h"

namespace path_grid_support {

using map::resolved_terrain::grid::ResolvedTerrainGrid;
using map::resolved_terrain::terrain_cell::ResolvedTerrainCell;

// Open flat clear cells, class 0, level 0.
inline std::vector<ResolvedTerrainCell> open_cells(std::uint16_t width, std::uint16_t height) {
  std::vector<ResolvedTerrainCell> cells(std::size_t{width} * height);
  for (std::uint16_t y = 0; y < height; ++y) {
    for (std::uint16_t x = 0; x < width; ++x) {
      auto& cell = cells[std::size_t{y} * width + x];
      cell.rx = x;
      cell.ry = y;
    }
  }
  return cells;
}

// A grid from rows of characters: '.' open, '#' a rock wall (class 7 and
// walk-blocked), digits 1 to 9 an open cell of that level.
inline ResolvedTerrainGrid grid_from_rows(const std::vector<std::string_view>& rows) {
  const auto height = static_cast<std::uint16_t>(rows.size());
  const auto width = static_cast<std::uint16_t>(rows.empty() ? 0 : rows[0].size());
  auto cells = open_cells(width, height);
  for (std::uint16_t y = 0; y < height; ++y) {
    for (std::uint16_t x = 0; x < width; ++x) {
      auto& cell = cells[std::size_t{y} * width + x];
      const char c = rows[y][x];
      if (c == '#') {
        cell.land_type = 3;  // Rock
        cell.zone_type = 7;
        cell.ground_walk_blocked = true;
        cell.base_ground_walk_blocked = true;
      } else if (c >= '1' && c <= '9') {
        cell.level = static_cast<std::uint8_t>(c - '0');
      }
    }
  }
  return ResolvedTerrainGrid::from_cells(width, height, std::move(cells));
}

}  // namespace path_grid_support
