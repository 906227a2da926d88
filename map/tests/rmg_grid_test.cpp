/*
 * Checks the ground a random map is built on: how size settings become a width and height, which
 * cells of the square array lie inside the map's diamond, and what a lookup outside it yields.
 * Outside writes share one dummy cell that keeps what was last put in it, so their order matters.
 * Scratch cells follow the same geometry as the grid.
 */
#include "map/rmg/grid.h"

#include <gtest/gtest.h>

#include "map/rmg/options.h"

namespace {

using map::rmg::grid::RmgGrid;
using map::rmg::grid::RmgScratch;
using map::rmg::options::RmgOptions;

// Sizes 0 to 3 go from the low to the high endpoint in thirds and drop the fraction: for 2
// players, with endpoints 70 and 80, size 2 is 70 + 20/3 = 76. Above 8 players the expected
// endpoints match 100 and 120 times the square root of players / 8, so 9 players give 106 and 127.
TEST(RmgGrid, DimensionsInterpolateThePlayerCountsEndpoints) {
  struct Case {
    std::int32_t players, width, height, w, h;
  };
  const Case cases[] = {
      {2, 0, 0, 70, 70},     {2, 1, 2, 73, 76},   {2, 3, 3, 80, 80},    {8, 7, 4, 500, 160},
      {8, 0, 3, 100, 120},   {9, 0, 3, 106, 127}, {12, 0, 3, 122, 146}, {120, 0, 3, 387, 464},
      {120, 5, 4, 464, 464}, {1, 0, 3, 70, 80},   {6, 2, 1, 96, 93},
  };
  for (const Case& c : cases) {
    RmgOptions o;
    o.num_players = c.players;
    o.width = c.width;
    o.height = c.height;
    EXPECT_EQ(map::rmg::grid::generated_dimensions(o), std::pair(c.w, c.h)) << c.players << " " << c.width;
  }
  EXPECT_EQ(map::rmg::grid::dimension_endpoints(9), std::pair(106, 127));
}

TEST(RmgGrid, TheDiamondBoundsTheMap) {
  // Margins of 4 and 12 make the working size 74 by 92, hence a side of 74 + 92 + 1 = 167. A cell
  // inside the map has x + y above 74: (38, 37) sums to 75, (37, 37) just to 74.
  RmgGrid grid(70, 80);
  EXPECT_EQ(grid.side(), 167u);
  EXPECT_EQ(grid.map_width(), 74);
  EXPECT_EQ(grid.diamond_limit(), 74 + 2 * 92);
  EXPECT_EQ(grid.cells().size(), 2u * 167 * 167);
  EXPECT_NE(grid.get(38, 37), nullptr);
  EXPECT_EQ(grid.get(37, 37), nullptr);
  EXPECT_NE(grid.get(10, 10 + 73), nullptr);  // y - x = MW - 1
  EXPECT_EQ(grid.get(10, 10 + 74), nullptr);  // y - x = MW
  EXPECT_EQ(grid.get(-1, 80), nullptr);
  const auto& cell = *grid.get(38, 37);
  EXPECT_EQ(cell.tile, 0xFFFFu);
  EXPECT_EQ(cell.overlay, -1);
  EXPECT_EQ(cell.level, 4);
  EXPECT_EQ(grid.dummy().level, 0);
}

TEST(RmgGrid, WritesOutsideTheMapLandInTheDummy) {
  RmgGrid grid(70, 70);
  const auto before = grid.cells();
  grid.cell_native(-1, 5).level = 9;
  EXPECT_EQ(grid.dummy_x(), -1);
  EXPECT_EQ(grid.dummy_y(), 5);
  EXPECT_EQ(grid.cells(), before);
  EXPECT_EQ(grid.cell_native(0, 0).level, 9);  // whatever the last outside write left
  grid.cell_native(40, 40).level = 7;
  EXPECT_EQ(grid.get(40, 40)->level, 7);
  const auto ref = grid.cell_ref(3, 2);
  EXPECT_TRUE(ref.is_dummy);
  EXPECT_EQ(ref.x, 3);
  EXPECT_FALSE(grid.cell_ref(40, 40).is_dummy);
}

TEST(RmgGrid, ScratchCellsKnowTheirCoordinatesInsideTheMap) {
  const RmgScratch scratch = RmgScratch::from_geometry(70, 80);
  EXPECT_EQ(scratch.cells.size(), 167u * 167);
  EXPECT_EQ(scratch.cell_masks.size(), 2u * 167 * 167);
  EXPECT_EQ(scratch.cell_masks.front(), -1);
  EXPECT_EQ(scratch.cell_flags.back(), 1);
  EXPECT_EQ(scratch.get(38, 37).x, 38);
  EXPECT_EQ(scratch.get(38, 37).y, 37);
  EXPECT_EQ(scratch.get(37, 37).x, 0);  // outside the diamond
  EXPECT_EQ(scratch.get(37, 37).region, 0);
  EXPECT_EQ(scratch.get(166, 166).y, 0);
}

TEST(RmgGrid, SeedSelectionsEndInSed) {
  // The dot is required but a name before it is not, and case is ignored.
  for (auto name : {"MAP.SED", "a.Sed", "x.sed", ".sed"}) EXPECT_TRUE(map::rmg::grid::is_seed_selection(name)) << name;
  for (auto name : {"sed", "map.sed.ini", "", "sed."}) EXPECT_FALSE(map::rmg::grid::is_seed_selection(name)) << name;
}

}  // namespace
