/*
 * Checks how a grid is divided into numbered water and land regions. The fixture gives the tile
 * sets their ids, paints blocks of tiles and levels, and runs the division, which writes region
 * ids into the scratch data and returns the list of regions. Painting has to come before the run,
 * and the grid is worth checking afterwards too, since merging a small pocket changes its level.
 */
#include "map/rmg/regions.h"

#include <gtest/gtest.h>

#include "map/rmg/grid.h"
#include "map/rmg/rng.h"
#include "map/rmg/tiles.h"

namespace {

using map::rmg::grid::RmgGrid;
using map::rmg::grid::RmgScratch;
using map::rmg::regions::Regions;

constexpr std::int32_t kWater = 500;

struct Map {
  RmgGrid grid{70, 70};
  RmgScratch scratch = RmgScratch::from_geometry(70, 70);
  map::rmg::tiles::TileIds tiles;
  map::rmg::rng::RmgRng rng = map::rmg::rng::RmgRng::seeded(9);
  Map() {
    tiles.water_base = kWater;
    // Absent sets count from -1, which would make the clear tile 0 water.
    tiles.shore = 600;
    tiles.cliffs.waterfall_north = 700;
    tiles.cliffs.waterfall_east = 710;
    tiles.cliffs.waterfall_south = 720;
    tiles.cliffs.waterfall_west = 730;
  }

  Regions run(std::int32_t map_type = 1) {
    map::rmg::regions::RegionsContext ctx{grid, scratch, tiles, rng, map_type, 4};
    return map::rmg::regions::run(ctx);
  }
  void fill(std::int32_t x0, std::int32_t y0, std::int32_t w, std::int32_t h, std::uint32_t tile, std::uint8_t level) {
    // Coordinates are used unchecked, so the block must lie on the map.
    for (std::int32_t y = y0; y < y0 + h; ++y)
      for (std::int32_t x = x0; x < x0 + w; ++x) {
        grid.get_mut(x, y)->tile = tile;
        grid.get_mut(x, y)->level = level;
      }
  }
  std::int32_t region(std::int32_t x, std::int32_t y) { return scratch.get(x, y).region; }
};

TEST(RmgRegions, FlatLandIsOneRegionWithoutDraws) {
  Map m;
  const auto before = m.rng;
  const Regions r = m.run();
  ASSERT_EQ(r.regions.size(), 1u);
  EXPECT_EQ(r.next_id, 1);
  EXPECT_FALSE(r.regions[0].is_water);
  EXPECT_EQ(r.regions[0].level, 4);
  std::int32_t in_map = 0;
  // Scratch entries at 0, 0 belong to no map cell and are left out of the count.
  for (const auto& c : m.scratch.cells) in_map += (c.x != 0 || c.y != 0) ? 1 : 0;
  EXPECT_EQ(r.regions[0].size, in_map);
  EXPECT_EQ(m.rng, before);
}

TEST(RmgRegions, WaterComesFirstAndOwnsAMarginOfFlatShoreLand) {
  for (const auto& [map_type, rings] : {std::pair{1, 5}, std::pair{3, 4}}) {
    // A new map for each type, as a run leaves its region ids behind in the scratch data.
    Map m;
    m.fill(60, 60, 10, 10, kWater, 4);
    const Regions r = m.run(map_type);
    ASSERT_EQ(r.regions.size(), 2u);
    EXPECT_TRUE(r.regions[0].is_water);
    EXPECT_EQ(r.regions[0].size, 100);  // the size is taken before the margin
    // Water covers x = 60 to 69, so five rings reach x = 74 and four reach x = 73; the next cell
    // is land again.
    EXPECT_EQ(m.region(69 + rings, 65), 0) << map_type;
    EXPECT_EQ(m.region(70 + rings, 65), 1) << map_type;
    EXPECT_EQ(r.regions[1].id, 1);
  }
}

TEST(RmgRegions, TheMarginStopsAtForeignGroundAndRiversJoinTheWater) {
  Map m;
  m.fill(60, 60, 10, 10, kWater, 4);
  // x = 71 is two cells from the water's last column, so the obstacle sits in the second ring.
  m.grid.get_mut(71, 65)->tile = 77;                                      // not clear ground: the widening ends there
  for (std::int32_t x = 70; x < 90; ++x) m.scratch.get(x, 62).river = 1;  // a river bed at another level
  m.fill(70, 62, 20, 1, 0, 9);
  m.run();
  EXPECT_EQ(m.region(70, 65), 0);  // the first ring is whole
  EXPECT_EQ(m.region(60, 59), 0);
  EXPECT_NE(m.region(60, 57), 0);  // the third ring never came
  EXPECT_EQ(m.region(89, 62), 0);  // river cells join along the bed
  EXPECT_EQ(m.scratch.get(89, 62).river, 1);
}

TEST(RmgRegions, SmallLandPocketsMergeIntoTheirNeighbour) {
  Map small;
  // 74 cells are absorbed and 75 survive, so the two sizes pin the limit from both sides.
  small.fill(40, 50, 37, 2, 0, 6);  // 74 cells
  const Regions merged = small.run();
  EXPECT_EQ(merged.regions.size(), 1u);
  EXPECT_EQ(small.region(41, 50), 0);
  EXPECT_EQ(small.grid.get(41, 50)->level, 4);  // flattened to the anchor's level
  EXPECT_EQ(small.grid.get(41, 50)->tile, 0u);

  Map big;
  big.fill(40, 50, 25, 3, 0, 6);  // 75 cells
  const Regions kept = big.run();
  ASSERT_EQ(kept.regions.size(), 2u);
  EXPECT_EQ(kept.regions[1].size, 75);
  EXPECT_EQ(kept.regions[1].level, 6);
  EXPECT_EQ(big.region(41, 50), 1);
}

TEST(RmgRegions, AnAbsentWaterfallSetMakesTheClearTileWater) {
  Map m;
  m.tiles.cliffs.waterfall_west.reset();
  m.fill(40, 50, 10, 10, 0, 4);
  const Regions r = m.run();
  ASSERT_FALSE(r.regions.empty());
  EXPECT_TRUE(r.regions[0].is_water);
  EXPECT_EQ(m.region(45, 55), 0);
}

TEST(RmgRegions, BorderCellsInWalkAndRowOrder) {
  Map m;
  m.fill(60, 60, 3, 3, kWater, 4);
  m.run();
  // Water takes id 0, so 1 is the land around it.
  auto walk = map::rmg::regions::border_cells_of(m.scratch, 1);
  EXPECT_FALSE(walk.empty());
  const auto boundary = map::rmg::regions::boundary(m.scratch, 0);
  for (std::size_t i = 1; i < boundary.size(); ++i) {
    const auto [ax, ay] = boundary[i - 1];
    const auto [bx, by] = boundary[i];
    // Order is by x + y, then by x: (60, 62) comes before (61, 61), as both add up to 122.
    EXPECT_TRUE(ax + ay < bx + by || (ax + ay == bx + by && ax < bx));
  }
}

}  // namespace
