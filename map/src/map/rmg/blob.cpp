/*
 * Grows a blob of tile 0 through water, shore and waterfall tiles, from a given or drawn seed,
 * inside an ellipse. A heap ordered by key chooses which queued cell joins next, and the centre
 * used for those keys drifts after each pop. carve then passes the region to shore::run: on
 * success the blob id advances, on failure the region's cells become base water. Draws share one
 * generator, so adding, removing or reordering one changes what later code receives.
 */
#include "map/rmg/blob.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>

#include "map/rmg/grid.h"
#include "map/rmg/rng.h"
#include "map/rmg/shore.h"
#include "map/rmg/tiles.h"
#include "map/rmg/water_context.h"
#include "util/native_heap.h"
#include "util/panic.h"

namespace map::rmg::blob {
namespace {

using util::native_x87::X87Chop53;
using x87::X87Value;

X87Value f64(double d) { return x87::load_f64(d); }
std::int32_t trunc(const X87Value& v) { return X87Chop53::ftol_f64_low_masked(x87::store_f64(v)); }
// A value stored to single precision, chopped, and read back widened.
X87Value chop_f32(const X87Value& v) { return *X87Chop53::load_f32(X87Chop53::store_f32_masked_chop(v)); }
X87Value div(const X87Value& a, const X87Value& b) {
  const auto q = X87Chop53::div(a, b);
  if (!q) util::invariant_failed("generator values stay inside binary64");
  return *q;
}

struct Entry {
  float key = 0.0f;
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// The order matters: in the unshaped case each accepted neighbour takes one random word, so
// another order pairs words with different cells.
constexpr std::array<std::pair<std::int32_t, std::int32_t>, 4> kNeighbours{{{0, -1}, {1, 0}, {0, 1}, {-1, 0}}};

bool in_scratch(const grid::RmgScratch& scratch, std::int32_t x, std::int32_t y) {
  const auto side = static_cast<std::int64_t>(scratch.side());
  return grid::in_diamond(x, y, scratch.map_width(), scratch.diamond_limit()) && x >= 0 && y >= 0 && x < side &&
         y < side;
}

bool in_map(const water_context::WaterContext& ctx, std::int32_t x, std::int32_t y) {
  return ctx.grid.contains(x, y) && in_scratch(ctx.scratch, x, y);
}

}  // namespace

// Scales a random word by n and truncates, drawing again if the result reaches n, so one call may
// use several words. n must be at least 1: with 0 the result never falls below n and the loop does
// not end.
std::int32_t seed_draw(rng::RmgRng& rng, std::int32_t n) {
  const X87Value c = x87::unit_scale();
  const X87Value fn = f64(static_cast<double>(n));
  for (;;) {
    const std::int32_t r = trunc(X87Chop53::mul(X87Chop53::mul(x87::load_word(rng.next_word()), fn), c));
    if (r < n) return r;
  }
}

// Maps the cell to the rectangle's own axes, x - y for columns and x + y for rows, in doubled
// units so half cells stay whole numbers until the halving. The sum must be strictly below 1:
// width 16 gives inv_w2 = 1/64, so dx = 8 with dy = 0 is outside.
bool ellipse_pass(std::int32_t map_width, std::int32_t x, std::int32_t y, const zones::LocalRect& rect,
                  const X87Value& inv_w2, const X87Value& inv_h2) {
  const X87Value half = f64(0.5);
  const std::int32_t ix = map_width + x - y - 1 - 2 * rect.x;
  const std::int32_t iy = x + y - map_width - 1 - 2 * rect.y;
  const X87Value dx = X87Chop53::sub(X87Chop53::mul(f64(ix), half), X87Chop53::mul(f64(rect.width), half));
  const X87Value dy = X87Chop53::sub(X87Chop53::mul(f64(iy), half), X87Chop53::mul(f64(rect.height), half));
  const X87Value s =
      X87Chop53::add(X87Chop53::mul(X87Chop53::mul(dy, dy), inv_h2), X87Chop53::mul(X87Chop53::mul(dx, dx), inv_w2));
  return X87Chop53::compare(s, f64(1.0)) == std::strong_ordering::less;
}

std::int32_t carve(water_context::WaterContext& ctx, std::int32_t& blob_id, const BlobParams& params) {
  const std::int32_t mw = ctx.map_width;
  const std::int32_t mh = ctx.map_height;
  std::int32_t sx = params.seed.first;
  std::int32_t sy = params.seed.second;
  // A seed of (0, 0) stands for none given.
  if (sx == 0 && sy == 0) {
    bool found = false;
    for (std::int32_t attempt = 0; attempt < 199 && !found; ++attempt) {
      const std::int32_t lx = seed_draw(ctx.rng, mw);
      const std::int32_t ly = seed_draw(ctx.rng, mh);
      const auto [cx, cy] = water_context::local_to_cell(mw, lx, ly);
      // in_map comes first, since the reads after it need a cell that both grids hold.
      if (in_map(ctx, cx, cy) && ctx.scratch.get(cx, cy).region == 0 &&
          ctx.tiles.is_water_shore_or_waterfall(static_cast<std::int32_t>(ctx.grid.get(cx, cy)->tile))) {
        sx = cx;
        sy = cy;
        found = true;
      }
    }
    if (!found) {
      // The results are dropped, but the draws still advance the generator and later output
      // depends on them.
      seed_draw(ctx.rng, mw);
      seed_draw(ctx.rng, mh);
      return 0;
    }
  }

  const std::int32_t w = params.rect.width;
  const std::int32_t h = params.rect.height;
  const X87Value one = f64(1.0);
  // The longer side over the shorter, times 1.2: 30 by 20 gives about 1.8. It weights the shorter
  // axis, so cells along the longer one get smaller keys.
  const X87Value wide = chop_f32(X87Chop53::mul(div(f64(h < w ? w : h), f64(h < w ? h : w)), f64(1.2)));
  const X87Value wu = h < w ? one : wide;
  const X87Value wv = h < w ? wide : one;
  const X87Value a = X87Chop53::mul(f64(0.5), f64(w));
  const X87Value b = X87Chop53::mul(f64(0.5), f64(h));
  const X87Value inv_w2 = div(one, X87Chop53::mul(a, a));
  const X87Value inv_h2 = div(one, X87Chop53::mul(b, b));
  X87Value cxj = f64(sx);
  X87Value cyj = f64(sy);
  // The shift rounds down for negative values too, matching u and v below, so the shape's centre
  // itself gives u = v = 0.
  const std::int32_t hs = (params.centre.first + params.centre.second) >> 1;
  const std::int32_t hd = (params.centre.first - params.centre.second) >> 1;

  // Targets under 400 are raised to 400, for which the heap's capacity is 8 * 400 + 2 = 3202.
  const std::int32_t limit = std::max(params.target, 400);
  const std::int32_t cap = std::max(8 * limit + 2, 100);
  const auto before = [](const Entry& l, const Entry& r) { return l.key < r.key; };
  util::native_heap::NativeHeap<Entry> heap(static_cast<std::size_t>(cap));
  // start_owner marks a cell as queued and region marks it as taken, so a cell enters the heap
  // once.
  ctx.scratch.get(sx, sy).start_owner = blob_id;
  heap.push(Entry{0.0f, sx, sy}, before);
  std::int32_t pushed = 1;
  std::int32_t popped = 0;
  std::int32_t count = 0;
  const X87Value half = f64(0.5);

  while (auto entry = heap.pop(before)) {
    const std::int32_t x = entry->x;
    const std::int32_t y = entry->y;
    ctx.scratch.get(x, y).region = blob_id;
    if (grid::GridCell* cell = in_map(ctx, x, y) ? ctx.grid.get_mut(x, y) : nullptr) cell->tile = 0;
    ++popped;
    for (const auto& [dx, dy] : kNeighbours) {
      const std::int32_t nx = x + dx;
      const std::int32_t ny = y + dy;
      if (!in_scratch(ctx.scratch, nx, ny)) continue;
      grid::ScratchCell& s = ctx.scratch.get(nx, ny);
      if (s.region != 0 || s.start_owner == blob_id) continue;
      const grid::GridCell* n = ctx.grid.get(nx, ny);
      if (n == nullptr) continue;
      // These refusals come before the random word is drawn, so a rejected neighbour costs none.
      if (!ctx.tiles.is_water_shore_or_waterfall(static_cast<std::int32_t>(n->tile)) || pushed >= cap) continue;
      if (!ellipse_pass(mw, nx, ny, params.rect, inv_w2, inv_h2)) continue;
      // Adding a half before truncating rounds a non-negative centre to the nearest cell: 12.6
      // becomes 13.
      const std::int32_t cxi = trunc(X87Chop53::add(cxj, half));
      const std::int32_t cyi = trunc(X87Chop53::add(cyj, half));
      float key = 0.0f;
      if (!params.shaped) {
        const std::uint32_t word = ctx.rng.next_word();
        const std::int32_t d2 = (nx - cxi) * (nx - cxi) + (ny - cyi) * (ny - cyi);
        key = std::bit_cast<float>(x87::jittered_distance_key(d2, word));
      } else {
        const std::int32_t u = ((nx - ny) >> 1) - hd;
        const std::int32_t v = ((nx + ny) >> 1) - hs;
        // At the shape's centre r would be 0 and the divisions have no result, so the key stays 0.
        if (u != 0 || v != 0) {
          const X87Value r = x87::approx_sqrt(f64(static_cast<double>(u * u + v * v)));
          const std::int32_t c = std::max(std::abs(nx - cxi), std::abs(ny - cyi));
          // With u = 3, v = 4, wu = 1 and wv = 1.8 the factor is about 0.8 * 1.8 + 0.6 = 2.04,
          // then multiplied by the larger coordinate distance from the drifting centre.
          const X87Value across = X87Chop53::add(X87Chop53::mul(div(f64(std::abs(v)), r), wv),
                                                 X87Chop53::mul(wu, div(f64(std::abs(u)), r)));
          key = std::bit_cast<float>(X87Chop53::store_f32_masked_chop(X87Chop53::mul(across, f64(c))));
        }
      }
      s.start_owner = blob_id;
      heap.push(Entry{key, nx, ny}, before);
      ++pushed;
    }
    // Both draws follow each pop, even when jitter is 0. The moved centre affects only keys
    // computed later, as queued entries keep theirs.
    const double g1 = ctx.gaussian.next(ctx.rng);
    cxj = X87Chop53::add(cxj, X87Chop53::mul(f64(g1), f64(params.jitter)));
    const double g2 = ctx.gaussian.next(ctx.rng);
    cyj = X87Chop53::add(cyj, X87Chop53::mul(f64(g2), f64(params.jitter)));
    // At the limit the cells still queued are absorbed without growing further. If the heap
    // empties first, the blob simply ends smaller.
    if (popped == limit) {
      while (auto rest = heap.pop(before)) {
        // Counted before the tests below, so skipped entries are in the total too: 400 popped and
        // 90 drained give 490.
        ++count;
        if (!in_map(ctx, rest->x, rest->y)) continue;
        grid::GridCell* cell = ctx.grid.get_mut(rest->x, rest->y);
        grid::ScratchCell& s = ctx.scratch.get(rest->x, rest->y);
        if (!ctx.tiles.is_water_shore_or_waterfall(static_cast<std::int32_t>(cell->tile)) || s.region != 0) continue;
        cell->tile = 0;
        s.region = blob_id;
      }
      break;
    }
  }
  count += popped;

  const shore::ShoreContext shores{ctx.grid, ctx.scratch, ctx.tiles, ctx.tile_blocks, ctx.rng};
  const bool kept = shore::run(shores, blob_id, true);
  // Runs whether or not the blob is kept, and over the whole map, so shore pieces outside this
  // blob are cleared as well.
  water_context::for_each_cell(mw, mh, [&](std::int32_t x, std::int32_t y) {
    grid::GridCell* cell = ctx.grid.get_mut(x, y);
    if (cell == nullptr) return;
    const std::int64_t t = cell->tile;
    if (t >= ctx.tiles.shore && t < ctx.tiles.shore + shore::kShorePieces) {
      cell->tile = 0;
      cell->sub_tile = 0;
    }
  });
  if (kept) {
    // Advanced only for a kept blob, so the next one gets a number of its own.
    ++blob_id;
    return count;
  }
  // The id will be used again after a failure, so this region's marks must return to 0. Its cells
  // all become base water at the base level, whichever water, shore or waterfall tile they held
  // before.
  water_context::for_each_cell(mw, mh, [&](std::int32_t x, std::int32_t y) {
    grid::GridCell* cell = ctx.grid.get_mut(x, y);
    if (cell == nullptr || !in_scratch(ctx.scratch, x, y)) return;
    grid::ScratchCell& s = ctx.scratch.get(x, y);
    if (s.region != blob_id) return;
    s.region = 0;
    s.river = 0;
    cell->tile = static_cast<std::uint32_t>(ctx.tiles.water_base);
    cell->sub_tile = 0;
    cell->level = ctx.base_level;
  });
  return 0;
}

}  // namespace map::rmg::blob
