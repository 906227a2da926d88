/*
 * Checks the map helpers of the water pass: the change from local positions to map cells, the
 * centre of a local rectangle, and the walk over the diamond's cells.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "map/rmg/grid.h"
#include "map/rmg/water_context.h"

namespace {

namespace wc = map::rmg::water_context;
using Cell = std::pair<std::int32_t, std::int32_t>;

TEST(RmgWaterContext, LocalPositionsNameMapCells) {
  EXPECT_EQ(wc::local_to_cell(74, 0, 0), (Cell{1, 74}));
  // Here x is 3 + 1 + 1 = 5 and y is 74 - 3 + 1 = 72.
  EXPECT_EQ(wc::local_to_cell(74, 3, 1), (Cell{5, 72}));
  const map::rmg::zones::LocalRect rect{2, 5, 70, 80};
  EXPECT_EQ(wc::centre_cell(74, rect), wc::local_to_cell(74, 37, 45));
  // Odd sizes truncate.
  const map::rmg::zones::LocalRect odd{2, 5, 71, 81};
  EXPECT_EQ(wc::centre_cell(75, odd), wc::local_to_cell(75, 37, 45));
}

TEST(RmgWaterContext, CellWalkVisitsTheDiamondOnceInRowOrder) {
  for (const auto& [w, h] : {std::pair{1, 1}, std::pair{6, 4}, std::pair{13, 20}}) {
    const map::rmg::grid::RmgGrid grid(w, h);
    // The walk takes the map size, which exceeds the grid's by 4 and 12.
    const std::int32_t mw = w + 4;
    const std::int32_t mh = h + 12;
    std::vector<Cell> walked;
    wc::for_each_cell(mw, mh, [&](std::int32_t x, std::int32_t y) { walked.emplace_back(x, y); });
    std::vector<Cell> expected;
    // Diagonals of growing x + y, each by growing x, give the expected order by brute force.
    for (std::int32_t sum = 0; sum <= 3 * (mw + mh); ++sum)
      for (std::int32_t x = 0; x <= sum; ++x)
        if (grid.contains(x, sum - x)) expected.emplace_back(x, sum - x);
    EXPECT_EQ(walked, expected) << w << "x" << h;
  }
}

}  // namespace
