/*
 * Grows lakes on a small map and checks their size, their distance from other water, their banks
 * and their repeatability. The fixture owns the map data and generator, and its context hands them
 * to grow_lake, which writes to them directly and adds the cells it spent to the budget. A lake is
 * either placed freely or started at a given river end, and the two differ in which water they may
 * touch and in who makes the banks.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "map/rmg/grid.h"
#include "map/rmg/lake.h"
#include "map/rmg/rng.h"
#include "map/rmg/tile_blocks.h"
#include "map/rmg/tiles.h"
#include "map/rmg/water_context.h"
#include "map/rmg/x87.h"

namespace {

namespace lake = map::rmg::lake;
namespace wc = map::rmg::water_context;
using map::rmg::grid::RmgGrid;
using map::rmg::grid::RmgScratch;
using map::rmg::rng::RmgRng;

constexpr std::int32_t kWater = 100;
constexpr std::int32_t kGreen = 500;

struct World {
  RmgGrid grid{40, 40};
  RmgScratch scratch = RmgScratch::from_geometry(40, 40);
  map::rmg::tiles::TileIds tiles;
  map::rmg::tile_blocks::TheaterTileBlocks blocks;
  RmgRng rng = RmgRng::seeded(4321);
  map::rmg::x87::Gaussian gaussian;
  // The 40 by 40 map with its margins: 40 + 4 and 40 + 12. They must follow the grid size, since
  // the cell loops run over them.
  std::int32_t mw = 44;
  std::int32_t mh = 52;
  wc::WaterInput input{3, 50, 2, {2, 5, 40, 40}, false};

  World() {
    tiles.water_base = kWater;
    tiles.shore = 200;
    tiles.green = kGreen;
    tiles.cliffs.waterfall_north = 300;
    tiles.cliffs.waterfall_east = 310;
    tiles.cliffs.waterfall_south = 320;
    tiles.cliffs.waterfall_west = 330;
  }
  // The context works on the fixture's own grid, scratch and generator, which is why tests read
  // results from the World afterwards. The World has to outlive it.
  wc::WaterContext ctx() { return {grid, scratch, tiles, blocks, rng, gaussian, nullptr, mw, mh}; }
  template <class F>
  void each(F&& f) const {
    // The loop can hand out coordinates that are not on the map, and get returns null for those,
    // so they are filtered before the callback sees them.
    wc::for_each_cell(mw, mh, [&](std::int32_t x, std::int32_t y) {
      if (grid.contains(x, y)) f(x, y);
    });
  }
};

TEST(RmgLake, BudgetBelowSeventySixDrawsNothing) {
  World w;
  EXPECT_EQ(lake::lake_budget(w.input), 740);  // 40 x 40 x 50 x 0.008 + 100
  w.input.water_amount = 0;
  // No water asked for means no budget at all: the fixed 100 is not added on its own.
  EXPECT_EQ(lake::lake_budget(w.input), 0);
  w.input.water_amount = 50;
  // With 665 of 740 used, 75 cells are left, one short of the 76 a lake needs. The attempt must
  // stop before its first draw, or later steps would see different random numbers.
  lake::WaterBudget budget{740 - 75, 1};
  const RmgRng before = w.rng;
  auto ctx = w.ctx();
  EXPECT_FALSE(lake::grow_lake(ctx, w.input, budget, {}));
  EXPECT_EQ(w.rng, before);
  EXPECT_EQ(budget.used, 740 - 75);
}

TEST(RmgLake, FreshLakeKeepsClearOfOtherWaterAndIsBanked) {
  World w;
  // Another body of water in the middle of the map.
  const std::int32_t bx = 40;
  const std::int32_t by = 40;
  for (std::int32_t y = by - 1; y <= by + 1; ++y)
    for (std::int32_t x = bx - 1; x <= bx + 1; ++x) {
      w.grid.get_mut(x, y)->tile = kWater;
      w.scratch.get(x, y).region = 9;
    }
  // Nothing is used yet and the lake will carry id 2, which differs from the 9 of the existing
  // water and lets the loop below tell them apart.
  lake::WaterBudget budget{0, 2};
  auto ctx = w.ctx();
  ASSERT_TRUE(lake::grow_lake(ctx, w.input, budget, {}));
  EXPECT_EQ(budget.next_id, 2);
  std::int32_t water = 0;
  std::int32_t green = 0;
  w.each([&](std::int32_t x, std::int32_t y) {
    const auto& s = w.scratch.get(x, y);
    const auto tile = w.grid.get(x, y)->tile;
    if (s.region != 2) return;
    if (tile == static_cast<std::uint32_t>(kWater)) {
      ++water;
      // Cells of the other body lie at most 2 steps from its centre, so more than 4 steps from the
      // centre leaves at least 3 to the nearest of them.
      EXPECT_GT(std::abs(x - bx) + std::abs(y - by), 4) << x << "," << y;
    }
    if (tile == static_cast<std::uint32_t>(kGreen)) ++green;
  });
  // The shore pass may erode land into the lake beyond the cells it grew.
  EXPECT_GE(water, 76);
  EXPECT_GE(budget.used, 76);
  EXPECT_GT(green, 0);
  // The same map and seed give the same lake.
  World again;
  // The other water has to be laid out exactly as before, because it limits where the lake may go
  // and so which draws are made.
  for (std::int32_t y = by - 1; y <= by + 1; ++y)
    for (std::int32_t x = bx - 1; x <= bx + 1; ++x) {
      again.grid.get_mut(x, y)->tile = kWater;
      again.scratch.get(x, y).region = 9;
    }
  lake::WaterBudget budget2{0, 2};
  auto ctx2 = again.ctx();
  ASSERT_TRUE(lake::grow_lake(ctx2, again.input, budget2, {}));
  EXPECT_EQ(again.grid.cells(), w.grid.cells());
  EXPECT_EQ(budget2.used, budget.used);
  // Equal end states mean both runs also took the same number of draws, not just the same shape.
  EXPECT_EQ(again.rng, w.rng);
}

TEST(RmgLake, AtARiverEnd) {
  {
    // The river's own cells (the same id) may border the lake.
    World w;
    w.scratch.get(40, 39).region = 3;
    w.grid.get_mut(40, 39)->tile = kWater;
    lake::WaterBudget budget{10, 3};
    auto ctx = w.ctx();
    ASSERT_TRUE(lake::grow_lake(ctx, w.input, budget, {true, 40, 40}));
    // The 10 cells already used stay counted, so passing 85 means at least 76 new ones.
    EXPECT_GT(budget.used, 10 + 75);
    EXPECT_EQ(w.grid.get(40, 40)->tile, static_cast<std::uint32_t>(kWater));
    std::int32_t green = 0;
    w.each(
        [&](std::int32_t x, std::int32_t y) { green += w.grid.get(x, y)->tile == static_cast<std::uint32_t>(kGreen); });
    EXPECT_EQ(green, 0);  // shores and banks are the river's
  }
  {
    // Another id next to the seed fails the lake and clears its cells.
    World w;
    w.scratch.get(41, 40).region = 7;
    lake::WaterBudget budget{0, 3};
    auto ctx = w.ctx();
    EXPECT_FALSE(lake::grow_lake(ctx, w.input, budget, {true, 40, 40}));
    EXPECT_EQ(budget.used, 0);
    // A failed lake leaves its seed at tile 0, not at the 0xFFFF an untouched cell holds, and
    // gives its region back as 0. The foreign cell keeps its id.
    EXPECT_EQ(w.grid.get(40, 40)->tile, 0u);
    EXPECT_EQ(w.scratch.get(40, 40).region, 0);
    EXPECT_EQ(w.scratch.get(41, 40).region, 7);
  }
}

}  // namespace
