/*
 * Places water by growing a blob of cells from a start point under a budget shared with the river.
 * grow_lake first decides where water may go, draws a target size, then takes cells from a heap in
 * order of a noisy distance key until the target is met. The scratch fields steer this: region
 * holds the owner, start_owner marks cells already queued, and lake marks cells that may be
 * flooded. A failed try is rolled back by region number, so the caller can try again with the same
 * id.
 */
#include "map/rmg/lake.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "map/rmg/blob.h"
#include "map/rmg/grid.h"
#include "map/rmg/meander.h"
#include "map/rmg/regions.h"
#include "map/rmg/river.h"
#include "map/rmg/rng.h"
#include "map/rmg/shore.h"
#include "map/rmg/tiles.h"
#include "map/rmg/water_context.h"
#include "map/rmg/x87.h"
#include "util/native_heap.h"
#include "util/panic.h"

namespace map::rmg::lake {
namespace {

using util::native_x87::X87Chop53;
using x87::X87Value;

constexpr std::uint64_t kGrowthBits = 0x3F947AE140000000ull;  // 0.02 cut to single precision

X87Value f64(double d) { return x87::load_f64(d); }
std::int32_t trunc(const X87Value& v) { return X87Chop53::ftol_f64_low_masked(x87::store_f64(v)); }

bool in_scratch(const grid::RmgScratch& scratch, std::int32_t x, std::int32_t y) {
  const auto side = static_cast<std::int64_t>(scratch.side());
  return grid::in_diamond(x, y, scratch.map_width(), scratch.diamond_limit()) && x >= 0 && y >= 0 && x < side &&
         y < side;
}

bool is_clear(std::uint32_t tile) { return tile == 0 || tile == 0xFFFF; }

struct Entry {
  float key = 0.0f;
  std::int32_t x = 0;
  std::int32_t y = 0;
};

constexpr std::array<std::pair<std::int32_t, std::int32_t>, 4> kFour{{{0, -1}, {1, 0}, {0, 1}, {-1, 0}}};

meander::CellBox whole_map(const water_context::WaterContext& ctx) {
  // The box is at least 512 cells wide and high, even when the grid's side is smaller.
  const std::int32_t e = std::max<std::int32_t>(static_cast<std::int32_t>(ctx.grid.side()), 512);
  return {0, 0, e, e};
}

grid::GridCell& map_cell(water_context::WaterContext& ctx, std::int32_t x, std::int32_t y) {
  grid::GridCell* cell = ctx.grid.get_mut(x, y);
  if (cell == nullptr) util::invariant_failed("native cell");
  return *cell;
}

}  // namespace

std::int32_t lake_budget(const water_context::WaterInput& input) {
  if (input.water_amount == 0) return 0;
  const X87Value area = X87Chop53::mul(f64(input.local.height), f64(input.local.width));
  // An 80 x 80 map with water amount 50 gives 6400 x 50 x 0.008 + 100 = 2660 cells.
  return trunc(X87Chop53::add(X87Chop53::mul(X87Chop53::mul(area, f64(input.water_amount)), f64(0.008)), f64(100.0)));
}

bool dilate_region_rings(water_context::WaterContext& ctx, std::int32_t id, std::int32_t rings) {
  return meander::dilate_chained(ctx, id, rings, false, 0, whole_map(ctx));
}

bool grow_lake(water_context::WaterContext& ctx, const water_context::WaterInput& input, WaterBudget& budget,
               const LakeStart& start) {
  const std::int32_t h = lake_budget(input) - budget.used;
  // Too small a remainder stops the call before it draws a random number or changes a cell.
  if (h < 76) return false;
  std::vector<std::pair<std::int32_t, std::int32_t>> cells;
  water_context::for_each_cell(ctx.map_width, ctx.map_height, [&](std::int32_t x, std::int32_t y) {
    if (ctx.grid.contains(x, y) && in_scratch(ctx.scratch, x, y)) cells.emplace_back(x, y);
  });
  const std::int32_t id = budget.next_id;

  // Undoes a try by finding its cells through their region number, so whatever the try claims must
  // carry id before it can fail. start_owner stays behind, but the next call clears it before
  // growing.
  const auto fail = [&] {
    for (const auto& [x, y] : cells) {
      grid::ScratchCell& s = ctx.scratch.get(x, y);
      if (s.region != id) continue;
      s.region = 0;
      s.river = 0;
      grid::GridCell& cell = map_cell(ctx, x, y);
      cell.tile = 0;
      cell.sub_tile = 0;
      cell.level = ctx.base_level;
    }
    return false;
  };

  std::int32_t sx = start.x;
  std::int32_t sy = start.y;
  if (start.at_river_end) {
    for (const auto& [x, y] : cells) {
      ctx.scratch.get(x, y).start_owner = 0;
      ctx.scratch.get(x, y).lake = 1;
    }
  } else {
    for (const auto& [x, y] : cells) {
      ctx.scratch.get(x, y).start_owner = 0;
      ctx.scratch.get(x, y).lake = 0;
    }
    // Peels two rings off the edge of the unowned ground, marking them -2; the second round finds
    // the next ring because the first is no longer region 0. This leaves a margin between the new
    // lake and other regions.
    for (int round = 0; round < 2; ++round) {
      for (const auto& [x, y] : regions::border_cells_of(ctx.scratch, 0)) {
        ctx.scratch.get(x, y).region = -2;
        grid::GridCell& cell = map_cell(ctx, x, y);
        cell.tile = 0;
        cell.sub_tile = 0;
        cell.level = ctx.base_level;
      }
    }
    for (const auto& [x, y] : cells) {
      grid::ScratchCell& s = ctx.scratch.get(x, y);
      // The flag must be set before the -2 marks turn back to 0, or the margin would count as open
      // to the lake.
      if (s.region == 0 || s.region == id) s.lake = 1;
      if (s.region == -2) s.region = 0;
    }
    bool found = false;
    for (std::int32_t attempt = 0; attempt < 199 && !found; ++attempt) {
      const std::int32_t lx = blob::seed_draw(ctx.rng, ctx.map_width);
      const std::int32_t ly = blob::seed_draw(ctx.rng, ctx.map_height);
      const auto [cx, cy] = water_context::local_to_cell(ctx.map_width, lx, ly);
      if (!in_scratch(ctx.scratch, cx, cy)) continue;
      const grid::ScratchCell& s = ctx.scratch.get(cx, cy);
      if (s.region == 0 && is_clear(ctx.grid.cell_native(cx, cy).tile) && s.lake == 1) {
        sx = cx;
        sy = cy;
        found = true;
      }
    }
    if (!found) {
      // An unsuccessful search uses up 200 pairs of draws, the last pair untested. Dropping these
      // calls would shift every later value drawn from ctx.rng.
      blob::seed_draw(ctx.rng, ctx.map_width);
      blob::seed_draw(ctx.rng, ctx.map_height);
      return false;
    }
  }

  const std::int32_t q3 = h / 3;
  const std::int32_t q6 = h / 6;
  double spread = 0.0;
  double mean = 0.0;
  // For a small budget the target is centred between 75 and h: h = 120 gives mean 97.5 and spread
  // 22.5. A larger one aims at a third of it: h = 600 gives mean 200 and spread 100. The loop
  // below redraws until the target lies from 75 to h, a range that exists because h is at least
  // 76.
  if (q3 + q6 < 75) {
    spread = static_cast<double>(h - 75) * 0.5;
    mean = 75.0 + spread;
  } else {
    spread = static_cast<double>(q6);
    mean = static_cast<double>(q3);
  }
  double v = 0.0;
  do {
    v = x87::store_f64(X87Chop53::add(X87Chop53::mul(f64(ctx.gaussian.next(ctx.rng)), f64(spread)), f64(mean)));
  } while (!(75.0 <= v && v <= static_cast<double>(h)));
  const std::int32_t target = X87Chop53::ftol_f64_low_masked(v);
  const std::int32_t cap = std::max(2 * h + 2, 100);

  const auto before = [](const Entry& a, const Entry& b) { return a.key < b.key; };
  util::native_heap::NativeHeap<Entry> heap(static_cast<std::size_t>(cap));
  // Set when a cell is queued, not when it is taken, so that no cell enters the heap twice.
  ctx.scratch.get(sx, sy).start_owner = id;
  heap.push(Entry{0.0f, sx, sy}, before);
  std::optional<Entry> taken = heap.pop(before);
  std::int32_t c = 0;
  bool flag = true;
  const X87Value growth = *X87Chop53::load_f64(kGrowthBits);
  bool drain = false;
  while (taken) {
    const std::int32_t x = taken->x;
    const std::int32_t y = taken->y;
    ctx.scratch.get(x, y).region = id;
    grid::GridCell& cell = map_cell(ctx, x, y);
    cell.tile = static_cast<std::uint32_t>(ctx.tiles.water_base);
    cell.sub_tile = 0;
    flag = true;
    for (const auto& [dx, dy] : kFour) {
      const std::int32_t nx = x + dx;
      const std::int32_t ny = y + dy;
      if (!in_scratch(ctx.scratch, nx, ny)) continue;
      grid::ScratchCell& s = ctx.scratch.get(nx, ny);
      if (s.region != 0 || s.start_owner == id) {
        // Touching another region spoils the lake: the loop ends after this cell and the try is
        // rolled back.
        if (s.region != 0 && s.region != id) flag = false;
        continue;
      }
      if (!is_clear(ctx.grid.cell_native(nx, ny).tile) || s.lake == 0) continue;
      const std::int32_t d2 = (sx - nx) * (sx - nx) + (sy - ny) * (sy - ny);
      const double r = x87::store_f64(x87::approx_sqrt(f64(static_cast<double>(d2))));
      const std::uint32_t w = ctx.rng.next_word();
      s.start_owner = id;
      // The smallest key is taken first. Half the distance from the start keeps the lake compact,
      // the random part roughens its edge, and the last term favours cells queued later: distance
      // 6 at c = 50 adds 3 and takes off about 1.
      const X87Value key =
          X87Chop53::sub(X87Chop53::add(X87Chop53::mul(X87Chop53::mul(x87::load_word(w), x87::unit_scale()), f64(10.0)),
                                        X87Chop53::mul(f64(r), f64(0.5))),
                         X87Chop53::mul(f64(c), growth));
      heap.push(Entry{std::bit_cast<float>(X87Chop53::store_f32_masked_chop(key)), nx, ny}, before);
    }
    ++c;
    taken = heap.pop(before);
    if (!taken) break;
    if (!(c < target && flag)) {
      drain = true;
      break;
    }
  }
  if (drain) {
    if (!flag) return fail();
    // Cells still in the heap become water too, which fills in the ragged edge, so c can end above
    // the target. Each is checked again before it is claimed.
    while (auto rest = heap.pop(before)) {
      ++c;
      grid::ScratchCell& s = ctx.scratch.get(rest->x, rest->y);
      grid::GridCell& cell = ctx.grid.cell_native(rest->x, rest->y);
      if (!is_clear(cell.tile) || s.region != 0 || s.lake != 1) return fail();
      cell.tile = static_cast<std::uint32_t>(ctx.tiles.water_base);
      cell.sub_tile = 0;
      s.region = id;
    }
  }
  // The heap may run dry early in a tight spot, so the size is tested here: a target of 400 needs
  // at least 101 cells, and 76 is the least for any lake.
  if (!flag || c < 76 || c <= target / 4) return fail();
  // A lake with its own start gets a shore and then one more ring, whose clear cells turn green
  // below. A failure in either step still rolls everything of this id back.
  if (!start.at_river_end) {
    const shore::ShoreContext shores{ctx.grid, ctx.scratch, ctx.tiles, ctx.tile_blocks, ctx.rng};
    if (!shore::run(shores, id, false)) return fail();
    if (!dilate_region_rings(ctx, id, 1)) return fail();
    for (const auto& [x, y] : cells) {
      grid::GridCell& cell = map_cell(ctx, x, y);
      if (ctx.scratch.get(x, y).region == id && is_clear(cell.tile))
        cell.tile = static_cast<std::uint32_t>(ctx.tiles.green);
    }
  }
  // The budget is charged only on success and counts water cells, not the shore or the ring around
  // it.
  budget.used += c;
  return true;
}

std::pair<std::int32_t, std::int32_t> seed_water_carved(water_context::WaterContext& ctx,
                                                        const water_context::WaterInput& input) {
  WaterBudget budget;
  // The river goes first and spends from the same budget, so the lake gets what is left. next_id
  // moves on here only after a success, which keeps the lake's id apart from the river's.
  if (input.water_amount > 20) {
    for (std::int32_t attempt = 0; attempt < 10; ++attempt) {
      if (river::carve(ctx, input, budget, river::RiverStart{}, 0)) {
        budget.next_id += 1;
        break;
      }
    }
  }
  // This runs for smaller water amounts too; with an amount of 0 the budget is 0 and each try
  // returns at once without drawing.
  for (std::int32_t attempt = 0; attempt < 10; ++attempt) {
    if (grow_lake(ctx, input, budget, LakeStart{})) {
      budget.next_id += 1;
      break;
    }
  }
  return {budget.used, budget.next_id};
}

}  // namespace map::rmg::lake
