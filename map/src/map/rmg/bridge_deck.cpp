/*
 * Lays a low bridge by random trial: draws a seed cell in the water region, has Finder walk
 * outwards from it along both axes until a three-wide strip admits paving, and keeps the shorter
 * crossing if it passes a length limit and a clearance test. Once a deck is accepted the overlays
 * are written first, then the road ends, then the huts; the order matters because huts avoid cells
 * that hold an overlay or a tile that is not bare. Seed draws and the coin tosses for the road
 * ends share one random stream, so the order of calls is part of the result.
 */
#include "map/rmg/bridge_deck.h"

#include <algorithm>
#include <optional>
#include <string>

#include "map/rmg/grid.h"
#include "map/rmg/ramp.h"
#include "map/rmg/rng.h"
#include "map/rmg/tiles.h"
#include "map/rmg/x87.h"

namespace map::rmg::bridge_deck {
namespace {

using util::native_x87::X87Chop53;
// Ground counts as bare under two tile values, this one and 0, so a test against one alone would
// miss cells.
constexpr std::uint32_t kBare = 0xFFFF;
constexpr std::int32_t kAttempts = 200;

bool bare(std::uint32_t tile) { return tile == 0 || tile == kBare; }
// A negative first means an empty group, and testing it before the cast keeps it from becoming a
// huge unsigned start. The range is half open: first 100 and count 4 accept 100 to 103.
bool in_group(std::uint32_t tile, std::int32_t first, std::int32_t count) {
  return first >= 0 && tile >= static_cast<std::uint32_t>(first) &&
         tile < static_cast<std::uint32_t>(first) + static_cast<std::uint32_t>(count);
}

bool corners_in_map(const grid::RmgGrid& grid, const area::Rect& r) {
  return grid.contains(r.x, r.y) && grid.contains(r.x + r.width - 1, r.y) && grid.contains(r.x, r.y + r.height - 1) &&
         grid.contains(r.x + r.width - 1, r.y + r.height - 1);
}

// The test has to hold on cells that also share the level of the top-left one, so a rectangle
// across a height step fails whatever the test says. The corner check comes first because the read
// of the top-left cell relies on it; cells in between still get their own null check.
template <class Test>
bool every_cell(const grid::RmgGrid& grid, const area::Rect& r, Test&& test) {
  if (!corners_in_map(grid, r)) return false;
  const std::uint8_t level = grid.get(r.x, r.y)->level;
  for (std::int32_t y = r.y; y < r.y + r.height; ++y) {
    for (std::int32_t x = r.x; x < r.x + r.width; ++x) {
      const grid::GridCell* cell = grid.get(x, y);
      if (cell == nullptr || cell->level != level || !test(*cell)) return false;
    }
  }
  return true;
}

// Both ends belong to the deck, so it covers len() + 1 cells along its axis: first 17 and last 22
// give a len of 5 and six rows. The position across the axis is not stored and has to come from
// the seed.
struct Deck {
  bool north_south = false;
  std::int32_t first = 0;  // yn or xw
  std::int32_t last = 0;   // ys or xe
  std::int32_t len() const { return last - first; }
};

class Finder {
 public:
  Finder(connector::CarveContext& c, std::int32_t a, std::int32_t b) : c_(c), a_(a), b_(b) {}

  // Walks north and then south from the seed row until a 3x1 strip admits paving, testing the
  // outer cells of the next row before each step. That test refuses negative and missing cells, so
  // it also ends a walk that meets no bank.
  std::optional<Deck> north_south(std::int32_t sx, std::int32_t sy) {
    const auto row_ok = [&](std::int32_t y) { return paving(sx - 1, y, 3, 1); };
    std::int32_t yn = sy;
    while (!row_ok(yn)) {
      if (!outer_cells_are_usable(c_, sx - 1, yn - 1, sx + 1, yn - 1)) return std::nullopt;
      --yn;
    }
    // The approach needs three more rows behind the end row: with yn = 17 this tests rows 14 to
    // 16.
    if (!paving(sx - 1, yn - 3, 3, 3)) return std::nullopt;
    std::int32_t ys = sy;
    while (!row_ok(ys)) {
      if (!outer_cells_are_usable(c_, sx - 1, ys + 1, sx + 1, ys + 1)) return std::nullopt;
      ++ys;
    }
    // One end row must lie in region a and the other in region b, in either order, so a crossing
    // that ends in some third region is refused.
    if (!paving(sx - 1, ys + 1, 3, 3) || !banks(sx - 1, yn, sx - 1, ys)) return std::nullopt;
    return Deck{true, yn, ys};
  }

