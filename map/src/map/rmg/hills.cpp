/*
 * Shapes open ground in stages that hand data on through the scratch and the corner grid. First
 * the clear cells beside water and special tiles are marked, then a random walk writes a level
 * offset per cell, then the corner grid is nudged toward those offsets, and last its result is
 * copied back and small ramp rings are flattened. The in_start_area mark ties the stages together:
 * it tames the walk and later makes the cell uneditable. The order of cells and of random draws
 * decides the map, so changing either changes the terrain for a given seed.
 */
#include "map/rmg/hills.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "map/rmg/grid.h"
#include "map/rmg/rng.h"
#include "map/rmg/tiles.h"
#include "map/rmg/x87.h"
#include "util/panic.h"

namespace map::rmg::hills {

namespace {

using util::native_x87::X87Chop53;
using util::native_x87::X87Value;

// Clockwise from north. The order matters because water_seed stops at the first clear neighbour.
constexpr std::array<std::pair<std::int32_t, std::int32_t>, 8> kNeighbours = {
    {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};

X87Value value(double d) { return x87::load_f64(d); }
X87Value value(std::int32_t i) { return X87Chop53::load_i32(i); }
std::int32_t ftol(const X87Value& v) { return X87Chop53::ftol_f64_low_masked(x87::store_f64(v)); }
bool below(const X87Value& a, const X87Value& b) { return X87Chop53::compare(a, b) == std::strong_ordering::less; }
X87Value add(const X87Value& a, const X87Value& b) { return X87Chop53::add(a, b); }
X87Value sub(const X87Value& a, const X87Value& b) { return X87Chop53::sub(a, b); }
X87Value mul(const X87Value& a, const X87Value& b) { return X87Chop53::mul(a, b); }

template <class Visit>
void walk_map(const grid::RmgGrid& grid, Visit&& visit) {
  const std::int32_t mw = grid.map_width();
  const std::int32_t limit = grid.diamond_limit();
  // Visits cells by rising x + y, then rising x, the order in which the grid stores them. The
  // start of x is a lower bound that contains() trims: for mw = 10 and s = 13 it is 1, where y - x
  // = 11 is outside, so the first visit is x = 2.
  for (std::int32_t s = mw + 1; s <= limit; ++s)
    for (std::int32_t x = std::max(0, (s - mw) / 2); x <= s; ++x)
      if (grid.contains(x, s - x)) visit(x, s - x);
}

struct Window {
  X87Value spread;
  X87Value centre;
};

Window window(const X87Value& a, const X87Value& b, const X87Value& c, const X87Value& d) {
  // Keeps the given spread and centre while centre plus or minus one spread still reaches the
  // range c to d. Otherwise it uses the middle of the range, so that draw does not wait for rare
  // values: spread 0.5, centre 0 and range 1 to 3 become spread 1, centre 2.
  if (!below(d, sub(b, a)) && !below(add(b, a), c)) return {a, b};
  const X87Value half = mul(sub(d, c), value(0.5));
  return {half, add(half, c)};
}

X87Value draw(rng::RmgRng& rng, x87::Gaussian& gaussian, const Window& w, const X87Value& low, const X87Value& high) {
  // Redraws until the value lies in low to high, both ends included, so the number of random
  // values used varies. It would not return if low were above high.
  for (;;) {
    const X87Value v = add(mul(value(gaussian.next(rng)), w.spread), w.centre);
    if (!below(v, low) && !below(high, v)) return v;
  }
}

}  // namespace

std::optional<corner_heights::CornerCell> RmgCornerCells::cell(std::int32_t x, std::int32_t y) {
  const grid::GridCell* c = grid_.get(x, y);
  if (c == nullptr) return std::nullopt;
  return corner_heights::CornerCell{c->level, corner_heights::generator_slope_row(c->ramp)};
}

bool RmgCornerCells::editable(std::int32_t x, std::int32_t y) {
  if (!grid::in_diamond(x, y, scratch_.map_width(), scratch_.diamond_limit())) return false;
  const grid::GridCell* c = grid_.get(x, y);
  // Overlays, occupied cells and marked cells are fixed. The scratch lookup has no diamond test of
  // its own, so the checks before it must stay first.
  if (c == nullptr || c->overlay != -1 || c->occupied != 0 || scratch_.get(x, y).in_start_area != 0) return false;
  return c->tile == grid::kNoTile || is_morphable_(static_cast<std::int32_t>(c->tile));
}

void water_seed(grid::RmgGrid& grid, grid::RmgScratch& scratch, const tiles::TileIds& tiles) {
  walk_map(grid, [&](std::int32_t x, std::int32_t y) {
    const grid::GridCell& cell = *grid.get(x, y);
    const auto tile = static_cast<std::int32_t>(cell.tile);
    const bool shore =
        tile >= tiles.shore && static_cast<std::int64_t>(tile) < static_cast<std::int64_t>(tiles.shore) + 42;
    // Shore tiles are the 42 ids from tiles.shore on; the sum is taken in 64 bits so that it
    // cannot overflow.
    if (!shore && !tiles.cliffs.is_special_terrain_tile(tile, cell.sub_tile)) return;
    for (const auto& [dx, dy] : kNeighbours) {
      const grid::GridCell* n = grid.get(x + dx, y + dy);
      if (n == nullptr || !(n->tile == 0 || n->tile == grid::kNoTile)) continue;
      grid::ScratchCell& s = scratch.get(x + dx, y + dy);
      s.in_start_area = 1;
      // This seed enters the cell's own sum in walk and lifts the ground a little beside a shore.
      if (shore) s.hill_height = 0.5;
      break;
    }
  });
}

void walk(grid::RmgScratch& scratch, rng::RmgRng& rng, x87::Gaussian& gaussian, std::int32_t ruggedness) {
  const X87Value r = value(ruggedness);
  const X87Value tilt = add(mul(r, value(0.0001)), value(0.1));
  const X87Value k2 = mul(r, value(0.0025));
  const X87Value k3 = mul(r, value(0.005));
  // Ruggedness 10 stops here too: 10 x 0.0025, chopped to 53 bits, falls just short of 0.025. No
  // random value is drawn in that case.
  if (below(k2, value(0.025))) return;
  const auto side = static_cast<std::int32_t>(scratch.side());
  const auto in_map = [&](std::int32_t x, std::int32_t y) {
    return grid::in_diamond(x, y, scratch.map_width(), scratch.diamond_limit());
  };
  const auto height = [&](std::int32_t x, std::int32_t y) { return value(scratch.get(x, y).hill_height); };
  const X87Value zero = X87Value::zero();
  // Row order is required: each cell builds on its west, north and north-west neighbours, which
  // must already hold their unrounded results.
  for (std::int32_t y = 0; y < side; ++y) {
    for (std::int32_t x = 0; x < side; ++x) {
      grid::ScratchCell& c = scratch.get(x, y);
      if (c.x == 0 && c.y == 0) continue;
      const X87Value a = in_map(x - 1, y - 1) ? height(x - 1, y - 1) : zero;
      X87Value sum = value(c.hill_height);
      X87Value slope;
      X87Value grad;
      if (in_map(x - 1, y)) {
        sum = add(sum, height(x - 1, y));
        slope = value(scratch.get(x - 1, y).hill_slope);
        grad = sub(height(x - 1, y), a);
      } else {
        grad = zero;
        slope = k2;
      }
      if (in_map(x, y - 1)) {
        sum = add(sum, height(x, y - 1));
        slope = add(slope, value(scratch.get(x, y - 1).hill_slope));
        // The gradient adds the west and north heights, each less the north-west one. Only its
        // sign is used below, to lean the next step the way the ground is already going.
        grad = add(sub(height(x, y - 1), a), grad);
      } else {
        slope = add(slope, k2);
      }
      // The cell's own seed plus the west and north heights, halved; a neighbour off the map adds
      // 0 to the height and k2 to the slope.
      sum = mul(sum, value(0.5));
      slope = mul(slope, value(0.5));
      X87Value dir = zero;
      if (below(zero, grad)) dir = tilt;
      if (below(grad, zero)) dir = X87Chop53::neg(tilt);
      if (c.in_start_area != 0) {
        if (!below(zero, sum)) sum = zero;
        // Marked cells do not start below level ground and begin with a very small slope, so they
        // tend to stay flat.
        slope = value(0.0025);
      }
      const X87Value low = X87Chop53::neg(slope);
      // These bounds hold the new slope between 0 and k3. At ruggedness 20, k3 is 0.1, so a slope
      // of 0.05 may change by -0.05 to 0.05.
      const X87Value high = sub(k3, slope);
      slope = add(slope, draw(rng, gaussian, window(value(0.025), zero, low, high), low, high));
      // The same method holds the height between -2 and 2, with the lean clamped into the allowed
      // range before it serves as centre.
      const X87Value lo = sub(value(-2.0), sum);
      const X87Value hi = sub(value(2.0), sum);
      const X87Value e = below(dir, lo) ? lo : below(hi, dir) ? hi : dir;
      sum = add(sum, draw(rng, gaussian, window(slope, e, lo, hi), lo, hi));
      c.hill_height = x87::store_f64(sum);
      c.hill_slope = x87::store_f64(slope);
    }
  }
  // Rounding halves away from zero waits until the walk is done, since neighbours need the
  // fractions: 0.5 becomes 1 and -1.4 becomes -1. The offsets end as whole numbers from -2 to 2.
  for (grid::ScratchCell& c : scratch.cells) {
    const X87Value h = value(c.hill_height);
    if (below(zero, h)) c.hill_height = ftol(add(h, value(0.5)));
    if (below(h, zero)) c.hill_height = ftol(sub(h, value(0.5)));
  }
}

void quad_cleanup(grid::RmgGrid& grid) {
  walk_map(grid, [&](std::int32_t x, std::int32_t y) {
    const std::uint8_t ramp = grid.get(x, y)->ramp;
    if (ramp != 5 && ramp != 11) return;
    const bool raised = ramp == 11;
    const std::array<std::uint8_t, 3> ring =
        raised ? std::array<std::uint8_t, 3>{12, 9, 10} : std::array<std::uint8_t, 3>{6, 7, 8};
    // The visited cell is the north-west one of its ring, so each ring is matched from one corner.
    // Once flattened, its ramps are 0 and cannot match again.
    grid::GridCell* e = grid.get_mut(x + 1, y);
    grid::GridCell* se = grid.get_mut(x + 1, y + 1);
    grid::GridCell* s = grid.get_mut(x, y + 1);
    if (e == nullptr || se == nullptr || s == nullptr) return;
    if (e->ramp != ring[0] || se->ramp != ring[1] || s->ramp != ring[2]) return;
    for (grid::GridCell* c : {grid.get_mut(x, y), e, se, s}) {
      c->tile = grid::kNoTile;
      c->sub_tile = 0;
      c->ramp = 0;
      if (raised) ++c->level;
    }
  });
}

void run(HillsContext& context, const HillsInputs& inputs, const IsMorphable& is_morphable) {
  grid::RmgGrid& grid = context.grid;
  grid::RmgScratch& scratch = context.scratch;
  water_seed(grid, scratch, context.tiles);
  walk(scratch, context.rng, context.gaussian, inputs.ruggedness);

  RmgCornerCells cells(grid, scratch, is_morphable);
  auto corners = corner_heights::CornerGrid::build(cells, 1, 1, inputs.map_width + inputs.map_height, 0, 180);
  const auto side = static_cast<std::int32_t>(scratch.side());
  for (std::int32_t y = 0; y < side; ++y) {
    for (std::int32_t x = 0; x < side; ++x) {
      const grid::ScratchCell& c = scratch.get(x, y);
      if ((c.x == 0 && c.y == 0) || !grid.contains(x, y)) continue;
      // Small integers and halves: native arithmetic is exact here.
      const double wanted = (c.hill_height + grid.get(x, y)->level) - corners.current_level(cells, x, y);
      // Truncation drops a part level. An offset of 2 on level 4 with a current level of 5 leaves
      // 1, so one step up; a lone 0.5 seed, left when walk returns early, leaves no step if the
      // current level is the cell's own.
      const std::int32_t d = X87Chop53::ftol_f64_low_masked(wanted);
      const std::int32_t sign = d < 0 ? -1 : 1;
      for (std::int32_t i = 0; i < std::abs(d); ++i) {
        // The mask is picked anew for each single-level step, as the step before may have moved
        // the corners.
        const std::uint8_t mask = corners.pick_mask(x, y, sign);
        corners.adjust(sign, x, y, mask, false);
      }
    }
  }
  std::vector<std::pair<std::int32_t, std::int32_t>> order;
  walk_map(grid, [&](std::int32_t x, std::int32_t y) { order.emplace_back(x, y); });
  const auto finals = corners.finalize(cells, order, context.tiles.clear, context.tiles.ramp_base);
  for (const auto& f : finals) {
    grid::GridCell* cell = grid.get_mut(f.x, f.y);
    if (cell == nullptr) util::invariant_failed("native cell");
    cell->level = static_cast<std::uint8_t>(f.level);
    // An unmatched cell still takes its new level but keeps its tile and ramp.
    if (f.matched) {
      cell->tile = static_cast<std::uint32_t>(f.tile);
      cell->ramp = f.slope;
    }
  }
  quad_cleanup(grid);
}

}  // namespace map::rmg::hills
