/*
 * Builds one waterfall step on a small map and checks the ground around it, together with the
 * random water fill. The fixture lays a piece of river, and a request names the mouth where the
 * step joins it. A step that fits raises the river laid so far, continues with water at base level
 * beyond the fall and places fall pieces if the theater has them. A step that meets taken ground
 * leaves grid and generator untouched.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "map/rmg/grid.h"
#include "map/rmg/rng.h"
#include "map/rmg/tile_blocks.h"
#include "map/rmg/tiles.h"
#include "map/rmg/water_context.h"
#include "map/rmg/waterfall.h"
#include "map/rmg/x87.h"

namespace {

namespace waterfall = map::rmg::waterfall;
namespace wc = map::rmg::water_context;
using map::rmg::grid::RmgGrid;
using map::rmg::grid::RmgScratch;
using map::rmg::rng::RmgRng;
using map::rmg::tile_blocks::TileBlock;
using map::rmg::tile_blocks::TileBlockCell;

constexpr std::int32_t kWater = 100;
constexpr std::int32_t kFalls = 400;

struct World {
  RmgGrid grid{40, 40};
  RmgScratch scratch = RmgScratch::from_geometry(40, 40);
  map::rmg::tiles::TileIds tiles;
  map::rmg::tile_blocks::TheaterTileBlocks blocks;
  RmgRng rng = RmgRng::seeded(555);
  map::rmg::x87::Gaussian gaussian;
  // The map size that belongs to a 40 x 40 grid: 4 wider and 12 higher.
  std::int32_t mw = 44;
  std::int32_t mh = 52;

  explicit World(bool with_falls) {
    tiles.water_base = kWater;
    tiles.shore = 200;
    tiles.cliffs.waterfall_east = 310;
    tiles.cliffs.waterfall_south = 320;
    tiles.cliffs.waterfall_west = 330;
    if (with_falls) {
      tiles.cliffs.waterfall_north = kFalls;
      for (std::int32_t i = 0; i < 4; ++i) blocks.insert(kFalls + i, TileBlock{{TileBlockCell{}}, 1, 1});
    }
    // The river so far: the mouth row and three rows below it.
    for (std::int32_t y = 40; y <= 43; ++y)
      for (std::int32_t x = 30; x <= 34; ++x) {
        grid.get_mut(x, y)->tile = kWater;
        scratch.get(x, y).region = 1;
      }
  }
  // The context works on this World's own members, so the World has to outlive it.
  wc::WaterContext ctx() { return {grid, scratch, tiles, blocks, rng, gaussian, nullptr, mw, mh}; }
};

// The mouth runs from (30, 40) to (34, 40), the top row of the fixture's river, and the river's
// region is 1.
const waterfall::WaterfallRequest kNorth{0, 30, 40, 34, 40, {20, 20}, 1};

TEST(RmgWaterfall, FillWaterDrawsVariantAndSubCell) {
  World w(false);
  auto ctx = w.ctx();
  const RmgRng before = w.rng;
  waterfall::fill_water(ctx, {40, 30, 3, 2}, 6);
  for (std::int32_t y = 30; y < 32; ++y)
    for (std::int32_t x = 40; x < 43; ++x) {
      const auto* cell = w.grid.get(x, y);
      EXPECT_GE(cell->tile, static_cast<std::uint32_t>(kWater));
      EXPECT_LE(cell->tile, static_cast<std::uint32_t>(kWater + 5));
      EXPECT_LE(cell->sub_tile, 3);
      EXPECT_EQ(w.scratch.get(x, y).region, 6);
    }
  EXPECT_EQ(w.grid.get(43, 30)->tile, map::rmg::grid::kNoTile);
  // Cells outside the map are passed over.
  waterfall::fill_water(ctx, {0, 0, 3, 3}, 6);
  // This one skips the fill outside the map, so equal cells show that the fill there painted
  // nothing.
  World again(false);
  auto ctx2 = again.ctx();
  waterfall::fill_water(ctx2, {40, 30, 3, 2}, 6);
  EXPECT_EQ(again.grid.cells(), w.grid.cells());
  EXPECT_NE(w.rng, before);
}

TEST(RmgWaterfall, TakenGroundChangesNothing) {
  for (bool foreign : {true, false}) {
    World w(true);
    if (foreign)
      w.scratch.get(36, 28).region = 9;
    else
      w.grid.get_mut(28, 39)->tile = 55;
    // Taken after the obstacle is placed, so the obstacle itself does not count as a change.
    const auto cells = w.grid.cells();
    const RmgRng before = w.rng;
    auto ctx = w.ctx();
    EXPECT_FALSE(waterfall::build(ctx, kNorth));
    EXPECT_EQ(w.grid.cells(), cells);
    EXPECT_EQ(w.rng, before);
  }
}

TEST(RmgWaterfall, StepRaisesTheRiverAndDressesTheFall) {
  {
    // Without fall pieces the step is still built and raised; it just shows no fall.
    World w(false);
    auto ctx = w.ctx();
    ASSERT_TRUE(waterfall::build(ctx, kNorth));
    // The river laid before the step is raised; the lower stretch is not.
    EXPECT_EQ(w.grid.get(32, 43)->level, map::rmg::grid::kBaseLevel + 4);
    EXPECT_EQ(w.grid.get(32, 30)->level, map::rmg::grid::kBaseLevel);
    EXPECT_EQ(w.scratch.get(32, 30).region, 1);
    for (const auto& c : w.grid.cells()) EXPECT_FALSE(c.tile >= kFalls && c.tile < kFalls + 4);
  }
  World w(true);
  auto ctx = w.ctx();
  ASSERT_TRUE(waterfall::build(ctx, kNorth));
  // A mouth of five: a one-cell middle piece, then two two-cell pieces.
  EXPECT_EQ(w.grid.get(30, 35)->tile, static_cast<std::uint32_t>(kFalls + 1));
  // 1 + 2 + 2 cells fill the five: the pieces start at x 30, 31 and 33, and the last ends at 34.
  EXPECT_EQ(w.grid.get(31, 35)->tile, static_cast<std::uint32_t>(kFalls + 2));
  EXPECT_EQ(w.grid.get(33, 35)->tile, static_cast<std::uint32_t>(kFalls + 2));
  EXPECT_EQ(w.grid.get(28, 34)->tile, static_cast<std::uint32_t>(kFalls));
  // The collars are raised clear ground of the river.
  EXPECT_EQ(w.grid.get(27, 35)->tile, 0xFFFFu);
  EXPECT_EQ(w.scratch.get(27, 35).region, 1);
}

}  // namespace