  // The same search turned a quarter, with columns in place of rows. Banks are compared along row
  // sy - 1, and passing the east end first changes nothing because banks accepts both assignments.
  std::optional<Deck> west_east(std::int32_t sx, std::int32_t sy) {
    const auto column_ok = [&](std::int32_t x) { return paving(x, sy - 1, 1, 3); };
    std::int32_t xw = sx;
    while (!column_ok(xw)) {
      if (!outer_cells_are_usable(c_, xw - 1, sy - 1, xw - 1, sy + 1)) return std::nullopt;
      --xw;
    }
    if (!paving(xw - 3, sy - 1, 3, 3)) return std::nullopt;
    std::int32_t xe = sx;
    while (!column_ok(xe)) {
      if (!outer_cells_are_usable(c_, xe + 1, sy - 1, xe + 1, sy + 1)) return std::nullopt;
      ++xe;
    }
    if (!paving(xe + 1, sy - 1, 3, 3) || !banks(xe, sy - 1, xw, sy - 1)) return std::nullopt;
    return Deck{false, xw, xe};
  }

 private:
  bool paving(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) const {
    return area::area_admits_paving(c_.grid, c_.scratch, c_.tiles, {x, y, w, h}, false, false);
  }
  // Gives -1 outside the scratch square, which matches no bank as long as a and b are not
  // negative.
  std::int32_t region(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || static_cast<std::uint64_t>(x) >= c_.scratch.side() ||
        static_cast<std::uint64_t>(y) >= c_.scratch.side())
      return -1;
    return c_.scratch.get(x, y).region;
  }
  bool banks(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) const {
    const std::int32_t r1 = region(x1, y1);
    const std::int32_t r2 = region(x2, y2);
    return (r1 == a_ && r2 == b_) || (r1 == b_ && r2 == a_);
  }

  connector::CarveContext& c_;
  std::int32_t a_;
  std::int32_t b_;
};

// The coin is tossed last, so a draw is spent only when the flag is 0 and the whole area is
// placeable; tossing earlier would shift the draws that follow. A 1 swaps tile and position
// together, since the alternative can start elsewhere, as at the north end with yn - 4 in place of
// yn - 1.
void end(connector::CarveContext& c, const area::Rect& area, std::int32_t tile, std::int32_t x, std::int32_t y,
         std::int32_t alt_tile, std::int32_t alt_x, std::int32_t alt_y) {
  if (c.urban_flag == 0 && end_area_is_placeable(c.grid, c.tiles, area) && c.rng.uniform(0, 1) == 1) {
    tile = alt_tile;
    x = alt_x;
    y = alt_y;
  }
  ramp::stamp_iso_block(c.grid, c.scratch, c.tile_blocks, tile, x, y, -1, std::nullopt);
}

// The second rectangle is a fallback. A call places at most one hut, and an end with no free cell
// in either rectangle goes without one and is not reported.
void huts(grid::RmgGrid& grid, const area::Rect& first, const area::Rect& second, std::vector<emit::NamedCell>& placed,
          rmg_construction_trace::RmgConstructionTrace& trace) {
  if (!place_hut_in_rect(grid, first, placed, trace)) place_hut_in_rect(grid, second, placed, trace);
}

}  // namespace

bool deck_area_is_clear(const grid::RmgGrid& grid, const tiles::TileIds& tiles, const area::Rect& rect) {
  return every_cell(grid, rect, [&](const grid::GridCell& cell) {
    return cell.overlay == -1 &&
           (bare(cell.tile) || tiles.is_water_shore_or_waterfall(static_cast<std::int32_t>(cell.tile)));
  });
}

bool end_area_is_placeable(const grid::RmgGrid& grid, const tiles::TileIds& tiles, const area::Rect& rect) {
  return every_cell(grid, rect, [&](const grid::GridCell& cell) {
    // Road tiles refuse the area before the accepted groups are looked at. Overlays play no part
    // here, unlike in deck_area_is_clear.
    if (in_group(cell.tile, tiles.paved_roads, 15) || in_group(cell.tile, tiles.paved_road_ends, 4)) return false;
    return bare(cell.tile) || in_group(cell.tile, tiles.misc_pave, 14) || in_group(cell.tile, tiles.pave, 16);
  });
}

