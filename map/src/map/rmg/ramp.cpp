#include "map/rmg/ramp.h"

#include "map/rmg/grid.h"

namespace map::rmg::ramp {

namespace {

bool in_u16(std::int64_t v) { return v >= 0 && v <= 0xFFFF; }

bool corner_in_playfield(const grid::RmgGrid& grid, const playfield::PlayfieldBounds& bounds, std::int64_t x,
                         std::int64_t y) {
  if (!in_u16(x) || !in_u16(y)) return false;
  const grid::GridCell* cell = grid.get(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
  if (cell == nullptr) return false;
  return bounds.contains_height_aware_packed({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)},
                                             static_cast<std::int8_t>(cell->level), cell->ramp);
}

}  // namespace

bool rect_is_carveable(const grid::RmgGrid& grid, const grid::RmgScratch& scratch,
                       const playfield::PlayfieldBounds& bounds, const area::Rect& rect, std::int32_t upper_region,
                       std::int32_t lower_region) {
  const std::int64_t x2 = static_cast<std::int64_t>(rect.x) + rect.width - 1;
  const std::int64_t y2 = static_cast<std::int64_t>(rect.y) + rect.height - 1;
  if (!corner_in_playfield(grid, bounds, rect.x, rect.y) || !corner_in_playfield(grid, bounds, x2, rect.y) ||
      !corner_in_playfield(grid, bounds, rect.x, y2) || !corner_in_playfield(grid, bounds, x2, y2))
    return false;
  if (rect.width <= 0 || rect.height <= 0) return true;
  for (std::int64_t y = rect.y; y <= y2; ++y) {
    for (std::int64_t x = rect.x; x <= x2; ++x) {
      const auto cx = static_cast<std::int32_t>(x);
      const auto cy = static_cast<std::int32_t>(y);
      const grid::GridCell* cell = grid.get(cx, cy);
      if (cell == nullptr || !(cell->tile == 0 || cell->tile == grid::kNoTile)) return false;
      const std::int32_t region = scratch.get(cx, cy).region;
      if (region != upper_region && region != lower_region) return false;
    }
  }
  return true;
}

}  // namespace map::rmg::ramp
