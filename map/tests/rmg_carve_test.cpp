#include "map/rmg/carve.h"

#include <gtest/gtest.h>

#include "map/rmg/connection.h"
#include "map/rmg/grid.h"
#include "map/rmg/regions.h"
#include "map/rmg/rng.h"
#include "map/rmg/tile_blocks.h"
#include "map/rmg/tiles.h"

namespace {

namespace carve = map::rmg::carve;
using map::rmg::connector::CarveContext;
using map::rmg::connector::RampRequest;
using map::rmg::grid::RmgGrid;
using map::rmg::grid::RmgScratch;
using map::rmg::rng::RmgRng;

constexpr std::int32_t kRampBase = 400;
constexpr std::uint8_t kUpper = 8;
constexpr std::uint8_t kLower = 4;

// A plateau (region 1, level 8) east of column 80, low ground (region 2)
// west of it.
struct Step {
  RmgGrid grid{70, 70};
  RmgScratch scratch = RmgScratch::from_geometry(70, 70);
  map::rmg::tiles::TileIds tiles;
  map::rmg::tile_blocks::TheaterTileBlocks blocks;
  RmgRng rng = RmgRng::seeded(31);
  const RampRequest request{1, 2, kUpper, kLower};

  Step() {
    tiles.ramp_base = kRampBase;
    tiles.slope_set_pieces = 450;
    for (std::int32_t y = 0; y < 200; ++y)
      for (std::int32_t x = 0; x < 200; ++x)
        if (auto* c = grid.get_mut(x, y)) {
          c->level = x >= 80 ? kUpper : kLower;
          scratch.get(x, y).region = x >= 80 ? 1 : 2;
        }
  }
  CarveContext context() { return {grid, scratch, tiles, blocks, rng, {74, 2, 5, 70, 70}, 0}; }
  const map::rmg::grid::GridCell& at(std::int32_t x, std::int32_t y) const { return *grid.get(x, y); }
};

TEST(RmgCarve, AStraightRampWithoutOffsetLaysOnlyStraightRows) {
  Step s;
  auto ctx = s.context();
  const RmgRng before = s.rng;
  ASSERT_TRUE(carve::carve_straight_ramp_clear_west(ctx, s.request, 79, 75, 79, 85));
  EXPECT_EQ(s.rng, before);  // no jitter when the ends line up
  // L = 10, d = 0: five straight rows 78..82 of kind 1 stepping down.
  for (std::int32_t y = 78; y <= 82; ++y) {
    for (std::int32_t i = 0; i < 4; ++i) {
      const auto& c = s.at(79 - i, y);
      EXPECT_EQ(c.ramp, 1) << y << " " << i;
      EXPECT_EQ(c.tile, static_cast<std::uint32_t>(kRampBase));
      EXPECT_EQ(c.level, kUpper - 1 - i);
      EXPECT_EQ(s.scratch.get(79 - i, y).region, 2);
    }
  }
  EXPECT_EQ(s.at(79, 77).ramp, 0);
  EXPECT_EQ(s.at(79, 83).ramp, 0);
  // The high fill reaches the ramp's column; the low fill lies west of it.
  EXPECT_EQ(s.at(79, 76).level, kUpper);
  EXPECT_EQ(s.scratch.get(79, 76).region, 1);
  EXPECT_EQ(s.at(74, 76).level, kLower);
}

TEST(RmgCarve, ShortestRampIsAllSlantedRowsAndDrawsItsOrder) {
  Step s;
  auto ctx = s.context();
  RmgRng expected = s.rng;
  (void)map::rmg::connector::jitter(expected);
  // L - 5 = d: five slanted rows, no straight row.
  ASSERT_TRUE(carve::carve_straight_ramp_clear_west(ctx, s.request, 79, 75, 84, 85));
  EXPECT_EQ(s.rng, expected);
  std::int32_t kind1 = 0;
  for (std::int32_t y = 70; y < 90; ++y)
    for (std::int32_t x = 60; x < 100; ++x) kind1 += s.at(x, y).ramp == 1;
  EXPECT_EQ(kind1, 0);
  // The first slanted row: kinds 12, 16, 16, 16, 8 at 1, 2, 3, 4, 4 below.
  const std::int32_t row = 78;
  const std::int32_t x0 = 80;
  const std::uint8_t kinds[5] = {12, 16, 16, 16, 8};
  const std::int32_t below[5] = {1, 2, 3, 4, 4};
  for (std::int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(s.at(x0 - i, row).ramp, kinds[i]) << i;
    EXPECT_EQ(s.at(x0 - i, row).level, kUpper - below[i]) << i;
  }
}

TEST(RmgCarve, RefusalsWriteAndDrawNothing) {
  Step s;
  auto ctx = s.context();
  const auto cells = s.grid.cells();
  const RmgRng before = s.rng;
  EXPECT_FALSE(carve::carve_straight_ramp_clear_west(ctx, s.request, 79, 75, 85, 85));  // L - 5 < d
  EXPECT_FALSE(carve::carve_corner_ramp_north_east(ctx, s.request, 79, 75, 81, 85));    // W = 2
  EXPECT_FALSE(carve::carve_corner_ramp_north_east(ctx, s.request, 79, 75, 85, 77));    // H = 2
  // A cell deep in the plateau: all eight blocks hold it.
  EXPECT_FALSE(carve::try_carve_connector_at_cell(ctx, s.request, 100, 80, 0));
  EXPECT_EQ(s.grid.cells(), cells);
  EXPECT_EQ(s.rng, before);
}

TEST(RmgCarve, AWestFacingBorderCellDrawsTwoJittersAndCuts) {
  Step s;
  auto ctx = s.context();
  RmgRng expected = s.rng;
  (void)map::rmg::connector::jitter(expected);
  (void)map::rmg::connector::jitter(expected);
  const bool cut = carve::try_carve_connector_at_cell(ctx, s.request, 80, 80, 0);
  EXPECT_TRUE(cut);
  if (s.rng != expected) {
    // A cut with offset ends draws one more jitter for its row order.
    (void)map::rmg::connector::jitter(expected);
  }
  EXPECT_EQ(s.rng, expected);
  std::int32_t ramps = 0;
  for (std::int32_t y = 60; y < 100; ++y)
    for (std::int32_t x = 60; x < 100; ++x) ramps += s.at(x, y).ramp != 0;
  EXPECT_GT(ramps, 0);
}

TEST(RmgConnection, PlateausGetTheirRampsAndAdjacencyIsListed) {
  Step s;
  EXPECT_EQ(map::rmg::adjacency::neighbour_ids(s.scratch, 1, 3), (std::vector<std::int32_t>{2}));
  EXPECT_EQ(map::rmg::adjacency::neighbour_ids(s.scratch, 2, 3), (std::vector<std::int32_t>{1}));
  EXPECT_TRUE(map::rmg::adjacency::neighbour_ids(s.scratch, 2, 1).empty());  // ids past the count are ignored
  map::rmg::regions::Regions table;
  table.regions.push_back({{}, std::nullopt, 1, 0, 0, false, kUpper});
  table.regions.push_back({{}, std::nullopt, 2, 0, 0, false, kLower});
  table.next_id = 3;
  for (std::int32_t access : {0, 100}) {
    Step t;
    auto ctx = t.context();
    const auto out = map::rmg::carve_driver::connect_regions(ctx, table, access);
    EXPECT_TRUE(out.bridge_sites.empty());
    EXPECT_GE(out.ramps, 1) << access;
    EXPECT_LE(out.ramps, access == 0 ? 1 : 3) << access;
  }
}

}  // namespace
