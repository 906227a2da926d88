// The streets of one town: along x first, at least ten rows apart, then
// along y with crossings, T-junctions, end pieces and median strips.

#include <algorithm>

#include "map/rmg/area.h"
#include "map/rmg/grid.h"
#include "map/rmg/rng.h"
#include "map/rmg/tiles.h"
#include "map/rmg/urban_areas.h"

namespace map::rmg::urban_areas {
namespace {

// Lays the streets of one town directly into the grid. lay_streets takes the box around the core
// and scans it for rows and then columns, with road_start and road_end fixing both ends of each
// street. Streets along x are stamped on the spot, while those along y go through lay_y_street,
// which calls road_ahead to recognise the x streets already in the grid and turns them into
// crossings or junctions. The x pass must therefore come first. Any direction other than 2 is
// treated as y.
constexpr std::int32_t kAlongX = 2;

Cell step(Cell c, std::int32_t dir, std::int32_t n) {
  return dir == kAlongX ? Cell{c.first + n, c.second} : Cell{c.first, c.second + n};
}

// A one-cell slice across the street, 9 cells wide: for an x street at row 20 it covers rows 17 to
// 25, the three street rows 20 to 22 and three more on either side.
area::Rect strip(Cell c, std::int32_t dir) {
  return dir == kAlongX ? area::Rect{c.first, c.second - 3, 1, 9} : area::Rect{c.first - 3, c.second, 9, 1};
}

bool admits(const UrbanContext& c, const area::Rect& rect, bool roads, bool ends) {
  return area::area_admits_paving(c.grid, c.scratch, c.tiles, rect, roads, ends);
}

bool in_map(const UrbanContext& c, std::int32_t x, std::int32_t y) {
  return grid::in_diamond(x, y, c.scratch.map_width(), c.scratch.diamond_limit());
}

std::uint32_t tile_at(UrbanContext& c, std::int32_t x, std::int32_t y) { return c.grid.cell_native(x, y).tile; }

// One street along y in column sx from row sy to row k.
void lay_y_street(UrbanContext& c, std::int32_t sx, std::int32_t sy, std::int32_t k) {
  const std::int32_t roads = c.tiles.paved_roads;
  const std::int32_t ends = c.tiles.paved_road_ends;
  const std::int32_t medians = c.tiles.medians;
  const std::int32_t cx = sx + 1;
  if (sy >= k) {
    stamp(c, ends, 3, sx, sy);
    return;
  }
  // on_road means a street piece has been started, median_open that a median strip runs on from
  // the last crossing, and pending that the next median piece is the first after that crossing.
  bool on_road = false;
  bool median_open = false;
  bool pending = false;
  std::int32_t y = sy;
  while (y < k) {
    if (!on_road) {
      if (k - y < 2) return;
      // An x street in the three rows just above becomes a junction from which this street starts;
      // otherwise it starts with an end piece if two rows are clear, or tries one row further on.
      if (road_ahead(c, sx, y - 3)) {
        stamp(c, roads, 5, sx, y - 3);
        stamp(c, roads, 1, sx, y);
      } else if (admits(c, {sx, y, 3, 2}, false, false)) {
        stamp(c, ends, 1, sx, y);
      } else {
        ++y;
        continue;
      }
      on_road = true;
      ++y;
      continue;
    }
    if (admits(c, {sx, y, 3, 1}, false, false)) {
      stamp(c, roads, 1, sx, y);
      if (median_open) {
        stamp(c, medians, pending ? 5 : 4, cx, y);
        pending = false;
      }
      ++y;
      continue;
    }
    // The row ahead is not clear, so the strip is closed on the last row laid before deciding
    // between a crossing and a dead end.
    if (median_open) stamp(c, medians, 3, cx, y - 1);
    if (road_ahead(c, sx, y)) {
      // A crossing takes three rows. With fewer than 4 left the street ends there as a junction;
      // with 4 or more, y + 3 stays below k and the loop cannot overshoot the end.
      const std::int32_t d = k - y;
      if (d < 4) {
        stamp(c, roads, 7, sx, y);
        return;
      }
      const bool room = admits(c, {sx, y + 3, 3, 2}, false, false);
      // With y at 20, an end at row 25 gives a crossing without a median after it, and an end at
      // row 26 allows one if the two rows beyond the crossing are clear.
      median_open = d > 5 && room;
      stamp(c, roads, 3, sx, y);
      if (admits(c, {sx - 1, y, 1, 3}, true, false)) stamp(c, medians, 12, sx - 1, y);
      if (admits(c, {sx + 3, y, 1, 3}, true, false)) stamp(c, medians, 12, sx + 3, y);
      pending = pending || median_open;
      y += 3;
      continue;
    }
    // A dead end: the median above it turns back into plain road.
    stamp(c, ends, 3, sx, y - 1);
    // Starts at y - 2 because the end piece has just taken y - 1, and climbs the middle column
    // until a cell is not a median. Sub-tile 1 is the middle cell of the three-wide plain piece.
    for (std::int32_t my = y - 2;; --my) {
      grid::GridCell* cell = c.grid.get_mut(cx, my);
      if (cell == nullptr || !in_set(cell->tile, medians, 14)) break;
      cell->tile = static_cast<std::uint32_t>(roads + 1);
      cell->sub_tile = 1;
    }
    median_open = false;
    // The scan goes on below the dead end and may start another piece of street in the same
    // column.
    on_road = false;
    ++y;
  }
  if (median_open) stamp(c, medians, 3, cx, k - 1);
  stamp(c, ends, 3, sx, k);
}

}  // namespace

Cell road_start(UrbanContext& c, std::int32_t x0, std::int32_t y0, const Box& box, std::int32_t dir) {
  const std::int32_t xe = box.x + box.w;
  const std::int32_t ye = box.y + box.h;
  if (x0 >= xe) return {0, 0};
  Cell at{x0, y0};
  while (true) {
    if (at.second >= ye) return {0, 0};
    // Only the base pavement tile itself counts here, not the whole pavement set.
    if (tile_at(c, at.first, at.second) == static_cast<std::uint32_t>(c.tiles.pave)) break;
    at = step(at, dir, 1);
    if (at.first >= xe) return {0, 0};
  }
  if (dir == kAlongX) {
    while (!admits(c, strip(at, dir), false, false))
      if (++at.first == xe) return {0, 0};
  } else {
    // Along y the test runs with both flags set, unlike along x.
    while (!admits(c, strip(at, dir), true, true))
      if (++at.second >= ye || at.first >= xe) return {0, 0};
  }
  // The distance walked from the starting point limits the random step back: from x 10 to x 16 it
  // is 6, so 0 to 6 cells. Without any distance no draw is made.
  const std::int32_t w = std::max(at.first - x0, at.second - y0);
  if (w <= 0) return at;
  const std::int32_t n = c.rng.uniform(0, w);
  for (std::int32_t k = 0; k < n; ++k) {
    const Cell back = step(at, dir, -1);
    // The step back ends early at the first slice that is not clear.
    if (!admits(c, strip(back, dir), false, false)) return at;
    at = back;
  }
  return at;
}

Cell road_end(UrbanContext& c, std::int32_t x0, std::int32_t y0, const Box& box, std::int32_t dir) {
  const std::int32_t xe = box.x + box.w + 1;
  const std::int32_t ye = box.y + box.h + 1;
  Cell at{x0, y0};
  if (at.first < xe) {
    if (dir == kAlongX) {
      if (at.second < ye)
        while (admits(c, strip(at, dir), false, false))
          if (++at.first == xe) break;
    } else {
      while (at.second < ye && admits(c, strip(at, dir), true, true)) ++at.second;
    }
  }
  // The scan stops one past the last accepted cell, so the end is one step back.
  const Cell back = step(at, dir, -1);
  if (std::max(back.second - y0, back.first - x0) < 7) return back;
  const std::int32_t r = c.rng.uniform(0, 3);
  if (r <= 0) return back;
  // This is r cells before back: with the scan stopped at x 30, back is 29 and r = 3 gives 26.
  // Streets shorter than the limit above return without a draw.
  return step(at, dir, -(r + 1));
}

bool road_ahead(const UrbanContext& c, std::int32_t x, std::int32_t y) {
  if (!in_map(c, x, y) || !in_map(c, x + 2, y) || !in_map(c, x, y + 3) || !in_map(c, x + 2, y + 3)) return false;
  const auto tile = [&](std::int32_t cx, std::int32_t cy) {
    const grid::GridCell* cell = c.grid.get(cx, cy);
    return cell != nullptr ? cell->tile : c.grid.dummy().tile;
  };
  const std::int32_t roads = c.tiles.paved_roads;
  // Three rows of plain road or median followed by a row of pavement or bare ground match only
  // when y is exactly the street's first row. Existing crossings use other road tiles and do not
  // match.
  for (std::int32_t yy = y; yy < y + 3; ++yy)
    for (std::int32_t xx = x; xx < x + 3; ++xx) {
      const std::uint32_t t = tile(xx, yy);
      if (!in_set(t, roads, 2) && !in_set(t, c.tiles.medians, 14)) return false;
    }
  for (std::int32_t xx = x; xx < x + 3; ++xx) {
    const std::uint32_t t = tile(xx, y + 3);
    if (!(t == 0 || t == grid::kNoTile || in_set(t, c.tiles.pave, 16) || in_set(t, c.tiles.misc_pave, 14)))
      return false;
  }
  return true;
}

void lay_streets(UrbanContext& c, std::span<const Cell> core) {
  const Box box = box_of(core);
  const std::int32_t roads = c.tiles.paved_roads;
  const std::int32_t ends = c.tiles.paved_road_ends;
  if (box.h > 5) {
    std::int32_t y = box.y + 2;
    std::int32_t counter = box.h - 2;
    do {
      const Cell s = road_start(c, box.x, y, box, kAlongX);
      const Cell e = road_end(c, s.first, s.second, box, kAlongX);
      // An end less than six columns from the box's left edge is rejected and the scan moves two
      // rows on. The continue still tests the counter, so the loop ends.
      if (e == Cell{0, 0} || (y == 0 && box.x == 0) || e.first - box.x < 6) {
        y += 2;
        counter -= 2;
        continue;
      }
      stamp(c, ends, 2, s.first, s.second);
      for (std::int32_t x = s.first + 1; x < e.first; ++x) stamp(c, roads, 0, x, s.second);
      stamp(c, ends, 0, e.first, e.second);
      // In a box 20 high the counter starts at 18; a street at the first row leaves 8, so the next
      // try is ten rows down.
      y += 10;
      counter -= 10;
    } while (counter > 3);
  }
  if (box.w > 8 && box.h - 5 > 3) {
    std::int32_t x = box.x + 5;
    std::int32_t counter = box.h - 5;
    do {
      const Cell s = road_start(c, x, box.y, box, 4);
      const Cell e = road_end(c, s.first, s.second, box, 4);
      if (e == Cell{0, 0} || (x == 0 && box.y == 0) || e.second - box.y < 6) {
        x += 2;
        counter -= 2;
        continue;
      }
      // Passes only the column and both end rows; crossings are found from the tiles in the grid.
      lay_y_street(c, s.first, s.second, e.second);
      x += 10;
      counter -= 10;
    } while (counter > 3);
  }
}

}  // namespace map::rmg::urban_areas
