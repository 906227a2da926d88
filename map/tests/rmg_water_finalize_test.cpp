/*
 * Tests the last dressing of water cells, which swaps plain water for 2 x 2 pieces or single-cell
 * ones, and the stamping of a block onto the map. The water pass walks the cells by growing x + y
 * and spends generator draws as it goes, so the tests replay the draws on a copy and work out the
 * expected tile from them. A stamped cell takes its tile, sub-tile, ramp and region from the block
 * and the call, and a new level only when one is given.
 */
#include "map/rmg/water_finalize.h"

#include <gtest/gtest.h>

#include "map/rmg/grid.h"
#include "map/rmg/ramp.h"
#include "map/rmg/rng.h"
#include "map/rmg/tile_blocks.h"
#include "map/rmg/tiles.h"

namespace {

namespace wf = map::rmg::water_finalize;
using map::rmg::grid::RmgGrid;
using map::rmg::grid::RmgScratch;
using map::rmg::rng::RmgRng;
using map::rmg::tile_blocks::TheaterTileBlocks;
using map::rmg::tile_blocks::TileBlock;
using map::rmg::tile_blocks::TileBlockCell;

constexpr std::int32_t kWater = 100;

struct Pond {
  RmgGrid grid{70, 70};
  RmgScratch scratch = RmgScratch::from_geometry(70, 70);
  map::rmg::tiles::TileIds tiles;
  TheaterTileBlocks blocks;

  Pond() {
    tiles.water_base = kWater;
    // The eight square pieces are kWater to kWater + 7. Single-cell pieces start at kWater + 8 and
    // have no blocks here.
    for (std::int32_t p = 0; p < 8; ++p)
      blocks.insert(
          kWater + p,
          TileBlock{
              {TileBlockCell{4, 0, 0}, TileBlockCell{4, 0, 0}, TileBlockCell{4, 0, 0}, TileBlockCell{4, 0, 0}}, 2, 2});
  }
  void water(std::int32_t x, std::int32_t y) { grid.get_mut(x, y)->tile = kWater; }
};

TEST(RmgWaterFinalize, ScaledDrawsAreTheRangeDraws) {
  for (std::uint32_t seed : {3u, 999u}) {
    RmgRng a = RmgRng::seeded(seed);
    RmgRng b = a;
    for (int i = 0; i < 200; ++i) {
      // Both generators advance in step, so a draw taken too often or too seldom by scaled_draw
      // would also spoil the pairs after it.
      EXPECT_EQ(wf::scaled_draw(a, wf::kScale10Bits, 10, 1.0), b.uniform(1, 10));
      EXPECT_EQ(wf::scaled_draw(a, wf::kScale242Bits, 241, 0.0), b.uniform(0, 241));
      EXPECT_EQ(wf::scaled_draw(a, wf::kScale201Bits, 200, 0.0), b.uniform(0, 200));
    }
    EXPECT_EQ(a, b);
  }
}

TEST(RmgWaterFinalize, LoneCellsTakeASingleCellPieceForOneDraw) {
  Pond pond;
  pond.water(40, 40);
  pond.water(2, 73);  // a second lone cell, near the map's corner
  RmgRng rng = RmgRng::seeded(8);
  RmgRng expected = rng;
  const std::int32_t first = expected.uniform(0, 200);   // (2, 73) comes first: x + y 75
  const std::int32_t second = expected.uniform(0, 200);  // (40, 40): x + y 80
  wf::run(pond.grid, pond.scratch, pond.tiles, pond.blocks, rng);
  EXPECT_EQ(rng, expected);
  // 0 to 200 divided by 40 picks one of six tiles, the sixth only at 200; a draw of 95 gives 2,
  // tile 110.
  EXPECT_EQ(pond.grid.get(2, 73)->tile, static_cast<std::uint32_t>(kWater + 8 + first / 40));
  EXPECT_EQ(pond.grid.get(40, 40)->tile, static_cast<std::uint32_t>(kWater + 8 + second / 40));
  EXPECT_EQ(pond.grid.get(40, 40)->sub_tile, 0);
}

TEST(RmgWaterFinalize, SquaresMostlyTakeOnePiece) {
  std::int32_t pieces = 0;
  for (std::uint32_t seed = 1; seed <= 60; ++seed) {
    Pond pond;
    for (std::int32_t y = 40; y < 42; ++y)
      for (std::int32_t x = 40; x < 42; ++x) pond.water(x, y);
    // Only the first cell has the region; the piece has to carry it to the other three.
    pond.scratch.get(40, 40).region = 7;
    RmgRng rng = RmgRng::seeded(seed);
    RmgRng probe = rng;
    wf::run(pond.grid, pond.scratch, pond.tiles, pond.blocks, rng);
    // One value in ten breaks the square up, so about 54 of the 60 seeds should give a whole
    // piece; the bound below asks for more than 45.
    if (probe.uniform(1, 10) == 1) {
      // The anchor took a single piece; the rest is judged again.
      EXPECT_GE(pond.grid.get(40, 40)->tile, static_cast<std::uint32_t>(kWater + 8));
      continue;
    }
    ++pieces;
    const std::int32_t j = probe.uniform(0, 241);
    // The first 240 values share six tiles evenly, as 85 / 40 = 2 gives 102; 240 gives tile 107
    // and 241 gives 106.
    const auto tile = static_cast<std::uint32_t>(kWater + (j < 240 ? j / 40 : 247 - j));
    EXPECT_EQ(rng, probe);  // two draws for the square, none for the covered cells
    for (auto [x, y, sub] : {std::tuple{40, 40, 0}, {41, 40, 1}, {40, 41, 2}, {41, 41, 3}}) {
      EXPECT_EQ(pond.grid.get(x, y)->tile, tile);
      EXPECT_EQ(pond.grid.get(x, y)->sub_tile, sub);
      EXPECT_EQ(pond.scratch.get(x, y).region, 7);
    }
  }
  EXPECT_GT(pieces, 45);
}

TEST(RmgStamp, BlocksPaintTheirFilledCellsInsideTheMap) {
  Pond pond;
  pond.blocks.insert(500, TileBlock{{TileBlockCell{6, 0, 3}, std::nullopt, TileBlockCell{4, 0, 0}}, 3, 1});
  map::rmg::ramp::stamp_iso_block(pond.grid, pond.scratch, pond.blocks, 500, 40, 40, 9, std::uint8_t{8});
  EXPECT_EQ(pond.grid.get(40, 40)->tile, 500u);
  EXPECT_EQ(pond.grid.get(40, 40)->level, 10);  // 8 + 6 - 4
  EXPECT_EQ(pond.grid.get(40, 40)->ramp, 3);
  EXPECT_EQ(pond.grid.get(41, 40)->tile, map::rmg::grid::kNoTile);  // an empty slot
  EXPECT_EQ(pond.grid.get(42, 40)->sub_tile, 2);
  EXPECT_EQ(pond.grid.get(42, 40)->level, 8);
  EXPECT_EQ(pond.scratch.get(42, 40).region, 9);
  // Without a level the cells keep theirs; without a block nothing changes.
  map::rmg::ramp::stamp_iso_block(pond.grid, pond.scratch, pond.blocks, 500, 50, 50, 1, std::nullopt);
  // The block's height of 6 has no effect without a given level.
  EXPECT_EQ(pond.grid.get(50, 50)->level, 4);
  const auto cells = pond.grid.cells();
  map::rmg::ramp::stamp_iso_block(pond.grid, pond.scratch, pond.blocks, 501, 60, 60, 1, std::nullopt);
  EXPECT_EQ(pond.grid.cells(), cells);
}

}  // namespace
