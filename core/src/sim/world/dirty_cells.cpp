/*
 * Collects changed cells and per-house radar marks. For the cells, a set filters out repeats while
 * a vector keeps the order of first marking, so both must be filled together; the radar marks are
 * sets, merged by union.
 */
#include "sim/world/dirty_cells.h"

namespace sim::world::dirty_cells {

void DirtyCells::mark_cell(std::uint16_t x, std::uint16_t y) {
  if (!set_.insert({x, y}).second) return;
  cells_.push_back({x, y});
  // Stays at the maximum instead of wrapping to 0.
  if (count_ != UINT64_MAX) ++count_;
}

void DirtyCells::mark_radar(std::span<const std::uint32_t> packed) {
  for (const std::uint32_t each : packed) {
    const Cell cell = unpack(each);
    mark_cell(cell.first, cell.second);
  }
}

void RadarVisibilityMarks::add_refreshes(std::span<const House> houses) {
  refreshes_.insert(houses.begin(), houses.end());
}

void RadarVisibilityMarks::merge(const RadarVisibilityMarks& other) {
  for (const auto& [house, cells] : other.cells_) cells_[house].insert(cells.begin(), cells.end());
  refreshes_.insert(other.refreshes_.begin(), other.refreshes_.end());
}

// Needs an expiring object because the house's cells are moved out.
RadarVisibilityMarks::Taken RadarVisibilityMarks::take_for(std::optional<House> house) && {
  if (!house) return {};
  Taken taken;
  taken.refresh = refreshes_.contains(*house);
  if (const auto found = cells_.find(*house); found != cells_.end()) taken.cells = std::move(found->second);
  return taken;
}

}  // namespace sim::world::dirty_cells
