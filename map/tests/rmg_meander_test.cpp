#include <gtest/gtest.h>

#include <cstdint>

#include "map/rmg/grid.h"
#include "map/rmg/meander.h"
#include "map/rmg/rng.h"
#include "map/rmg/tile_blocks.h"
#include "map/rmg/tiles.h"
#include "map/rmg/water_context.h"
#include "map/rmg/x87.h"

namespace {

namespace meander = map::rmg::meander;
namespace wc = map::rmg::water_context;
using map::rmg::grid::RmgGrid;
using map::rmg::grid::RmgScratch;
using map::rmg::rng::RmgRng;

constexpr double kPi = 3.141592653589793;
constexpr std::int32_t kWater = 100;

struct World {
  RmgGrid grid{30, 30};
  RmgScratch scratch = RmgScratch::from_geometry(30, 30);
  map::rmg::tiles::TileIds tiles;
  map::rmg::tile_blocks::TheaterTileBlocks blocks;
  RmgRng rng = RmgRng::seeded(7);
  map::rmg::x87::Gaussian gaussian;
  std::int32_t mw = 34;
  std::int32_t mh = 42;

  World() {
    tiles.water_base = kWater;
    tiles.shore = 200;
    tiles.cliffs.waterfall_north = 300;
    tiles.cliffs.waterfall_east = 310;
    tiles.cliffs.waterfall_south = 320;
    tiles.cliffs.waterfall_west = 330;
  }
  wc::WaterContext ctx() { return {grid, scratch, tiles, blocks, rng, gaussian, nullptr, mw, mh}; }
  void body(std::int32_t x, std::int32_t y, std::int32_t id, std::uint32_t tile = kWater) {
    grid.get_mut(x, y)->tile = tile;
    scratch.get(x, y).region = id;
  }
  std::int32_t count(std::int32_t id) const {
    std::int32_t n = 0;
    wc::for_each_cell(mw, mh, [&](std::int32_t x, std::int32_t y) {
      if (grid.contains(x, y) && scratch.get(x, y).region == id) ++n;
    });
    return n;
  }
};

const meander::CellBox kWhole{0, 0, 512, 512};

TEST(RmgMeander, AnglesAndCosts) {
  EXPECT_EQ(meander::angle_off_heading(5, 0, 0, 0, 0.0), 0.0);
  EXPECT_NEAR(meander::angle_off_heading(-5, 0, 0, 0, 0.0), kPi, 1e-12);
  // Straight up the map (-y) is pi/2; dx = 0 counts as pi/2 whichever way.
  EXPECT_NEAR(meander::angle_off_heading(0, -5, 0, 0, kPi / 2), 0.0, 1e-12);
  EXPECT_EQ(meander::angle_off_heading(0, 5, 0, 0, kPi / 2), 0.0);
  // The diagonal goes through the arc-tangent table.
  EXPECT_NEAR(meander::angle_off_heading(3, 3, 0, 0, 0.0), kPi / 4, 0.02);
  for (std::int32_t x = -4; x <= 4; ++x)
    for (std::int32_t y = -4; y <= 4; ++y) {
      const double a = meander::angle_off_heading(x, y, 0, 0, 5.0);
      EXPECT_GE(a, 0.0);
      EXPECT_LE(a, kPi);
    }
  EXPECT_EQ(meander::frontier_cost(0, 0.0), 0.0f);
  EXPECT_EQ(meander::frontier_cost(0, 1.0), 1.5f);
  EXPECT_GT(meander::frontier_cost(0xFFFFFFFFu, 0.0), 1.99f);
  EXPECT_LE(meander::frontier_cost(0xFFFFFFFFu, 0.0), 2.0f);
}

TEST(RmgMeander, DilationTakesRingsOfClearGround) {
  {
    World w;
    w.body(30, 30, 3);
    auto ctx = w.ctx();
    EXPECT_TRUE(meander::dilate_chained(ctx, 3, 2, false, 0, kWhole));
    EXPECT_EQ(w.count(3), 25);
    // The box keeps the rings inside.
    World boxed;
    boxed.body(30, 30, 3);
    auto ctx2 = boxed.ctx();
    EXPECT_TRUE(meander::dilate_chained(ctx2, 3, 2, false, 0, meander::CellBox{30, 0, 512, 512}));
    EXPECT_EQ(boxed.count(3), 15);
  }
  {
    // A non-clear cell of no body stops the ring.
    World w;
    w.body(30, 30, 3);
    w.grid.get_mut(31, 31)->tile = 55;
    auto ctx = w.ctx();
    EXPECT_FALSE(meander::dilate_chained(ctx, 3, 1, false, 0, kWhole));
  }
  {
    // With absorb, the cells of body id - 1 are taken when water or clear
    // (clear ones get the level), and any other cell of it fails.
    World w;
    w.body(30, 30, 4);
    w.body(31, 30, 3);
    w.body(29, 30, 3, 0);
    auto ctx = w.ctx();
    EXPECT_TRUE(meander::dilate_chained(ctx, 4, 1, true, 9, kWhole));
    EXPECT_EQ(w.scratch.get(31, 30).region, 4);
    EXPECT_EQ(w.grid.get(29, 30)->level, 9);
    EXPECT_EQ(w.grid.get(31, 30)->level, map::rmg::grid::kBaseLevel);
    World bad;
    bad.body(30, 30, 4);
    bad.body(31, 30, 3, 55);
    auto ctx2 = bad.ctx();
    EXPECT_FALSE(meander::dilate_chained(ctx2, 4, 1, true, 9, kWhole));
  }
}

TEST(RmgMeander, ArmGrowth) {
  {
    // No border: only the extra is drawn, nothing is claimed.
    World w;
    RmgRng expected = w.rng;
    expected.next_word();
    auto ctx = w.ctx();
    const meander::MeanderArm arm{8, 0.01f, kWhole, {30, 30}, {10, 10}, true};
    EXPECT_TRUE(meander::grow_meander_arm(ctx, arm));
    EXPECT_EQ(w.rng, expected);
    EXPECT_EQ(w.count(8), 0);
  }
  for (bool drain : {false, true}) {
    World w;
    w.body(30, 30, 8);
    auto ctx = w.ctx();
    // A queue large enough to drop nothing.
    const meander::MeanderArm arm{8, 0.01f, kWhole, {30, 30}, {30, 30}, drain};
    EXPECT_TRUE(meander::grow_meander_arm(ctx, arm));
    std::int32_t claimed = 0;
    std::int32_t queued = 0;
    wc::for_each_cell(w.mw, w.mh, [&](std::int32_t x, std::int32_t y) {
      if (!w.grid.contains(x, y)) return;
      const auto& s = w.scratch.get(x, y);
      if (s.river == 1) {
        ++claimed;
        EXPECT_EQ(s.region, 8);
      }
      if (s.start_owner == 8 && s.region == 0) ++queued;
    });
    EXPECT_GT(claimed, 10) << drain;
    // Without drain the cells still queued stay unclaimed; the drain claims
    // them all but the node popped last by the growth, which it drops.
    if (drain)
      EXPECT_EQ(queued, 1);
    else
      EXPECT_GT(queued, 0);
    World again;
    again.body(30, 30, 8);
    auto ctx2 = again.ctx();
    EXPECT_TRUE(meander::grow_meander_arm(ctx2, arm));
    EXPECT_EQ(again.rng, w.rng);
    EXPECT_EQ(again.count(8), w.count(8));
  }
  {
    // A foreign body next to the path stops the growth.
    World w;
    w.body(30, 30, 8);
    for (std::int32_t x = 20; x <= 40; ++x)
      for (std::int32_t y : {28, 32}) w.body(x, y, 2);
    for (std::int32_t y = 28; y <= 32; ++y) {
      w.body(28, y, 2);
      w.body(32, y, 2);
    }
    auto ctx = w.ctx();
    EXPECT_FALSE(meander::grow_meander_arm(ctx, meander::MeanderArm{8, 0.01f, kWhole, {30, 30}, {10, 10}, false}));
  }
}

}  // namespace
