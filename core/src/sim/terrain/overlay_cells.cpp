/*
 * Reads and edits single cells of the overlay grid by signed coordinates, which may lie off the
 * map. Lookups go through index_of, so an off-grid read gives an empty cell and an off-grid edit
 * changes nothing. Edits are made through cells.write, and those that must be noticed later also
 * append the cell's index to pending_dirty_cells, where repeats are not filtered out.
 */
#include "sim/terrain/overlay_cells.h"

namespace sim::overlay_grid {

namespace {

const OverlayCell kEmptyCell{};

// Row-major index, none off the grid. It checks only width and height, so the cell array must hold
// width × height cells.
std::optional<std::size_t> index_of(const OverlayGrid& grid, std::int32_t x, std::int32_t y) {
  if (x < 0 || y < 0 || x >= grid.width || y >= grid.height) return std::nullopt;
  return static_cast<std::size_t>(y) * grid.width + static_cast<std::size_t>(x);
}

}  // namespace

const OverlayCell& cell_at(const OverlayGrid& grid, std::int32_t x, std::int32_t y) {
  const auto index = index_of(grid, x, y);
  return index ? grid.cells[*index] : kEmptyCell;
}

std::vector<OccupiedEntry> occupied_entries(const OverlayGrid& grid) {
  std::vector<OccupiedEntry> entries;
  // The width divides the index below, so zero must leave first. At width 100, index 205 is x 5, y
  // 2.
  if (grid.width == 0) return entries;
  for (std::size_t index = 0; index < grid.cells.size(); ++index) {
    const OverlayCell& cell = grid.cells[index];
    if (!cell.overlay_id) continue;
    entries.push_back({static_cast<std::uint16_t>(index % grid.width), static_cast<std::uint16_t>(index / grid.width),
                       *cell.overlay_id, cell.overlay_data});
  }
  return entries;
}

std::pair<bool, std::optional<std::uint8_t>> clear_overlay(OverlayGrid& grid, std::int32_t x, std::int32_t y) {
  const auto index = index_of(grid, x, y);
  if (!index) return {false, std::nullopt};
  // Copied before the reset wipes the whole cell, owner and rubble type included. The cell is
  // marked dirty even if it held no overlay.
  const std::optional<std::uint8_t> had = grid.cells[*index].overlay_id;
  grid.cells.write(*index) = OverlayCell{};
  grid.pending_dirty_cells.push_back(*index);
  return {had.has_value(), had};
}

bool set_overlay_data(OverlayGrid& grid, std::int32_t x, std::int32_t y, std::uint8_t value) {
  const auto index = index_of(grid, x, y);
  // Data is written only where an overlay exists; write_crate_mark_data_field has no such
  // condition.
  if (!index || !grid.cells[*index].overlay_id) return false;
  grid.cells.write(*index).overlay_data = value;
  grid.pending_dirty_cells.push_back(*index);
  return true;
}

bool set_wall_owner(OverlayGrid& grid, std::int32_t x, std::int32_t y, std::optional<InternedId> owner) {
  const auto index = index_of(grid, x, y);
  if (!index) return false;
  // Does not mark the cell dirty, unlike the rubble type below.
  grid.cells.write(*index).wall_owner = owner;
  return true;
}

bool set_rubble_building_type(OverlayGrid& grid, std::int32_t x, std::int32_t y, std::optional<InternedId> type) {
  const auto index = index_of(grid, x, y);
  if (!index) return false;
  grid.cells.write(*index).rubble_building_type = type;
  grid.pending_dirty_cells.push_back(*index);
  return true;
}

bool write_crate_mark_data_field(OverlayGrid& grid, std::int32_t x, std::int32_t y, std::uint8_t value) {
  const auto index = index_of(grid, x, y);
  if (!index) return false;
  grid.cells.write(*index).overlay_data = value;
  grid.pending_dirty_cells.push_back(*index);
  return true;
}

bool write_bridge_overlay_identity(OverlayGrid& grid, std::int32_t x, std::int32_t y, std::uint8_t id) {
  const auto index = index_of(grid, x, y);
  if (!index) return false;
  // 255 stands for no overlay.
  const std::optional<std::uint8_t> wanted = id == 255 ? std::nullopt : std::optional(id);
  // False therefore means either off the grid or already as wanted. A change keeps the cell's data
  // and adds no dirty mark, so a caller needing one must add it.
  if (grid.cells[*index].overlay_id == wanted) return false;
  grid.cells.write(*index).overlay_id = wanted;
  return true;
}

}  // namespace sim::overlay_grid
