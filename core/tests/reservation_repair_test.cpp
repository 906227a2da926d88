#include "sim/occupancy/reservation_repair.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using sim::movement::locomotor::MovementLayer;
using sim::occupancy::CellRect;
using sim::occupancy::OccupancyGrid;

TEST(ReservationRepair, TheFirstGroundBuildingOfEachCellOtherThanTheClearedOneIsMarkedAgain) {
  OccupancyGrid occupancy;
  // (0, 0): the cleared building stands first, so the one behind it is not
  // considered.
  occupancy.add(0, 0, 5, MovementLayer::Ground, std::nullopt, true);
  occupancy.add(0, 0, 6, MovementLayer::Ground, std::nullopt, true);
  // (1, 0) and (1, 1): a unit before the building does not count; the
  // building is marked once per cell.
  occupancy.add(1, 0, 9, MovementLayer::Ground, std::nullopt, false);
  occupancy.add(1, 0, 6, MovementLayer::Ground, std::nullopt, true);
  occupancy.add(1, 1, 6, MovementLayer::Ground, std::nullopt, true);
  // (2, 0): a building on the bridge layer only.
  occupancy.add(2, 0, 7, MovementLayer::Bridge, std::nullopt, true);
  occupancy.add(2, 1, 4, MovementLayer::Ground, std::nullopt, true);
  // Outside the rectangle.
  occupancy.add(3, 0, 8, MovementLayer::Ground, std::nullopt, true);

  std::vector<std::uint64_t> marked;
  sim::occupancy::repair_base_reservations_after_clear(occupancy, nullptr, CellRect{0, 0, 3, 2}, 5,
                                                       [&](std::uint64_t building) { marked.push_back(building); });
  EXPECT_EQ(marked, (std::vector<std::uint64_t>{6, 6, 4}));

  marked.clear();
  sim::occupancy::repair_base_reservations_after_clear(occupancy, nullptr, CellRect{0, 0, 0, 2}, 5,
                                                       [&](std::uint64_t building) { marked.push_back(building); });
  EXPECT_TRUE(marked.empty());
}

}  // namespace
