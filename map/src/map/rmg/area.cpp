/*
 * Decides whether a rectangle may be paved by testing its four corners against the map's diamond
 * and then each tile against the admitted groups. It writes nothing and stops at the first
 * refusal.
 */
#include "map/rmg/area.h"

#include "map/rmg/grid.h"
#include "map/rmg/tiles.h"

namespace map::rmg::area {

namespace {

// The range is half open: first 100 and count 4 admit 100 to 103. Without the kNoSet test an
// absent set could match real tiles.
bool in_group(std::uint32_t tile, std::int32_t first, std::int32_t count) {
  return first != tiles::kNoSet && static_cast<std::int64_t>(tile) >= first &&
         static_cast<std::int64_t>(tile) < static_cast<std::int64_t>(first) + count;
}

}  // namespace

bool area_admits_paving(const grid::RmgGrid& grid, const grid::RmgScratch& scratch, const tiles::TileIds& tiles,
                        const Rect& rect, bool allow_roads, bool allow_road_ends) {
  const std::int64_t mw = scratch.map_width();
  const std::int64_t limit = scratch.diamond_limit();
  // Last column, inclusive: x 10 and width 3 give 12.
  const std::int64_t x2 = static_cast<std::int64_t>(rect.x) + rect.width - 1;
  const std::int64_t y2 = static_cast<std::int64_t>(rect.y) + rect.height - 1;
  for (const auto& [cx, cy] :
       {std::pair<std::int64_t, std::int64_t>{rect.x, rect.y}, {x2, rect.y}, {rect.x, y2}, {x2, y2}})
    if (!grid::in_diamond(cx, cy, mw, limit)) return false;
  // An empty rectangle passes only after the corner test, where width 0 puts x2 at x - 1.
  if (rect.width <= 0 || rect.height <= 0) return true;
  for (std::int64_t y = rect.y; y <= y2; ++y) {
    for (std::int64_t x = rect.x; x <= x2; ++x) {
      const grid::GridCell* cell = grid.get(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
      if (cell == nullptr) return false;
      const std::uint32_t t = cell->tile;
      if (in_group(t, tiles.paved_roads, 15)) {
        if (!allow_roads) return false;
      } else if (in_group(t, tiles.paved_road_ends, 4)) {
        if (!allow_road_ends) return false;
      } else if (!(t == 0 || t == grid::kNoTile || in_group(t, tiles.misc_pave, 14) || in_group(t, tiles.pave, 16))) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace map::rmg::area
