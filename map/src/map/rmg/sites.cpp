/*
 * Answers where something can stand on the generated map and records the buildings put there.
 * play_cells, centre and ring supply positions, the ground tests judge single cells, and site_fits
 * applies those tests to a whole footprint. place_building then marks the footprint occupied,
 * which makes the tests for free ground, town pavement and open water refuse those cells from then
 * on.
 */
#include "map/rmg/sites.h"

#include <string>

#include "map/rmg/grid.h"
#include "map/rmg/tiles.h"

namespace map::rmg::sites {
namespace {

constexpr std::uint32_t kBare = 0xFFFF;

// first..first + span; a missing set (-1) matches nothing.
bool in_set(std::uint32_t tile, std::int32_t first, std::int32_t span) {
  // The span is the last offset, not a count: a set at 100 with span 13 matches 100 to 113,
  // fourteen tiles.
  return first >= 0 && tile >= static_cast<std::uint32_t>(first) &&
         tile <= static_cast<std::uint32_t>(first) + static_cast<std::uint32_t>(span);
}
bool is(std::uint32_t tile, std::int32_t id) { return id >= 0 && tile == static_cast<std::uint32_t>(id); }
bool free_cell(const grid::GridCell& cell) { return cell.overlay == -1 && cell.occupied == 0 && cell.reserved == 0; }

}  // namespace

std::vector<Cell> play_cells(const fairness::FairCtx& ctx) {
  std::vector<Cell> cells;
  const std::int32_t mw = ctx.grid.map_width();
  // Walks the diagonals x + y, so the cells come ordered by that sum and then by x. With width 50
  // and sum 51, x - y must lie between -50 and 50, which leaves x from 1 to 50.
  for (std::int32_t sum = mw + 1; sum <= ctx.grid.diamond_limit(); ++sum)
    for (std::int32_t x = 0; x <= sum; ++x)
      if (x - (sum - x) > -mw && x - (sum - x) < mw && ctx.in_play(x, sum - x)) cells.emplace_back(x, sum - x);
  return cells;
}

std::pair<std::int64_t, std::int64_t> centre(std::span<const Cell> cells) {
  if (cells.empty()) return {0, 0};
  std::int64_t sx = 0;
  std::int64_t sy = 0;
  for (const auto& [x, y] : cells) sx += x, sy += y;
  const auto n = static_cast<std::int64_t>(cells.size());
  // Integer division drops the fraction, so (3, 4) and (4, 4) give (3, 4). The result need not be
  // one of the cells.
  return {sx / n, sy / n};
}

bool plain_ground(const tiles::TileIds& tiles, std::uint32_t tile) {
  return tile == 0 || tile == kBare || is(tile, tiles.rough) || is(tile, tiles.sand) || is(tile, tiles.green) ||
         in_set(tile, tiles.rough_lat, 15) || in_set(tile, tiles.sand_lat, 15) || in_set(tile, tiles.green_lat, 15);
}

bool crossable(const fairness::FairCtx& ctx, std::int32_t x, std::int32_t y) {
  const grid::GridCell* cell = ctx.grid.get(x, y);
  if (cell == nullptr || !ctx.in_play(x, y)) return false;
  const auto& t = ctx.tiles;
  // A ramp is enough whatever its tile. Overlays, occupied and reserved cells are not looked at,
  // so a crossable cell may still be unfit for building.
  return cell->ramp != 0 || plain_ground(t, cell->tile) || in_set(cell->tile, t.pave, 15) ||
         in_set(cell->tile, t.misc_pave, 13) || in_set(cell->tile, t.paved_roads, 14);
}

bool free_ground(const fairness::FairCtx& ctx, std::int32_t x, std::int32_t y) {
  const grid::GridCell* cell = ctx.grid.get(x, y);
  if (cell == nullptr || !ctx.in_play(x, y)) return false;
  // Start areas are excluded here, while town_pavement accepts nothing outside them, so no cell
  // passes both.
  return ctx.scratch.get(x, y).in_start_area == 0 && plain_ground(ctx.tiles, cell->tile) && cell->ramp == 0 &&
         free_cell(*cell);
}

bool open_water(const fairness::FairCtx& ctx, std::int32_t x, std::int32_t y) {
  const grid::GridCell* cell = ctx.grid.get(x, y);
  if (cell == nullptr || !ctx.in_play(x, y)) return false;
  return in_set(cell->tile, ctx.tiles.water_base, 13) && cell->occupied == 0 && cell->reserved == 0;
}

bool town_pavement(const fairness::FairCtx& ctx, std::int32_t x, std::int32_t y) {
  const grid::GridCell* cell = ctx.grid.get(x, y);
  if (cell == nullptr || !ctx.in_play(x, y)) return false;
  return ctx.scratch.get(x, y).in_start_area != 0 &&
         (is(cell->tile, ctx.tiles.pave) || in_set(cell->tile, ctx.tiles.misc_pave, 13)) && cell->ramp == 0 &&
         free_cell(*cell);
}

std::vector<Cell> ring(std::int32_t cx, std::int32_t cy, std::int32_t r) {
  if (r == 0) return {{cx, cy}};
  std::vector<Cell> cells;
  // The two rows include the corners and the columns below leave them out, so no cell appears
  // twice: radius 2 gives 10 + 6 = 16 cells.
  for (std::int32_t x = cx - r; x <= cx + r; ++x) {
    cells.emplace_back(x, cy - r);
    cells.emplace_back(x, cy + r);
  }
  for (std::int32_t y = cy - r + 1; y <= cy + r - 1; ++y) {
    cells.emplace_back(cx - r, y);
    cells.emplace_back(cx + r, y);
  }
  return cells;
}

bool site_fits(const fairness::FairCtx& ctx, std::int32_t x, std::int32_t y, Foot foot, std::int32_t margin,
               std::uint8_t mode) {
  const grid::GridCell* anchor = ctx.grid.get(x, y);
  if (anchor == nullptr) return false;
  const std::uint8_t level = anchor->level;
  for (const auto& [dx, dy] : foot) {
    // The margin surrounds each foot cell, not the outline, so margin 1 tests a 3 by 3 square per
    // foot cell, and neighbouring squares overlap. All of it must share the anchor's level.
    for (std::int32_t j = -margin; j <= margin; ++j) {
      for (std::int32_t i = -margin; i <= margin; ++i) {
        const std::int32_t cx = x + dx + i;
        const std::int32_t cy = y + dy + j;
        const grid::GridCell* cell = ctx.grid.get(cx, cy);
        if (cell == nullptr || cell->level != level) return false;
        // Mode 1 also accepts pavement in start areas; mode 2 also accepts bare cells there, as it
        // does not ask about the start area.
        const bool ok = free_ground(ctx, cx, cy) || (mode == 1 && town_pavement(ctx, cx, cy)) ||
                        (mode == 2 && ctx.in_play(cx, cy) && (cell->tile == 0 || cell->tile == kBare) &&
                         cell->ramp == 0 && free_cell(*cell));
        if (!ok) return false;
      }
    }
  }
  return true;
}

void place_building(grid::RmgGrid& grid, urban_records::ObjectOutput& out, std::string_view name, Foot foot,
                    std::int32_t x, std::int32_t y) {
  // Nothing is checked here: the caller has to test the site first, and foot cells outside the
  // grid are skipped.
  for (const auto& [dx, dy] : foot)
    if (grid::GridCell* cell = grid.get_mut(x + dx, y + dy)) cell->occupied = 1;
  rmg_construction_trace::RmgConstructionEntry event;
  event.name = std::string(name);
  event.cell = std::pair(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
  // Taken before the object is appended, so the index is the one the new object is about to get.
  // With base 10 and three objects it is 13.
  event.entity_index = out.placement_base + out.objects.size();
  event.ordinal = out.trace.entries.size();
  event.source = 2;
  out.trace.entries.push_back(std::move(event));
  out.objects.push_back({std::string(name), static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0,
                         entities::EntityCategory::Structure, 0});
}

}  // namespace map::rmg::sites
