/*
 * Runs the hill steps one by one and then as a whole: the random walk that gives scratch cells a
 * height, the seeding beside shores, the clean-up of four-cell ramp rings, and the full run that
 * changes levels on the grid. Start-area flags live in the scratch and have to be set before a
 * step that is to respect them.
 */
#include "map/rmg/hills.h"

#include <cmath>

#include <gtest/gtest.h>

#include "map/rmg/grid.h"
#include "map/rmg/rng.h"
#include "map/rmg/tiles.h"
#include "map/rmg/x87.h"

namespace {

using map::rmg::grid::RmgGrid;
using map::rmg::grid::RmgScratch;
using map::rmg::rng::RmgRng;

TEST(RmgHills, TheWalkStartsAboveRuggednessTen) {
  RmgScratch scratch = RmgScratch::from_geometry(70, 70);
  RmgRng rng = RmgRng::seeded(6);
  map::rmg::x87::Gaussian gaussian;
  const RmgRng before = rng;
  // Ruggedness 10 leaves the generator untouched, so the saved state still serves for the
  // comparison after the second walk.
  map::rmg::hills::walk(scratch, rng, gaussian, 10);
  EXPECT_EQ(rng, before);
  for (std::int32_t y = 40; y < 60; ++y)
    for (std::int32_t x = 40; x < 60; ++x) scratch.get(x, y).in_start_area = 1;
  map::rmg::hills::walk(scratch, rng, gaussian, 80);
  EXPECT_NE(rng, before);
  bool varied = false;
  for (const auto& cell : scratch.cells) {
    EXPECT_EQ(cell.hill_height, std::trunc(cell.hill_height));  // rounded to whole levels
    varied = varied || cell.hill_height != 0.0;
  }
  EXPECT_TRUE(varied);
  for (std::int32_t y = 40; y < 60; ++y)
    for (std::int32_t x = 40; x < 60; ++x) EXPECT_GE(scratch.get(x, y).hill_height, 0.0);
}

TEST(RmgHills, CellsBesideShoresStayFlat) {
  RmgGrid grid(70, 70);
  RmgScratch scratch = RmgScratch::from_geometry(70, 70);
  map::rmg::tiles::TileIds tiles;
  tiles.shore = 600;
  // Shore tiles start at 600, so 610 is one of them. A single neighbour is marked here: NE is
  // clear and takes height 0.5, while E stays unmarked although it is clear too.
  grid.get_mut(50, 45)->tile = 610;
  grid.get_mut(50, 44)->tile = 7;  // N is not clear: NE is the one marked
  map::rmg::hills::water_seed(grid, scratch, tiles);
  EXPECT_EQ(scratch.get(51, 44).in_start_area, 1);
  EXPECT_EQ(scratch.get(51, 44).hill_height, 0.5);
  EXPECT_EQ(scratch.get(51, 45).in_start_area, 0);
}

TEST(RmgHills, RampRingsFlatten) {
  RmgGrid grid(70, 70);
  // Ramps are given clockwise from (x, y). Tile 500 goes under all four cells so that a reset to
  // 0xFFFF shows.
  const auto ring = [&](std::int32_t x, std::int32_t y, std::array<std::uint8_t, 4> ramps) {
    grid.get_mut(x, y)->ramp = ramps[0];
    grid.get_mut(x + 1, y)->ramp = ramps[1];
    grid.get_mut(x + 1, y + 1)->ramp = ramps[2];
    grid.get_mut(x, y + 1)->ramp = ramps[3];
    for (auto [dx, dy] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}}) grid.get_mut(x + dx, y + dy)->tile = 500;
  };
  ring(50, 45, {11, 12, 9, 10});
  ring(60, 45, {5, 6, 7, 8});
  ring(70, 45, {9, 10, 11, 12});  // not a ring the clean-up knows
  // The first ring ends one level up, 4 + 1 = 5, and the second stays at 4. The third holds the
  // same four numbers as the first but starts at 9 and keeps its ramps, so the order within the
  // ring decides.
  map::rmg::hills::quad_cleanup(grid);
  EXPECT_EQ(grid.get(51, 46)->ramp, 0);
  EXPECT_EQ(grid.get(51, 46)->level, 5);
  EXPECT_EQ(grid.get(51, 46)->tile, 0xFFFFu);
  EXPECT_EQ(grid.get(61, 46)->ramp, 0);
  EXPECT_EQ(grid.get(61, 46)->level, 4);
  EXPECT_EQ(grid.get(71, 46)->ramp, 11);
}

TEST(RmgHills, TheCornerGridRaisesAndLowersEditableGround) {
  // The grid, scratch and generator are made anew inside the lambda, so two calls with one seed
  // must agree cell for cell. State shared between the calls would break that comparison.
  const auto hills = [](std::int32_t seed) {
    RmgGrid grid(70, 70);
    RmgScratch scratch = RmgScratch::from_geometry(70, 70);
    for (std::int32_t y = 40; y < 60; ++y)
      for (std::int32_t x = 40; x < 60; ++x) scratch.get(x, y).in_start_area = 1;
    map::rmg::tiles::TileIds tiles;
    tiles.clear = 0;
    tiles.ramp_base = 500;
    RmgRng rng = RmgRng::seeded(static_cast<std::uint32_t>(seed));
    map::rmg::x87::Gaussian gaussian;
    map::rmg::hills::HillsContext ctx{grid, scratch, tiles, rng, gaussian};
    // 74 and 82 are the 70 by 70 map with its margins of 4 and 12 added, matching the grid built
    // above.
    map::rmg::hills::run(ctx, {90, 74, 82}, [](std::int32_t) { return false; });
    return grid;
  };
  const RmgGrid grid = hills(12);
  EXPECT_EQ(hills(12).cells(), grid.cells());
  bool changed = false;
  for (std::int32_t y = 0; y < static_cast<std::int32_t>(grid.side()); ++y)
    for (std::int32_t x = 0; x < static_cast<std::int32_t>(grid.side()); ++x)
      if (const auto* cell = grid.get(x, y)) changed = changed || cell->level != 4;
  EXPECT_TRUE(changed);
  EXPECT_EQ(grid.get(50, 50)->level, 4);  // a start area keeps its ground
  EXPECT_EQ(grid.get(50, 50)->ramp, 0);
}

}  // namespace
