/*
 * Pins the direction table's order: index 0 points to smaller y, index 3 diagonally to larger x
 * and y, and XOR 4 turns around.
 */
#include "map/rmg/urban_records.h"

#include <gtest/gtest.h>

namespace {

TEST(RmgUrbanRecords, EachDirectionsOppositeIsItsIndexXorFour) {
  const auto& d = map::rmg::urban_records::kDirections;
  EXPECT_EQ(d[0], (std::pair<std::int32_t, std::int32_t>{0, -1}));
  EXPECT_EQ(d[3], (std::pair<std::int32_t, std::int32_t>{1, 1}));
  for (std::size_t i = 0; i < d.size(); ++i) {
    EXPECT_EQ(d[i].first, -d[i ^ 4].first);
    EXPECT_EQ(d[i].second, -d[i ^ 4].second);
  }
}

}  // namespace
