/*
 * Exercises the carving of land blobs out of water. A World supplies a map filled with one tile
 * and lends its grid, scratch and generator to carve through ctx(), so results are read back from
 * the World. carve turns water into tile 0, marks the cells with the caller's region id and raises
 * that id once something was carved. Because maps must repeat from a seed, the tests compare the
 * generator state as closely as the cells.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "map/rmg/blob.h"
#include "map/rmg/grid.h"
#include "map/rmg/rng.h"
#include "map/rmg/tile_blocks.h"
#include "map/rmg/tiles.h"
#include "map/rmg/water_context.h"
#include "map/rmg/x87.h"

namespace {

namespace blob = map::rmg::blob;
namespace wc = map::rmg::water_context;
using map::rmg::grid::RmgGrid;
using map::rmg::grid::RmgScratch;
using map::rmg::rng::RmgRng;
using map::rmg::zones::LocalRect;

constexpr std::int32_t kWater = 100;

struct World {
  RmgGrid grid{40, 40};
  RmgScratch scratch = RmgScratch::from_geometry(40, 40);
  map::rmg::tiles::TileIds tiles;
  map::rmg::tile_blocks::TheaterTileBlocks blocks;
  RmgRng rng = RmgRng::seeded(99);
  map::rmg::x87::Gaussian gaussian;
  // The map bounds that for_each_cell walks: the 40 x 40 playfield plus 4 across and 12 down.
  std::int32_t mw = 44;
  std::int32_t mh = 52;

  explicit World(std::uint32_t fill) {
    tiles.water_base = kWater;
    tiles.shore = 200;
    tiles.cliffs.waterfall_north = 300;
    tiles.cliffs.waterfall_east = 310;
    tiles.cliffs.waterfall_south = 320;
    tiles.cliffs.waterfall_west = 330;
    wc::for_each_cell(mw, mh, [&](std::int32_t x, std::int32_t y) {
      // get_mut returns null for coordinates outside the grid, hence the check.
      if (auto* c = grid.get_mut(x, y)) c->tile = fill;
    });
  }
  // The null pointer is the trig table, which blob carving does without.
  wc::WaterContext ctx() { return {grid, scratch, tiles, blocks, rng, gaussian, nullptr, mw, mh}; }
  std::int32_t count_region(std::int32_t id) const {
    std::int32_t n = 0;
    wc::for_each_cell(mw, mh, [&](std::int32_t x, std::int32_t y) {
      if (grid.contains(x, y) && scratch.get(x, y).region == id) ++n;
    });
    return n;
  }
};

TEST(RmgBlob, SeedDrawIsTheRangeDraw) {
  for (std::uint32_t seed : {1u, 500u, 65535u}) {
    RmgRng a = RmgRng::seeded(seed);
    RmgRng b = a;
    // n = 1 has a single outcome, yet the state check after the loop demands that both sides use
    // the same number of words for it.
    for (std::int32_t n : {1, 2, 44, 52, 1000}) EXPECT_EQ(blob::seed_draw(a, n), b.uniform(0, n - 1)) << n;
    EXPECT_EQ(a, b);
  }
}

TEST(RmgBlob, EllipseInsideTheRectangle) {
  const LocalRect rect{2, 5, 7, 9};
  // Half the width 7 is 3.5 and half the height 9 is 4.5; ellipse_pass takes the reciprocals of
  // their squares.
  const auto a = map::rmg::x87::load_f64(3.5 * 3.5);
  const auto b = map::rmg::x87::load_f64(4.5 * 4.5);
  const auto inv_w2 = *util::native_x87::X87Chop53::div(map::rmg::x87::load_f64(1.0), a);
  const auto inv_h2 = *util::native_x87::X87Chop53::div(map::rmg::x87::load_f64(1.0), b);
  const auto [cx, cy] = wc::centre_cell(44, rect);
  EXPECT_TRUE(blob::ellipse_pass(44, cx, cy, rect, inv_w2, inv_h2));
  const auto [kx, ky] = wc::local_to_cell(44, 2, 5);
  EXPECT_FALSE(blob::ellipse_pass(44, kx, ky, rect, inv_w2, inv_h2));
  // (8, 13) is the far corner, 2 + 7 - 1 and 5 + 9 - 1. Like the near corner it lies outside the
  // ellipse.
  const auto [ex, ey] = wc::local_to_cell(44, 8, 13);
  EXPECT_FALSE(blob::ellipse_pass(44, ex, ey, rect, inv_w2, inv_h2));
}

TEST(RmgBlob, NoWaterLeftCostsFourHundredWords) {
  World world(50);
  RmgRng expected = world.rng;
  // Tile 50 is not water, so carve finds no start. Giving up still uses 400 words; any other
  // number would shift the draws of whatever comes next.
  for (int i = 0; i < 400; ++i) expected.next_word();
  auto ctx = world.ctx();
  std::int32_t id = 3;
  const auto cells = world.grid.cells();
  EXPECT_EQ(blob::carve(ctx, id, blob::BlobParams{LocalRect{2, 5, 40, 40}, {0, 0}, {0, 0}, 0.5, 10, false}), 0);
  EXPECT_EQ(id, 3);
  EXPECT_EQ(world.rng, expected);
  EXPECT_EQ(world.grid.cells(), cells);
}

TEST(RmgBlob, GrowsAtLeastFourHundredCellsInsideTheEllipse) {
  for (bool shaped : {false, true}) {
    const LocalRect rect{2, 5, 40, 40};
    World world(kWater);
    auto ctx = world.ctx();
    const auto centre = wc::centre_cell(world.mw, rect);
    const blob::BlobParams params{rect, centre, centre, 0.7, 10, shaped};
    std::int32_t id = 5;
    const std::int32_t taken = blob::carve(ctx, id, params);
    EXPECT_GE(taken, 400) << shaped;
    EXPECT_EQ(id, 6);
    EXPECT_EQ(world.grid.get(centre.first, centre.second)->tile, 0u);
    EXPECT_EQ(world.scratch.get(centre.first, centre.second).region, 5);
    // Drained cells count too; the trial shore pass may give some back.
    EXPECT_GE(world.count_region(5), 400) << shaped;
    EXPECT_LE(world.count_region(5), taken) << shaped;
    // The same request gives the same map and leaves the same draws.
    World again(kWater);
    // A second World is needed because the first carve has already changed the grid and the
    // generator.
    auto ctx2 = again.ctx();
    std::int32_t id2 = 5;
    EXPECT_EQ(blob::carve(ctx2, id2, params), taken);
    EXPECT_EQ(again.grid.cells(), world.grid.cells());
    EXPECT_EQ(again.rng, world.rng);
  }
  // A rectangle too small for the limit: the queue empties, nothing drains.
  const LocalRect small{10, 10, 6, 6};
  World world(kWater);
  auto ctx = world.ctx();
  const auto centre = wc::centre_cell(world.mw, small);
  std::int32_t id = 1;
  // Ending below 400 cells is not a failure: the smaller count is returned and region 1 is still
  // marked.
  const std::int32_t taken = blob::carve(ctx, id, blob::BlobParams{small, centre, centre, 0.0, 0, false});
  EXPECT_GT(taken, 0);
  EXPECT_LT(taken, 400);
  EXPECT_LE(world.count_region(1), taken);  // the trial shores may erode corners
  EXPECT_GT(world.count_region(1), 0);
}

}  // namespace
