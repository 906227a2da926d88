/*
 * Tests the small helpers that ramp carving builds on. leniency turns a number into the bits of a
 * float, and ring_orientation_mask uses them to relax how many cells of a region a 5 x 5 block
 * must hold. in_playfield_at_level rejects cells too close to the map's edge for their height, and
 * jitter gives random zeros and ones.
 */
#include "map/rmg/connector.h"

#include <bit>

#include <gtest/gtest.h>

#include "map/rmg/grid.h"
#include "map/rmg/rng.h"
#include "map/rmg/tile_blocks.h"
#include "map/rmg/tiles.h"

namespace {

using map::rmg::grid::RmgScratch;

TEST(RmgConnector, LeniencyAndJitter) {
  // leniency returns raw bits, so bit_cast is needed before values can be compared.
  EXPECT_EQ(std::bit_cast<float>(map::rmg::connector::leniency(0)), 0.0f);
  EXPECT_NEAR(std::bit_cast<float>(map::rmg::connector::leniency(50)), 0.5f, 1e-6);
  auto rng = map::rmg::rng::RmgRng::seeded(3);
  int ones = 0;
  for (int i = 0; i < 1000; ++i) {
    const auto v = map::rmg::connector::jitter(rng);
    ASSERT_TRUE(v == 0 || v == 1);
    ones += v;
  }
  EXPECT_GT(ones, 400);
  EXPECT_LT(ones, 600);
}

TEST(RmgConnector, BlocksNeedMoreCellsTheStricterTheAttempt) {
  RmgScratch scratch = RmgScratch::from_geometry(70, 70);
  for (auto& cell : scratch.cells) cell.region = 0;
  // Region 4 fills the centre block and the block to the east.
  for (std::int32_t y = 43; y <= 47; ++y)
    for (std::int32_t x = 48; x <= 57; ++x) scratch.get(x, y).region = 4;
  using map::rmg::connector::leniency;
  using map::rmg::connector::ring_orientation_mask;
  // The block around (50, 45) spans x 48 to 52 and y 43 to 47, the one to its east x 53 to 57. The
  // filled east block sets bit 0x02.
  EXPECT_EQ(ring_orientation_mask(scratch, 50, 45, 4, leniency(0)), std::optional<std::uint8_t>(0x02));
  EXPECT_EQ(ring_orientation_mask(scratch, 45, 45, 4, leniency(99)), std::nullopt);  // the centre block has none
  for (std::int32_t x = 48; x <= 51; ++x) scratch.get(x, 45).region = 0;
  EXPECT_EQ(ring_orientation_mask(scratch, 50, 45, 9, leniency(0)), std::nullopt);

  RmgScratch lone = RmgScratch::from_geometry(70, 70);
  for (std::int32_t y = 43; y <= 47; ++y)
    for (std::int32_t x = 48; x <= 52; ++x) lone.get(x, y).region = 4;
  // A mask of 0 says that the centre block passes without a neighbour; nullopt says that the
  // centre itself fails.
  EXPECT_EQ(ring_orientation_mask(lone, 50, 45, 4, leniency(0)), std::optional<std::uint8_t>(0));
  // 14 cells fall short at leniency 0 (15 needed) but pass at 0.5 (10).
  for (std::int32_t x = 48; x <= 52; ++x) {
    lone.get(x, 43).region = 0;
    lone.get(x, 44).region = 0;
  }
  // Rows 43 and 44 took ten cells and this takes one more: 25 - 11 = 14.
  lone.get(48, 45).region = 0;
  EXPECT_EQ(ring_orientation_mask(lone, 50, 45, 4, leniency(0)), std::nullopt);
  EXPECT_EQ(ring_orientation_mask(lone, 50, 45, 4, leniency(50)), std::optional<std::uint8_t>(0));
}

TEST(RmgConnector, ThePlayfieldTestReadsTheCellsHeight) {
  map::rmg::grid::RmgGrid grid(70, 70);
  RmgScratch scratch = RmgScratch::from_geometry(70, 70);
  map::rmg::tiles::TileIds tiles;
  map::rmg::tile_blocks::TheaterTileBlocks blocks;
  auto rng = map::rmg::rng::RmgRng::seeded(1);
  map::rmg::connector::CarveContext ctx{grid, scratch, tiles, blocks, rng, {74, 2, 5, 70, 70}, 0};
  // 50 + 45 = 95 exceeds the bound of 88. Equality is not enough, as the next case shows.
  EXPECT_TRUE(map::rmg::connector::in_playfield_at_level(ctx, 50, 45));
  EXPECT_FALSE(map::rmg::connector::in_playfield_at_level(ctx, 44, 44));  // x + y = 88 = MW + level 4 + 10
  // At level 0 the bound falls to 74 + 0 + 10 = 84, so the same cell passes.
  grid.get_mut(44, 44)->level = 0;
  EXPECT_TRUE(map::rmg::connector::in_playfield_at_level(ctx, 44, 44));
}

}  // namespace
