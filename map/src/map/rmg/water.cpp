/*
 * Paints the water and land layout of a new random map. Inland and Mountainous maps keep their
 * clear tiles and at most get the lake pass, while the other types are flooded and have land
 * carved back out. Both continent plans follow one loop: the land fraction sets a cell budget,
 * blob::carve spends part of it from a seed, and the nearest cell whose start_owner is still 0
 * becomes the next seed. Pond removal, shores and the green margin then run in that order. The
 * random choices share the generator in the context, so adding or moving a draw changes what later
 * steps get.
 */
#include "map/rmg/water.h"

#include <algorithm>
#include <cstdlib>

#include "map/rmg/blob.h"
#include "map/rmg/grid.h"
#include "map/rmg/lake.h"
#include "map/rmg/rng.h"
#include "map/rmg/shore.h"
#include "map/rmg/tiles.h"
#include "util/panic.h"

namespace map::rmg::water {
namespace {

using util::native_x87::X87Chop53;
using water_context::MapType;
using water_context::WaterContext;
using water_context::WaterInput;
using x87::X87Value;

X87Value f64(double d) { return x87::load_f64(d); }
// Drops the fraction toward zero, so the budgets and scores computed below are cut down, not
// rounded to the nearest cell.
std::int32_t trunc(const X87Value& v) { return X87Chop53::ftol_f64_low_masked(x87::store_f64(v)); }
X87Value div(const X87Value& a, const X87Value& b) {
  const auto q = X87Chop53::div(a, b);
  if (!q) util::invariant_failed("generator values stay inside binary64");
  return *q;
}
bool less(const X87Value& a, const X87Value& b) { return X87Chop53::compare(a, b) == std::strong_ordering::less; }
X87Value unit_draw(rng::RmgRng& rng) { return X87Chop53::mul(x87::load_word(rng.next_word()), x87::unit_scale()); }

// Both 0 and this value count as bare. run writes 0 into removed ponds, so those cells can still
// take the green margin later.
constexpr std::uint32_t kBare = 0xFFFF;
bool bare(std::uint32_t tile) { return tile == 0 || tile == kBare; }

constexpr std::pair<std::int32_t, std::int32_t> kFour[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};

template <class Visit>
void each_map_cell(WaterContext& ctx, Visit&& visit) {
  water_context::for_each_cell(ctx.map_width, ctx.map_height, [&](std::int32_t x, std::int32_t y) {
    if (grid::GridCell* cell = ctx.grid.get_mut(x, y)) visit(x, y, *cell);
  });
}

// The seed searches take a cell only while its start_owner is 0, so each plan has to reset the
// whole scratch before its first carve.
void set_start_owners(grid::RmgScratch& scratch, std::int32_t value) {
  for (grid::ScratchCell& cell : scratch.cells) cell.start_owner = value;
}

// The land area both continent plans measure against: 2 MW (MH + 4) cells.
X87Value continent_total(const WaterContext& ctx) {
  return f64(static_cast<double>(2ll * ctx.map_width * (ctx.map_height + 4)));
}

// Grows one land mass from the middle of the map in blobs of limited size, seeding each new blob
// at the free cell closest to the centre.
void continent(WaterContext& ctx, const WaterInput& input) {
  const X87Value total = continent_total(ctx);
  const X87Value t = land_target(input.water_amount, 0.5, 0.45);
  // One blob gets at most 3 percent of the land goal. With MW 100, MH 96 and water amount 50 the
  // total is 20000, t is 0.475 and the cap is about 285 cells.
  const std::int32_t max_blob = trunc(X87Chop53::mul(X87Chop53::mul(total, f64(0.03)), t));
  set_start_owners(ctx.scratch, 0);
  std::int32_t blob_id = 1;
  const zones::LocalRect rect{input.local.x + 1, input.local.y + 1, input.local.width - 2, input.local.height - 2};
  // This is local_to_cell for the local point (MW / 2, MH / 2) when MW is even: MW 100 and MH 80
  // give r = 90 and the centre (91, 90).
  const std::int32_t r = ctx.map_width / 2 + ctx.map_height / 2;
  const std::pair<std::int32_t, std::int32_t> centre{r + 1, r};
  std::pair<std::int32_t, std::int32_t> seed = centre;
  std::int32_t carved = 0;
  for (std::int32_t blobs = 0;; ++blobs) {
    const X87Value frac = div(f64(carved), total);
    // The count of 100 ends the loop even when carving adds few or no cells and the fraction never
    // reaches t.
    if (!less(frac, t) || !less(f64(0.0), t) || blobs == 100) break;
    // Asks only for the land still missing, so the last blob shrinks to fit the goal.
    const std::int32_t target = std::min(trunc(X87Chop53::mul(X87Chop53::sub(t, frac), total)), max_blob);
    carved += blob::carve(ctx, blob_id, {rect, seed, centre, 0.75, target, true});
    std::int32_t best = 50000;
    seed = {0, 0};
    each_map_cell(ctx, [&](std::int32_t x, std::int32_t y, grid::GridCell&) {
      if (ctx.scratch.get(x, y).start_owner != 0) return;
      const std::int32_t d = std::abs(y - r) + std::abs(x - (r + 1));
      // The strict comparison keeps the first of several equally near cells, which makes the walk
      // order part of the result. With no free cell left the seed stays (0, 0).
      if (d < best) {
        best = d;
        seed = {x, y};
      }
    });
  }
}

void team_continents(WaterContext& ctx, const WaterInput& input) {
  const std::int32_t mw = ctx.map_width;
  const X87Value total = continent_total(ctx);
  const X87Value t = land_target(input.water_amount, 0.2, 0.15);
  const std::int32_t max_blob = trunc(X87Chop53::mul(X87Chop53::mul(total, f64(0.06)), t));
  set_start_owners(ctx.scratch, 0);
  std::int32_t blob_id = 1;
  const auto [l, tp, w, h] = input.local;
  // The halves leave two local columns or rows between them: with l = 2 and w = 100 the first
  // covers 2 to 50 and the second starts at 53.
  zones::LocalRect halves[2];
  if (less(unit_draw(ctx.rng), f64(0.5))) {
    halves[0] = {l, tp, w / 2 - 1, h};
    halves[1] = {l + w / 2 + 1, tp, w / 2 - 1, h};
  } else {
    halves[0] = {l, tp, w, h / 2 - 1};
    halves[1] = {l, tp + h / 2 + 1, w, h / 2 - 1};
  }
  // Counted across both halves, so the first can use up blobs the second would need. The carved
  // count restarts instead, and each half aims at the fraction t of the whole map's total.
  std::int32_t blobs = 0;
  for (const zones::LocalRect& half : halves) {
    const auto [hl, ht, hw, hh] = half;
    X87Value wx = f64(1.0);
    X87Value wy = f64(1.0);
    // Makes distance along one axis dearer in the seed score. A half of 49 by 98 gives wx = 2 *
    // 1.2 = 2.4 and leaves wy at 1; equal sides take the other branch, with wy = 1.2.
    if (hw < hh)
      wx = X87Chop53::mul(div(f64(hh), f64(hw)), f64(1.2));
    else
      wy = X87Chop53::mul(div(f64(hw), f64(hh)), f64(1.2));
    const X87Value a = X87Chop53::mul(f64(0.5), f64(hw));
    const X87Value b = X87Chop53::mul(f64(0.5), f64(hh));
    // Inverse squares of the half's semi-axes, worked out once because the ellipse test below runs
    // for many cells on every blob.
    const X87Value inv_w2 = div(f64(1.0), X87Chop53::mul(a, a));
    const X87Value inv_h2 = div(f64(1.0), X87Chop53::mul(b, b));
    const auto centre = water_context::centre_cell(mw, half);
    std::pair<std::int32_t, std::int32_t> seed = centre;
    std::int32_t carved = 0;
    for (;;) {
      const X87Value frac = div(f64(carved), total);
      if (!less(frac, t) || blobs >= 100) break;
      const std::int32_t target = std::min(trunc(X87Chop53::mul(X87Chop53::sub(t, frac), total)), max_blob);
      carved += blob::carve(ctx, blob_id, {half, seed, centre, 0.75, target, true});
      ++blobs;
      std::int32_t best = 50000;
      seed = {0, 0};
      for (const grid::ScratchCell& cell : ctx.scratch.cells) {
        if (cell.start_owner != 0) continue;
        const std::int32_t x = cell.x;
        const std::int32_t y = cell.y;
        const std::int32_t s = x + y;
        const std::int32_t d = x - y;
        // A local position (lx, ly) lies at x + y = MW + 2 ly + 1 and x - y = 2 lx + 1 - MW. These
        // two tests therefore keep ly in ht..ht + hh + 1 and lx in hl..hl + hw + 1 before the
        // costlier ellipse test.
        if (s < mw + 2 * ht + 1 || s > mw + 2 * ht + 2 * hh + 3) continue;
        if (d < 2 * hl - mw + 1 || d > 2 * hl + 2 * hw + 3 - mw) continue;
        if (!blob::ellipse_pass(mw, x, y, half, inv_w2, inv_h2)) continue;
        const std::int32_t score = trunc(X87Chop53::add(X87Chop53::mul(f64(std::abs(y - centre.second)), wy),
                                                        X87Chop53::mul(f64(std::abs(x - centre.first)), wx)));
        if (score < best) {
          best = score;
          seed = {x, y};
        }
      }
    }
  }
}

void archipelago(WaterContext& ctx, const WaterInput& input) {
  const std::int32_t h = std::max(input.players / 2, 2);
  // Always more islands than players: 8 players give h = 4 and add a draw from uniform(1, 4).
  const std::int32_t islands = input.players + ctx.rng.uniform(1, h);
  const std::vector<zones::LocalRect> rects = partition_grid(ctx.rng, islands, input.local);
  set_start_owners(ctx.scratch, 0);
  std::int32_t blob_id = 1;
  for (const zones::LocalRect& rect : rects) {
    const X87Value u = unit_draw(ctx.rng);
    // Aims at 45 to 50 percent of the rectangle's cells. A local rectangle spans two map cells per
    // unit of area, so 20 by 30 means 1200 cells and a target of about 540 to 600.
    const std::int32_t target = trunc(X87Chop53::mul(X87Chop53::add(X87Chop53::mul(u, f64(0.05)), f64(0.45)),
                                                     f64(static_cast<double>(2ll * rect.width * rect.height))));
    const auto centre = water_context::centre_cell(ctx.map_width, rect);
    // A carve that yields nothing is tried again under the next id, up to ten times; after that
    // the rectangle stays without an island.
    for (std::int32_t attempt = 0; attempt < 10; ++attempt) {
      if (blob::carve(ctx, blob_id, {rect, centre, centre, 0.25, target, false}) != 0) break;
      ++blob_id;
    }
  }
}

}  // namespace

X87Value land_target(std::int32_t amount, double high, double low) {
  // Runs linearly between the two bounds: amount 50 with 0.5 and 0.45 gives about 0.475.
  return X87Chop53::add(X87Chop53::mul(X87Chop53::sub(f64(1.0), X87Chop53::mul(f64(amount), f64(0.01))),
                                       X87Chop53::sub(f64(high), f64(low))),
                        f64(low));
}

std::vector<zones::LocalRect> partition_grid(rng::RmgRng& rng, std::int32_t n, const zones::LocalRect& rect) {
  if (n <= 0) util::invariant_failed("an archipelago has at least one island");
  // Lines hold e parts, or c when short, and l is the smallest line count that fits n. For n = 7,
  // c = 2 and e = 3, and 7 > 6 makes l = 3; for n = 5 two lines are enough.
  const std::int32_t c = trunc(x87::approx_sqrt(f64(n)));
  const std::int32_t e = c * c != n ? c + 1 : c;
  const std::int32_t l = n > e * c ? e : c;
  const bool across = !less(unit_draw(rng), f64(0.5));
  const std::int32_t step_x = across ? rect.width / e : 0;
  const std::int32_t step_y = across ? 0 : rect.height / e;
  const std::int32_t pw = across ? rect.width / e : rect.width / l;
  const std::int32_t ph = across ? rect.height / l : rect.height / e;
  const std::int32_t advance_x = across ? 0 : rect.width / l;
  const std::int32_t advance_y = across ? rect.height / l : 0;
  std::vector<std::int32_t> counts(static_cast<std::size_t>(l), e);
  std::vector<std::int32_t> lines(static_cast<std::size_t>(l));
  for (std::int32_t i = 0; i < l; ++i) lines[static_cast<std::size_t>(i)] = i;
  // Full lines would hold e * l parts, so the surplus is taken one part at a time from randomly
  // drawn lines. Erasing the drawn index keeps a line from being shortened twice: n = 7 ends as
  // one line of 3 and two of 2.
  for (std::int32_t i = 0; i < e * l - n; ++i) {
    const std::int32_t k = blob::seed_draw(rng, static_cast<std::int32_t>(lines.size()));
    counts[static_cast<std::size_t>(lines[static_cast<std::size_t>(k)])] = c;
    lines.erase(lines.begin() + k);
  }
  std::vector<zones::LocalRect> parts;
  for (std::int32_t line = 0; line < l; ++line) {
    const std::int32_t k = counts[static_cast<std::size_t>(line)];
    std::int32_t x = rect.x + 2 + line * advance_x;
    std::int32_t y = rect.y + 2 + line * advance_y;
    // A short line has one part fewer, so shifting it by half a part centres it against the full
    // lines.
    if (k < e) {
      if (across)
        x += pw / 2;
      else
        y += ph / 2;
    }
    for (std::int32_t p = 0; p < k; ++p) {
      // Together with the offset of 2 at the start of a line, this leaves two cells free on each
      // side of a part: 33 by 26 becomes an island of 29 by 22.
      parts.push_back({x, y, pw - 4, ph - 4});
      x += step_x;
      y += step_y;
    }
  }
  return parts;
}

void run(WaterContext& ctx, const WaterInput& input) {
  const auto clear = static_cast<std::uint32_t>(ctx.tiles.clear);
  each_map_cell(ctx, [&](std::int32_t, std::int32_t, grid::GridCell& cell) { cell.tile = clear; });
  const auto type = static_cast<MapType>(input.map_type);
  if (type == MapType::Inland || type == MapType::Mountainous) {
    if (input.water_amount != 0) lake::seed_water_carved(ctx, input);
    return;
  }

  const auto water = static_cast<std::uint32_t>(ctx.tiles.water_base);
  each_map_cell(ctx, [&](std::int32_t, std::int32_t, grid::GridCell& cell) { cell.tile = water; });
  if (type == MapType::Archipelago)
    archipelago(ctx, input);
  else if (type == MapType::Continent)
    continent(ctx, input);
  else
    team_continents(ctx, input);

  // Changing cells during the walk is harmless here: a removed pond had only bare neighbours, so
  // no other water cell loses one through it.
  each_map_cell(ctx, [&](std::int32_t x, std::int32_t y, grid::GridCell& cell) {
    if (cell.tile != water) return;
    for (const auto& [dx, dy] : kFour)
      if (!bare(ctx.grid.cell_native(x + dx, y + dy).tile)) return;
    cell.tile = 0;
  });
  shore::run({ctx.grid, ctx.scratch, ctx.tiles, ctx.tile_blocks, ctx.rng}, 0, false);
  // The carving marks are wiped only after shore::run, which is handed the same scratch.
  for (grid::ScratchCell& cell : ctx.scratch.cells) {
    cell.region = -1;
    cell.start_owner = -1;
  }
  const auto shore_first = static_cast<std::int64_t>(ctx.tiles.shore);
  const auto green = static_cast<std::uint32_t>(ctx.tiles.green);
  each_map_cell(ctx, [&](std::int32_t x, std::int32_t y, grid::GridCell& cell) {
    const auto t = static_cast<std::int64_t>(cell.tile);
    if (t < shore_first || t >= shore_first + shore::kShorePieces) return;
    for (const auto& [dx, dy] : kFour) {
      grid::GridCell& next = ctx.grid.cell_native(x + dx, y + dy);
      // Only bare neighbours turn green, so water and the shore pieces themselves keep their
      // tiles.
      if (bare(next.tile)) next.tile = green;
    }
  });
}

}  // namespace map::rmg::water