bool place_hut_in_rect(grid::RmgGrid& grid, const area::Rect& rect, std::vector<emit::NamedCell>& placed_buildings,
                       rmg_construction_trace::RmgConstructionTrace& trace) {
  if (rect.width < 0 || rect.height < 0) return false;
  // With inclusive bounds a width of 5 and a height of 2 scan 6 columns by 3 rows, and a zero size
  // still scans one line. The scan order, row by row, decides which of several free cells is used.
  for (std::int32_t y = rect.y; y <= rect.y + rect.height; ++y) {
    for (std::int32_t x = rect.x; x <= rect.x + rect.width; ++x) {
      grid::GridCell* cell = grid.get_mut(x, y);
      if (cell == nullptr || cell->overlay != -1 || !bare(cell->tile) || cell->occupied != 0) continue;
      // Keeps a later search off this cell; on a short deck the rectangles of the two ends
      // overlap.
      cell->occupied = 1;
      placed_buildings.push_back({std::string(kHut), static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
      rmg_construction_trace::RmgConstructionEntry event;
      event.name = std::string(kHut);
      event.cell = std::pair(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
      // Taken after the push, so it is the index of the hut just added, while the ordinal is read
      // before the event is appended and equals its own position in the trace.
      event.entity_index = placed_buildings.size() - 1;
      event.ordinal = trace.entries.size();
      event.source = 0;
      trace.entries.push_back(std::move(event));
      return true;
    }
  }
  return false;
}

bool outer_cells_are_usable(connector::CarveContext& context, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                            std::int32_t y2) {
  // Just the two given cells are examined; in a strip three wide the middle one is not.
  for (const auto& [x, y] : {std::pair{x1, y1}, std::pair{x2, y2}}) {
    if (x < 0 || y < 0 || !connector::in_playfield_at_level(context, x, y)) return false;
    const grid::GridCell* cell = context.grid.get(x, y);
    if (cell == nullptr ||
        context.tiles.cliffs.is_special_terrain_tile(static_cast<std::int32_t>(cell->tile), cell->sub_tile))
      return false;
  }
  return true;
}

// Scales a random word to the range and truncates it. A result above n - 1 is dropped and drawn
// again, so the number of words used can vary. n must be at least 1, because for 0 no result could
// pass the test and the loop would not end.
std::uint32_t draw_cell_index(rng::RmgRng& rng, std::int64_t n) {
  const auto fn = x87::load_f64(static_cast<double>(n));
  for (;;) {
    const auto t = X87Chop53::mul(X87Chop53::mul(x87::load_word(rng.next_word()), fn), x87::unit_scale());
    const auto r = static_cast<std::uint32_t>(X87Chop53::ftol_f64_low_masked(x87::store_f64(t)));
    if (static_cast<std::int64_t>(r) <= n - 1) return r;
  }
}

bool place_low_bridge_deck(connector::CarveContext& context, std::int32_t water, std::int32_t a, std::int32_t b,
                           std::vector<emit::NamedCell>& placed_buildings,
                           rmg_construction_trace::RmgConstructionTrace& trace) {
  const auto in_map = [](const grid::ScratchCell& cell) { return cell.x != 0 || cell.y != 0; };
  const auto& cells = context.scratch.cells;
  // The seed loop below draws until it hits a cell of this region, so it would never end for a
  // region without cells. An entry whose x and y are both 0 counts as unused.
  if (std::none_of(cells.begin(), cells.end(),
                   [&](const grid::ScratchCell& cell) { return in_map(cell) && cell.region == water; }))
    return false;
  const auto side = static_cast<std::int64_t>(context.scratch.side());
  Finder finder(context, a, b);
  std::optional<Deck> deck;
  std::int32_t sx = 0;
  std::int32_t sy = 0;
  // The loop ends as soon as a deck is set, so sx and sy still hold the seed of the accepted
  // crossing, which the writes below need for the position across the deck.
  for (std::int32_t t = 0; t < kAttempts && !deck; ++t) {
    for (;;) {
      const std::uint32_t k = draw_cell_index(context.rng, side * side);
      if (k >= cells.size()) continue;
      const grid::ScratchCell& cell = cells[k];
      if (in_map(cell) && cell.region == water) {
        sx = cell.x;
        sy = cell.y;
        break;
      }
    }
    const auto ns = finder.north_south(sx, sy);
    const auto we = finder.west_east(sx, sy);
    // The shorter crossing is picked, west-east on a tie. If the pick then fails, the other one is
    // not tried for this seed.
    const auto pick = we && (!ns || ns->len() >= we->len()) ? we : ns;
    // The limit loosens with the attempts: 0 to 24 take a len up to 7, while attempt 199 has a
    // limit of 199 / 25 + 8 = 15 and takes up to 14.
    if (!pick || pick->len() >= t / 25 + 8) continue;
    const area::Rect rect = pick->north_south ? area::Rect{sx - 1, pick->first, 3, pick->len() + 1}
                                              : area::Rect{pick->first, sy - 1, pick->len() + 1, 3};
    // With the urban flag set a len of 3 or more skips the clearance test; shorter decks still
    // have to pass it.
    if ((context.urban_flag != 0 && pick->len() >= 3) || deck_area_is_clear(context.grid, context.tiles, rect))
      deck = pick;
  }
  if (!deck) return false;

  const auto& tiles = context.tiles;
  if (deck->north_south) {
    const std::int32_t yn = deck->first;
    const std::int32_t ys = deck->last;
    for (std::int32_t y = yn; y <= ys; ++y) {
      // Between the two end rows the low two bits of y choose one of four overlays: y = 18 gives
      // 83 + 2 = 85. overlay_data holds the position across the width, 0 to 2.
      const std::int32_t overlay = y == yn ? 96 : y == ys ? 98 : 83 + (y & 3);
      for (std::int32_t i = 0; i < 3; ++i) {
        grid::GridCell& cell = context.grid.cell_native(sx - 1 + i, y);
        cell.overlay = overlay;
        cell.overlay_data = static_cast<std::uint8_t>(i);
      }
    }
    const std::int32_t s = sx - 1;
    // The area tested for the alternative reaches two cells past the deck on either side and
    // covers rows yn - 6 to yn - 1.
    end(context, {s - 2, yn - 6, 7, 6}, tiles.paved_road_ends + 1, s, yn - 1, tiles.paved_roads + 13, s, yn - 4);
    end(context, {s - 2, ys + 1, 7, 6}, tiles.paved_road_ends + 3, s, ys + 1, tiles.paved_roads + 12, s, ys + 1);
    huts(context.grid, {s - 1, yn, 5, 2}, {s - 2, yn - 1, 7, 3}, placed_buildings, trace);
    huts(context.grid, {s - 1, ys - 1, 5, 2}, {s - 2, ys - 1, 7, 3}, placed_buildings, trace);
  } else {
    const std::int32_t xw = deck->first;
    const std::int32_t xe = deck->last;
    for (std::int32_t x = xw; x <= xe; ++x) {
      const std::int32_t overlay = x == xw ? 94 : x == xe ? 92 : 74 + (x & 3);
      for (std::int32_t i = 0; i < 3; ++i) {
        grid::GridCell& cell = context.grid.cell_native(x, sy - 1 + i);
        cell.overlay = overlay;
        cell.overlay_data = static_cast<std::uint8_t>(i);
      }
    }
    // East comes before west, and either call may toss a coin, so swapping them can change the map
    // drawn from the same seed.
    end(context, {xe + 1, sy - 3, 6, 6}, tiles.paved_road_ends + 0, xe + 1, sy - 1, tiles.paved_roads + 10, xe + 1,
        sy - 1);
    end(context, {xw - 6, sy - 3, 6, 6}, tiles.paved_road_ends + 2, xw - 1, sy - 1, tiles.paved_roads + 9, xw - 4,
        sy - 1);
    huts(context.grid, {xw, sy - 2, 2, 5}, {xw - 1, sy - 3, 3, 7}, placed_buildings, trace);
    huts(context.grid, {xe - 1, sy - 2, 2, 5}, {xe - 1, sy - 3, 3, 7}, placed_buildings, trace);
  }
  return true;
}

}  // namespace map::rmg::bridge_deck
