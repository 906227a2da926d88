/*
 * Builds a river's step down to lower ground in one of four directions. layout turns the mouth's
 * two end cells and the direction into a table of positions, and build works through that table
 * without caring about the direction. The order in build carries the result: the river is finished
 * and raised before the lower stretch is laid, and the pieces of the step come last. The owner
 * number in the scratch regions is what ties the river's cells together.
 */
#include "map/rmg/waterfall.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "map/rmg/grid.h"
#include "map/rmg/meander.h"
#include "map/rmg/rng.h"
#include "map/rmg/shore.h"
#include "map/rmg/tiles.h"
#include "map/rmg/water_context.h"
#include "map/rmg/x87.h"
#include "map/theater_general.h"
#include "util/panic.h"

namespace map::rmg::waterfall {
namespace {

using util::native_x87::X87Chop53;
using x87::X87Value;
using Cell = std::pair<std::int32_t, std::int32_t>;

constexpr std::uint64_t kSixBits = 0x3E18000000180000ull;   // 6 / (2^32 - 1)
constexpr std::uint64_t kFourBits = 0x3E10000000100000ull;  // 4 / (2^32 - 1)

// Gives 0..max, drawing again should the scaled word reach max + 1 at the top of its range.
std::int32_t scaled_draw(rng::RmgRng& rng, std::uint64_t scale_bits, std::int32_t max) {
  const X87Value scale = *X87Chop53::load_f64(scale_bits);
  for (;;) {
    const std::int32_t t =
        X87Chop53::ftol_f64_low_masked(x87::store_f64(X87Chop53::mul(x87::load_word(rng.next_word()), scale)));
    if (t <= max) return t;
  }
}

// The diamond test alone does not bound the coordinates by the scratch's square side, so both are
// checked before a cell is looked up.
bool in_scratch(const grid::RmgScratch& scratch, std::int32_t x, std::int32_t y) {
  const auto side = static_cast<std::int64_t>(scratch.side());
  return grid::in_diamond(x, y, scratch.map_width(), scratch.diamond_limit()) && x >= 0 && y >= 0 && x < side &&
         y < side;
}

// Callers touch the grid and the scratch at the same position, so a cell has to exist in both.
bool in_map(const water_context::WaterContext& ctx, std::int32_t x, std::int32_t y) {
  return ctx.grid.contains(x, y) && in_scratch(ctx.scratch, x, y);
}

bool is_clear(std::uint32_t tile) { return tile == 0 || tile == 0xFFFF; }

// Every position of one step direction.
struct Layout {
  // Ground that must be free: the 12 cells ahead of the mouth, with two more on either side of its
  // width.
  std::int32_t check_x0, check_x1, check_y0, check_y1;  // inclusive
  Rect near_stretch;
  meander::CellBox arm_box;
  Cell arm_start;
  Rect far_stretch;
  // When empty, the step gets its water and levels but no pieces.
  std::optional<std::uint16_t> set;
  Cell reference, end_a, end_b;
  std::vector<Cell> clear_cells;
  // Filled for north and west only; these cells drop 4 levels after the end pieces are placed.
  std::vector<Cell> lowered;
  Cell collar_a, collar_b;
  // Listed starting beside end_a, which decides where the single piece of an odd width goes.
  std::vector<Cell> span;  // from its start end
};

// The order of the mouth's ends depends on the direction: north needs x1 <= x2, east y1 <= y2,
// south x2 <= x1 and west y2 <= y1, or the widths come out wrong. For north with the mouth from
// (10, 40) to (13, 40), the check covers x 8..15 and y 28..39, the near water y 36..39, the far
// water y 28..35, and the span runs along y 35.
Layout layout(const water_context::WaterContext& ctx, const WaterfallRequest& r, std::int32_t t) {
  const auto& cliffs = ctx.tiles.cliffs;
  const std::int32_t x1 = r.x1, y1 = r.y1, x2 = r.x2, y2 = r.y2;
  Layout l{};
  switch (r.kind) {
    case 0:
      l = {x1 - 2,
           x2 + 2,
           y1 - 12,
           y1 - 1,
           {x1, y1 - 4, x2 - x1 + 1, 4},
           {0, y1 - 4, t, t - (y1 - 4)},
           {x1, y1 - 4},
           {x1, y1 - 12, x2 - x1 + 1, 8},
           cliffs.waterfall_north,
           {x1 - 2, y1 - 8},
           {x1 - 2, y1 - 6},
           {x2 + 1, y1 - 6},
           {{x1 - 1, y1 - 6}, {x2 + 1, y1 - 6}},
           {},
           {x1 - 3, y1 - 5},
           {x2 + 3, y1 - 5},
           {}};
      for (std::int32_t x = x1 - 1; x <= x2 + 1; ++x) l.lowered.emplace_back(x, y1 - 6);
      for (std::int32_t x = x1; x <= x2; ++x) l.span.emplace_back(x, y1 - 5);
      break;
    case 2:
      l = {x1 + 1,
           x1 + 12,
           y1 - 2,
           y2 + 2,
           {x1 + 1, y1, 4, y2 - y1 + 1},
           {0, 0, x1 + 4, t},
           {x1 + 5, y1},
           {x1 + 5, y1, 8, y2 - y1 + 1},
           cliffs.waterfall_east,
           {x1 + 7, y2 + 1},
           {x1 + 5, y2 + 1},
           {x1 + 5, y1 - 2},
           {},
           {},
           {x1 + 5, y2 + 3},
           {x1 + 5, y1 - 3},
           {}};
      for (std::int32_t y = y2; y >= y1; --y) l.span.emplace_back(x1 + 5, y);
      break;
    case 4:
      l = {x2 - 2,
           x1 + 2,
           y2 + 1,
           y2 + 12,
           {x2, y2 + 1, x1 - x2 + 1, 4},
           {0, 0, t, y2 + 4},
           {x2, y2 + 1},
           {x2, y2 + 5, x1 - x2 + 1, 8},
           cliffs.waterfall_south,
           {x2 - 2, y2 + 7},
           {x2 - 2, y2 + 5},
           {x1 + 1, y2 + 5},
           {},
           {},
           {x2 - 3, y2 + 5},
           {x1 + 3, y2 + 5},
           {}};
      for (std::int32_t x = x2; x <= x1; ++x) l.span.emplace_back(x, y2 + 5);
      break;
    case 6:
      l = {x2 - 12,
           x2 - 1,
           y2 - 2,
           y1 + 2,
           {x2 - 4, y2, 4, y1 - y2 + 1},
           {x2 - 4, 0, t - (x2 - 4), t},
           {x2 - 4, y2},
           {x2 - 12, y2, 8, y1 - y2 + 1},
           cliffs.waterfall_west,
           {x2 - 8, y1 + 1},
           {x2 - 6, y1 + 1},
           {x2 - 6, y2 - 2},
           {{x2 - 6, y1}, {x2 - 6, y1 + 11}},
           {},
           {x2 - 5, y1 + 3},
           {x2 - 5, y2 - 3},
           {}};
      for (std::int32_t y = y2 - 1; y <= y1 + 1; ++y) l.lowered.emplace_back(x2 - 6, y);
      for (std::int32_t y = y1; y >= y2; --y) l.span.emplace_back(x2 - 5, y);
      break;
    default:
      util::invariant_failed("a waterfall step faces north, east, south or west");
  }
  return l;
}

}  // namespace

void fill_water(water_context::WaterContext& ctx, const Rect& rect, std::int32_t owner) {
  for (std::int32_t y = rect.y; y < rect.y + rect.height; ++y) {
    for (std::int32_t x = rect.x; x < rect.x + rect.width; ++x) {
      // Cells off the map are skipped before drawing, so they use up no random words.
      if (!in_map(ctx, x, y)) continue;
      const std::int32_t t = scaled_draw(ctx.rng, kSixBits, 5);
      const std::int32_t s = scaled_draw(ctx.rng, kFourBits, 3);
      grid::GridCell* cell = ctx.grid.get_mut(x, y);
      cell->tile = static_cast<std::uint32_t>(ctx.tiles.water_base + t);
      cell->sub_tile = static_cast<std::uint8_t>(s);
      ctx.scratch.get(x, y).region = owner;
    }
  }
}

bool build(water_context::WaterContext& ctx, const WaterfallRequest& request) {
  // The far limit for the boxes, at least 512 even on a smaller grid.
  const std::int32_t t = std::max<std::int32_t>(static_cast<std::int32_t>(ctx.grid.side()), 512);
  const Layout l = layout(ctx, request, t);
  for (std::int32_t y = l.check_y0; y <= l.check_y1; ++y)
    for (std::int32_t x = l.check_x0; x <= l.check_x1; ++x)
      if (in_map(ctx, x, y) && (ctx.scratch.get(x, y).region != 0 || !is_clear(ctx.grid.get(x, y)->tile))) return false;
  fill_water(ctx, l.near_stretch, request.owner);
  const meander::MeanderArm arm{request.owner, 0.003f, l.arm_box, l.arm_start, request.arm_hint, false};
  if (!meander::grow_meander_arm(ctx, arm)) return false;
  const shore::ShoreContext shores{ctx.grid, ctx.scratch, ctx.tiles, ctx.tile_blocks, ctx.rng};
  if (!shore::run(shores, request.owner, false)) return false;
  // The river's widening runs over the whole map (the box of a lake's bank).
  if (!meander::dilate_chained(ctx, request.owner, 2, false, 0, meander::CellBox{0, 0, t, t})) return false;
  // Lifts all the river owns so far by one step of 4 levels. A second waterfall of the same owner
  // lifts the first stretch again, leaving it 8 up.
  water_context::for_each_cell(ctx.map_width, ctx.map_height, [&](std::int32_t x, std::int32_t y) {
    if (in_map(ctx, x, y) && ctx.scratch.get(x, y).region == request.owner)
      ctx.grid.get_mut(x, y)->level = static_cast<std::uint8_t>(ctx.grid.get(x, y)->level + 4);
  });
  // Has to follow the raising: this water carries the same owner and would otherwise be lifted
  // too, leaving no drop.
  fill_water(ctx, l.far_stretch, request.owner);
  if (!l.set) return true;
  const std::int32_t w = *l.set;
  // Read after the raising and then used for every piece, so the whole step shares one level.
  const std::uint8_t level = ctx.grid.cell_native(l.reference.first, l.reference.second).level;
  const auto place = [&](Cell at, std::int32_t tile) {
    shore::place_block(ctx.grid, ctx.scratch, ctx.tiles, ctx.tile_blocks,
                       shore::PlaceRequest{at.first, at.second, 0, 65536, tile, request.owner, level, false});
  };
  place(l.end_a, w);
  place(l.end_b, w + 3);
  // Comes after the end pieces, since placing them later could cover these cells again.
  for (const auto& [x, y] : l.clear_cells) ctx.grid.cell_native(x, y).tile = 0xFFFF;
  for (const auto& [x, y] : l.lowered) {
    grid::GridCell& cell = ctx.grid.cell_native(x, y);
    cell.level = static_cast<std::uint8_t>(cell.level - 4);
  }
  for (const auto& [x, y] : {l.collar_a, l.collar_b}) {
    if (!in_map(ctx, x, y)) continue;
    grid::GridCell* cell = ctx.grid.get_mut(x, y);
    cell->tile = 0xFFFF;
    cell->level = static_cast<std::uint8_t>(cell->level + 4);
    cell->sub_tile = 0;
    ctx.scratch.get(x, y).region = request.owner;
  }
  std::size_t i = 0;
  const std::size_t n = l.span.size();
  // The remaining pieces cover two cells each, so an odd width starts with one single piece. A
  // span of 5 gets w + 1 on the first cell and w + 2 on the two pairs after it.
  if (n % 2 == 1) {
    place(l.span[0], w + 1);
    i = 1;
  }
  // A pair is placed by its lower position. East and west list y downward, so there the second
  // cell of the pair is the one used.
  for (; i + 1 < n; i += 2) place(std::min(l.span[i], l.span[i + 1]), w + 2);
  return true;
}

}  // namespace map::rmg::waterfall
