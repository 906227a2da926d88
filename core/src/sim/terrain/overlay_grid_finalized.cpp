/*
 * Builds an overlay grid from a finalizer payload and translates single cells between the two
 * forms. An identity is a signed number on the finalizer's side and an optional byte in the grid.
 * Reading a cell turns an empty record into -1, while building, comparing and writing share one
 * helper that maps identities outside the overlay range to none.
 */
#include "sim/terrain/overlay_grid_finalized.h"

#include <utility>
#include <vector>

#include <fmt/format.h>

namespace sim::overlay_grid {

namespace {

std::optional<std::size_t> index_of(const OverlayGrid& grid, std::int32_t x, std::int32_t y) {
  if (x < 0 || y < 0 || x >= grid.width || y >= grid.height) return std::nullopt;
  // With a width of 10, cell (3, 2) has index 2 × 10 + 3 = 23.
  return static_cast<std::size_t>(y) * grid.width + static_cast<std::size_t>(x);
}

// 0 to 254 pass through; negative numbers, 255 and anything above become none.
std::optional<std::uint8_t> present(std::int32_t identity) {
  if (identity < 0 || identity >= 255) return std::nullopt;
  return static_cast<std::uint8_t>(identity);
}

}  // namespace

util::Result<OverlayGrid> from_finalized_map_payload(map::authored_overlay::FinalizedOverlayPayload payload) {
  auto [cells, counts, size] = std::move(payload).into_parts();
  const std::size_t area = std::size_t{size.first} * size.second;
  if (cells.size() != area || counts.size() != area) {
    return std::unexpected(
        util::Error(fmt::format("the finalized overlays hold {} cells and {} wall counts, not {} × {}", cells.size(),
                                counts.size(), size.first, size.second)));
  }
  std::vector<OverlayCell> grid_cells;
  grid_cells.reserve(area);
  for (const FinalizedOverlayCell& cell : cells) {
    OverlayCell& made = grid_cells.emplace_back();
    made.overlay_id = present(cell.identity);
    made.overlay_data = cell.state;
  }
  OverlayGrid grid;
  grid.width = size.first;
  grid.height = size.second;
  grid.cells = util::synced::ChunkedVec<OverlayCell>(std::move(grid_cells));
  grid.retained_neighbor_counts = util::synced::ChunkedVec<std::uint8_t>(std::move(counts));
  return grid;
}

std::optional<FinalizedOverlayCell> finalized_map_cell(const OverlayGrid& grid, std::int32_t x, std::int32_t y) {
  const auto index = index_of(grid, x, y);
  if (!index) return std::nullopt;
  const OverlayCell& cell = grid.cells[*index];
  return FinalizedOverlayCell::from_parts(cell.overlay_id ? std::int32_t{*cell.overlay_id} : -1, cell.overlay_data);
}

bool holds_finalized_map_cell(const OverlayGrid& grid, std::int32_t x, std::int32_t y, FinalizedOverlayCell value) {
  const auto index = index_of(grid, x, y);
  if (!index) return true;
  const OverlayCell& cell = grid.cells[*index];
  // Both sides are optionals, so a value with identity 255 or -1 matches an empty record, provided
  // its state equals the data.
  return cell.overlay_id == present(value.identity) && cell.overlay_data == value.state;
}

void write_finalized_map_cell(OverlayGrid& grid, std::int32_t x, std::int32_t y, FinalizedOverlayCell value) {
  const auto index = index_of(grid, x, y);
  if (!index) return;
  // Just two members are assigned, so the record's wall owner and rubble survive the write.
  OverlayCell& cell = grid.cells.write(*index);
  cell.overlay_id = present(value.identity);
  cell.overlay_data = value.state;
}

}  // namespace sim::overlay_grid
