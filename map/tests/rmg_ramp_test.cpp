/*
 * Checks when a rectangle may be carved between two regions: its cells must belong to the two
 * given regions and be clear ground, and its corners must lie inside the playfield.
 */
#include "map/rmg/ramp.h"

#include <gtest/gtest.h>

#include "map/rmg/grid.h"

namespace {

using map::rmg::area::Rect;
using map::rmg::grid::RmgGrid;
using map::rmg::grid::RmgScratch;

TEST(RmgRamp, CarveableRectanglesJoinTwoRegionsOnClearGroundInsideThePlayfield) {
  RmgGrid grid(70, 70);
  RmgScratch scratch = RmgScratch::from_geometry(70, 70);
  for (auto& cell : scratch.cells) cell.region = 1;
  // Row 47 is the third row of the rectangle at y = 45, so that rectangle holds both regions.
  for (std::int32_t x = 50; x < 54; ++x) scratch.get(x, 47).region = 2;
  const map::playfield::PlayfieldBounds bounds{74, 2, 5, 70, 70};
  using map::rmg::ramp::rect_is_carveable;
  EXPECT_TRUE(rect_is_carveable(grid, scratch, bounds, Rect{50, 45, 4, 4}, 1, 2));
  EXPECT_TRUE(rect_is_carveable(grid, scratch, bounds, Rect{50, 45, 0, 4}, 7, 8));  // empty: corners only
  scratch.get(51, 46).region = 3;
  EXPECT_FALSE(rect_is_carveable(grid, scratch, bounds, Rect{50, 45, 4, 4}, 1, 2));  // a third region
  // Undone before the next case, so that each refusal has a single cause.
  scratch.get(51, 46).region = 1;
  grid.get_mut(52, 46)->tile = 9;
  EXPECT_FALSE(rect_is_carveable(grid, scratch, bounds, Rect{50, 45, 4, 4}, 1, 2));
  grid.get_mut(52, 46)->tile = 0;
  EXPECT_FALSE(rect_is_carveable(grid, scratch, bounds, Rect{36, 36, 4, 4}, 1, 2));  // a corner off the map
  EXPECT_FALSE(rect_is_carveable(grid, scratch, bounds, Rect{-1, 80, 4, 4}, 1, 2));
}

}  // namespace
