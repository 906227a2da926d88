/*
 * Checks three passes over ground tiles: the fix-up that picks transition and smoothed ramp tiles
 * from a cell's neighbours, the painting of random patches, and the spread of green into clear
 * ground. They share one set of made-up tile bases, so an expected tile is a base plus an offset.
 * Random use is measured by advancing a copy of the generator and comparing whole states.
 */
#include "map/rmg/lat_fixup.h"

#include <gtest/gtest.h>

#include "map/rmg/green_spread.h"
#include "map/rmg/grid.h"
#include "map/rmg/lat_patches.h"
#include "map/rmg/rng.h"
#include "map/rmg/tiles.h"
#include "map/rmg/x87.h"

namespace {

using map::rmg::grid::RmgGrid;
using map::rmg::grid::RmgScratch;
using map::rmg::rng::RmgRng;

// The bases are spaced so that the ranges used in these tests do not overlap and a resulting
// number tells which set it came from.
map::rmg::tiles::TileIds lat_tiles() {
  map::rmg::tiles::TileIds t;
  t.rough = 100;
  t.rough_lat = 200;
  t.green = 300;
  t.green_lat = 310;
  t.sand = 400;
  t.sand_lat = 410;
  t.ramp_base = 500;
  t.ramp_smooth = 520;
  t.shore = 600;
  return t;
}

// Takes the generator by value, so the caller's copy does not move. Comparing the result with a
// used generator proves the exact number of words drawn.
RmgRng after_words(RmgRng rng, int words) {
  for (int i = 0; i < words; ++i) rng.next_word();
  return rng;
}

TEST(RmgLatFixup, GroundTakesItsTransitionAndRampsTheirSmoothEnds) {
  RmgGrid grid(70, 70);
  const auto tiles = lat_tiles();
  grid.get_mut(50, 45)->tile = 100;  // a lone rough cell: foreign on all four sides
  for (std::int32_t y = 60; y < 63; ++y)
    for (std::int32_t x = 60; x < 63; ++x) grid.get_mut(x, y)->tile = 100;
  // Kind-1 ramps (high side east): E flat and W ramp, both flat, neither.
  grid.get_mut(80, 50)->tile = 500;
  grid.get_mut(80, 50)->ramp = 1;
  grid.get_mut(79, 50)->ramp = 1;
  grid.get_mut(80, 55)->tile = 500;
  grid.get_mut(80, 55)->ramp = 1;
  grid.get_mut(80, 60)->tile = 500;
  grid.get_mut(80, 60)->ramp = 1;
  grid.get_mut(79, 60)->ramp = 1;
  grid.get_mut(81, 60)->ramp = 1;
  grid.get_mut(90, 50)->ramp = 2;  // a ramp byte on a plain cell keeps the LAT result
  map::rmg::lat_fixup::run(grid, tiles);
  // All four sides are foreign, so all four side bits are set: 200 + 15.
  EXPECT_EQ(grid.get(50, 45)->tile, 215u);
  EXPECT_EQ(grid.get(61, 61)->tile, 100u);  // surrounded by its own ground
  // Offsets from the smooth base 520 for a kind-1 ramp: 1 when only the high side east is flat, 2
  // when both ends are flat. With ramps at both ends the plain tile 500 stays.
  EXPECT_EQ(grid.get(80, 50)->tile, 521u);
  EXPECT_EQ(grid.get(80, 55)->tile, 522u);
  EXPECT_EQ(grid.get(80, 60)->tile, 500u);
  EXPECT_EQ(grid.get(90, 50)->tile, 0xFFFFu);
}

TEST(RmgLatPatches, MeanDrawsStayInTwentyToForty) {
  RmgRng rng = RmgRng::seeded(1);
  // Planting these two words forces the top of the range, which shows that 40 itself can be drawn;
  // the random draws that follow might not reach it.
  rng.words[0] = 0xFFFFFFFFu;
  rng.words[103] = 0;
  EXPECT_EQ(map::rmg::lat_patches::mean_draw(rng), 40);
  EXPECT_EQ(rng.current, 1u);
  for (int i = 0; i < 200; ++i) {
    const auto m = map::rmg::lat_patches::mean_draw(rng);
    EXPECT_GE(m, 20);
    EXPECT_LE(m, 40);
  }
}

TEST(RmgLatPatches, APatchOfOnePaintsItsOriginAndMarksItsNeighbours) {
  RmgGrid grid(70, 70);
  RmgScratch scratch = RmgScratch::from_geometry(70, 70);
  const auto tiles = lat_tiles();
  RmgRng rng = RmgRng::seeded(4);
  map::rmg::x87::Gaussian gaussian;
  map::rmg::lat_patches::PatchContext ctx{grid, scratch, tiles, rng, gaussian};
  const RmgRng before = rng;
  map::rmg::lat_patches::place_patch(ctx, 50, 45, 100, 1, 77);
  EXPECT_EQ(grid.get(50, 45)->tile, 100u);
  EXPECT_EQ(grid.get(51, 45)->tile, 0xFFFFu);
  // The diagonal neighbour carries the patch's mark although it was not painted: cells are marked
  // when they become candidates, before any choice among them.
  EXPECT_EQ(scratch.get(51, 46).start_owner, 77);
  // Eight words, as many as the origin has neighbours.
  EXPECT_EQ(rng, after_words(before, 8));

  map::rmg::lat_patches::place_patch(ctx, 60, 45, 100, 30, 78);
  std::int32_t painted = 0;
  for (const auto& cell : grid.cells()) painted += cell.tile == 100u ? 1 : 0;
  // One cell from the first patch plus the 30 of the second, so a patch paints exactly the size it
  // is given.
  EXPECT_EQ(painted, 31);
}

TEST(RmgLatPatches, PatchesKeepOffStartAreasAndFollowTheSeed) {
  const auto tiles = lat_tiles();
  const auto patch = [&](std::int32_t theater) {
    RmgGrid grid(70, 70);
    RmgScratch scratch = RmgScratch::from_geometry(70, 70);
    for (std::int32_t y = 40; y < 60; ++y)
      for (std::int32_t x = 40; x < 60; ++x) scratch.get(x, y).in_start_area = 1;
    RmgRng rng = RmgRng::seeded(8);
    map::rmg::x87::Gaussian gaussian;
    map::rmg::lat_patches::PatchContext ctx{grid, scratch, tiles, rng, gaussian};
    map::rmg::lat_patches::run(ctx, theater, 60);
    return grid.cells();
  };
  // Theater 0 may use rough, green and sand, while theater 1 is held to rough alone. Grid, scratch
  // and generator are rebuilt per call, so the repeat has to match.
  const auto temperate = patch(0);
  EXPECT_EQ(patch(0), temperate);
  std::size_t patched = 0;
  for (const auto& cell : temperate) patched += cell.tile == 100u || cell.tile == 300u || cell.tile == 400u ? 1 : 0;
  EXPECT_GT(patched, 0u);
  const auto snow = patch(1);
  for (const auto& cell : snow) EXPECT_TRUE(cell.tile == 0xFFFFu || cell.tile == 100u);
}

TEST(RmgGreenSpread, GreenGrowsIntoClearNeighbours) {
  const auto tiles = lat_tiles();
  {
    RmgGrid grid(70, 70);
    grid.get_mut(50, 45)->tile = 300;
    grid.get_mut(49, 45)->tile = 7;
    grid.get_mut(51, 45)->tile = 7;
    RmgRng rng = RmgRng::seeded(2);
    const RmgRng before = rng;
    map::rmg::green_spread::run(grid, tiles, rng);  // two clear neighbours: nothing happens
    EXPECT_EQ(rng, before);
  }
  RmgGrid grid(70, 70);
  std::int32_t seeds = 0;
  // Seeds sit on even coordinates, so a side neighbour has one odd coordinate and is never a seed
  // itself. That leaves about four clear neighbours per seed.
  for (std::int32_t y = 0; y < static_cast<std::int32_t>(grid.side()); y += 2)
    for (std::int32_t x = 0; x < static_cast<std::int32_t>(grid.side()); x += 2)
      if (auto* cell = grid.get_mut(x, y)) {
        cell->tile = 300;
        ++seeds;
      }
  // Stops the test if the lattice is too small, because the thousand steps expected below need
  // plenty of clear neighbours.
  ASSERT_GT(seeds * 4, 3000);
  RmgRng rng = RmgRng::seeded(2);
  const RmgRng before = rng;
  map::rmg::green_spread::run(grid, tiles, rng);
  EXPECT_EQ(rng, after_words(before, 1000));  // a thousand steps, one word each
  std::int32_t green = 0;
  for (const auto& cell : grid.cells()) green += cell.tile == 300u ? 1 : 0;
  EXPECT_GT(green, seeds);
  // A step turns at most one cell green, so a thousand steps cannot add more than a thousand.
  EXPECT_LE(green, seeds + 1000);
}

}  // namespace
