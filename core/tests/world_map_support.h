#pragma once

// Small map stores for the world's hash, clone and copy tests.

#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "path_grid_support.h"
#include "sim/pathfinding/zone_grid.h"

namespace world_map_support {

using sim::pathfinding::zone_map::ZoneGrid;

// The zone grid of a terrain grid made from rows of path_grid_support.
inline ZoneGrid zone_grid_of(const std::vector<std::string_view>& rows) {
  const auto terrain = path_grid_support::grid_from_rows(rows);
  const auto path = sim::pathfinding::core::PathGrid::from_resolved_terrain_with_bridges(terrain, nullptr);
  auto grid = ZoneGrid::build_with_native_map_context(path, terrain, {}, std::nullopt,
                                                      map::playfield::PlayfieldBounds{0, -100, -1, 1000, 1000});
  if (!grid) {
    ADD_FAILURE() << grid.error().message();
    return {};
  }
  return std::move(*grid);
}

}  // namespace world_map_support
