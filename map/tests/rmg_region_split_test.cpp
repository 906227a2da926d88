/*
 * Checks that oversized land is cut into smaller plateaus. A fixture sets the tile ids, builds the
 * first regions and then splits them in the same context, so the split works on the regions, grid
 * and generator state that the first step left behind.
 */
#include "map/rmg/region_split.h"

#include <set>

#include <gtest/gtest.h>

#include "map/rmg/grid.h"
#include "map/rmg/rng.h"
#include "map/rmg/tiles.h"
#include "map/rmg/x87.h"

namespace {

using map::rmg::grid::RmgGrid;
using map::rmg::grid::RmgScratch;

TEST(RmgRegionSplit, SizeLimitsFollowTheChoppedProduct) {
  using map::rmg::region_split::size_limit;
  EXPECT_EQ(size_limit(0, 70, 70), 490);
  EXPECT_EQ(size_limit(100, 70, 70), 5389);  // 1.1 x W x H just below 5390
  // The factor is the percentage plus 0.1: 0.6 x 4900 is 2940, but the chopped product lands just
  // below it and truncates to 2939.
  EXPECT_EQ(size_limit(50, 70, 70), 2939);
}

struct Split {
  RmgGrid grid{70, 70};
  RmgScratch scratch = RmgScratch::from_geometry(70, 70);
  map::rmg::tiles::TileIds tiles;
  map::rmg::rng::RmgRng rng = map::rmg::rng::RmgRng::seeded(21);
  map::rmg::x87::Gaussian gaussian;
  map::rmg::regions::Regions regions;
  Split() {
    tiles.shore = 600;
    tiles.water_base = 500;
    tiles.cliffs.waterfall_north = tiles.cliffs.waterfall_east = 700;
    tiles.cliffs.waterfall_south = tiles.cliffs.waterfall_west = 700;
    map::rmg::regions::RegionsContext ctx{grid, scratch, tiles, rng, 3, 4};
    regions = map::rmg::regions::run(ctx);
    map::rmg::region_split::split_oversized(ctx, gaussian, regions, 0, 70, 70);
  }
};

TEST(RmgRegionSplit, OneFlatLandMassBecomesPlateausOfListedCells) {
  const Split s;
  ASSERT_GT(s.regions.regions.size(), 2u);
  std::set<std::int32_t> ids;
  std::set<std::uint8_t> levels;
  for (const auto& region : s.regions.regions) {
    // insert reports false for an id already present, so this demands unique ids.
    EXPECT_TRUE(ids.insert(region.id).second);
    EXPECT_EQ(region.size, static_cast<std::int32_t>(region.cells.size()));
    levels.insert(region.level);
    for (const auto& [x, y] : region.cells) {
      ASSERT_EQ(s.scratch.get(x, y).region, region.id);
      ASSERT_EQ(s.grid.get(x, y)->level, region.level);
    }
  }
  EXPECT_GT(levels.size(), 1u);
  EXPECT_FALSE(levels.contains(0));  // plateau maps never take level 0

  // A second run from the same seed has to give the same regions and cells.
  const Split again;
  EXPECT_EQ(again.regions, s.regions);
  EXPECT_EQ(again.grid.cells(), s.grid.cells());
}

}  // namespace
