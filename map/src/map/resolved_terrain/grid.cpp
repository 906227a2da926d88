/*
 * Builds a grid from a plain cell list and answers bounded lookups into it and its rule tables.
 * Coordinate lookups pass through one test of rectangle and allocation mask before reaching the
 * cell store, so read and write access agree on which cells exist. Writers also maintain shared
 * state: mutable access advances the epoch, and level changes widen the level span.
 */
#include "map/resolved_terrain/grid.h"

#include <algorithm>

#include "util/panic.h"

namespace map::resolved_terrain::grid {

ResolvedTerrainGrid ResolvedTerrainGrid::from_cells(std::uint16_t width, std::uint16_t height,
                                                    std::vector<ResolvedTerrainCell> cells) {
  ResolvedTerrainGrid grid;
  grid.width = width;
  grid.height = height;
  for (const ResolvedTerrainCell& cell : cells) {
    const auto level = static_cast<std::int8_t>(cell.level);
    grid.level_span.min = std::min(grid.level_span.min, level);
    grid.level_span.max = std::max(grid.level_span.max, level);
  }
  // Both side tables take their length from the list, so they are sized before the list is moved
  // into the store.
  grid.radar_color_valid = util::synced::Synced<std::vector<bool>>(std::vector<bool>(cells.size(), false));
  grid.native_tube_indices.assign(cells.size(), tube_facts::NativeTubeCellIndex{});
  grid.cells = TerrainCells(std::move(cells));
  return grid;
}

std::optional<std::size_t> ResolvedTerrainGrid::index(std::uint16_t x, std::uint16_t y) const {
  // Without the x test, x = 4 on a grid 4 wide would name the first cell of the next row.
  if (x >= width || y >= height) return std::nullopt;
  const std::size_t i = std::size_t{y} * width + x;
  if (!is_allocated(i)) return std::nullopt;
  return i;
}

bool ResolvedTerrainGrid::is_allocated(std::size_t index) const {
  if (!native_allocated) return true;
  const std::vector<bool>& mask = native_allocated->get();
  // An index past the mask counts as unallocated, while a grid without a mask accepts any index.
  return index < mask.size() && mask[index];
}

const ResolvedTerrainCell* ResolvedTerrainGrid::cell(std::uint16_t x, std::uint16_t y) const {
  const auto i = index(x, y);
  return i ? cells.get(*i) : nullptr;
}

ResolvedTerrainCell* ResolvedTerrainGrid::cell_mut(std::uint16_t x, std::uint16_t y) {
  const auto i = index(x, y);
  if (!i) return nullptr;
  ++mutation_epoch;
  return cells.get_mut(*i);
}

void ResolvedTerrainGrid::set_cell_level(std::size_t index, std::uint8_t level) {
  ResolvedTerrainCell* cell = cells.get_mut(index);
  if (cell == nullptr) util::invariant_failed("terrain cell index in range");
  cell->level = level;
  // Levels compare as signed bytes, so 255 widens the minimum to -1. The span never narrows when a
  // level is overwritten.
  const auto signed_level = static_cast<std::int8_t>(level);
  level_span.min = std::min(level_span.min, signed_level);
  level_span.max = std::max(level_span.max, signed_level);
}

SpeedCostProfile ResolvedTerrainGrid::land_speed_costs_of(std::uint32_t land_index) const {
  if (land_index >= kLandTypes) return {};
  return land_speed_costs[land_index];
}

std::optional<OverlayPassability> ResolvedTerrainGrid::overlay_passability_of(std::int32_t overlay_index) const {
  const std::vector<OverlayPassability>& list = overlay_passability.get();
  if (overlay_index < 0 || static_cast<std::size_t>(overlay_index) >= list.size()) return std::nullopt;
  return list[static_cast<std::size_t>(overlay_index)];
}

bool ResolvedTerrainGrid::tile_is_water_set(std::int32_t tile) const {
  // The sum is taken in 64 bits so that it cannot overflow. A base of 300 covers 300 to 313.
  return water_tiles.water_base <= tile && std::int64_t{tile} < std::int64_t{water_tiles.water_base} + kWaterSetTiles;
}

std::size_t ResolvedTerrainGrid::AllocatedCells::next_allocated(const ResolvedTerrainGrid& grid, std::size_t from) {
  const std::size_t len = grid.cells.len();
  while (from < len && !grid.is_allocated(from)) ++from;
  return std::min(from, len);
}

}  // namespace map::resolved_terrain::grid
