/*
 * Checks the per-house counters that record how many sensors cover each fog cell, and the queries
 * that read them. Each house has a row-major list of signed counts, and a point is sensed while
 * its cell's count is above zero. Writes create or refill a house's list, while queries and
 * refused writes leave the map of houses as it was. Disguise detection keeps its own lists and
 * changes whole circles at a time.
 */
#include "sim/vision/sensors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

namespace sensors = sim::vision::sensors;
using sim::vision::Cell;
using sim::vision::FogState;
using sim::vision::InternedId;

const InternedId kRed{1};
const InternedId kBlue{2};

TEST(Sensors, CirclesAreStrictAndClippedToTheFog) {
  const FogState fog(10, 10);
  // A cell belongs when dx² + dy² is below the squared radius: (2, 2) gives 8 < 9 and is in, (3,
  // 0) gives 9 and is out.
  EXPECT_EQ(sensors::sensor_circle_cells(fog, 0, 0, 3),
            (std::vector<Cell>{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}));
  const FogState wide(40, 40);
  const std::vector<std::size_t> inside = {0, 1, 9, 25, 45, 69};
  for (std::uint16_t r = 0; r < inside.size(); ++r) {
    EXPECT_EQ(sensors::sensor_circle_cells(wide, 20, 20, r).size(), inside[r]) << "radius " << r;
  }
  // The largest radius walks the map, not the circle.
  EXPECT_EQ(sensors::sensor_circle_cells(fog, 5, 5, 65535).size(), 100u);
}

TEST(Sensors, CountersWrapOrStopAtZeroAndRefuseCellsOffTheFog) {
  FogState fog(10, 10);
  // Nothing is subtracted at zero, yet the list is created, which at() on the next line relies on.
  // Cell (2, 2) has index 2 * 10 + 2 = 22.
  EXPECT_FALSE(sensors::decrement_sensor_at_if_positive(fog, kRed, 2, 2));
  EXPECT_EQ(fog.sensors_by_house.at(kRed)[22], 0);
  EXPECT_TRUE(sensors::decrement_sensor_at_unconditional(fog, kRed, 2, 2));
  EXPECT_EQ(fog.sensors_by_house.at(kRed)[22], -1);
  EXPECT_TRUE(sensors::increment_sensor_at(fog, kRed, 2, 2));
  // The count went from -1 back to 0, which does not sense; one more increment is needed.
  EXPECT_FALSE(sensors::senses_point_for_house(fog, kRed, 2 * 256 + 10, 2 * 256, std::nullopt));
  EXPECT_TRUE(sensors::increment_sensor_at(fog, kRed, 2, 2));
  EXPECT_TRUE(sensors::senses_point_for_house(fog, kRed, 2 * 256 + 10, 2 * 256, std::nullopt));
  EXPECT_TRUE(sensors::decrement_sensor_at_if_positive(fog, kRed, 2, 2));
  EXPECT_FALSE(sensors::senses_point_for_house(fog, kRed, 2 * 256, 2 * 256, std::nullopt));

  // A list of the wrong length is refilled before a write.
  fog.sensors_by_house[kRed].resize(3, 7);
  EXPECT_TRUE(sensors::increment_sensor_at(fog, kRed, 0, 0));
  EXPECT_EQ(fog.sensors_by_house.at(kRed), ([] {
              std::vector<std::int16_t> list(100, 0);
              list[0] = 1;
              return list;
            }()));

  // Each coordinate needs its own bounds check: (10, 0) would give index 10, which is cell (0, 1),
  // and (-1, 3) would give 29, which is cell (9, 2).
  for (const auto& [x, y] : std::vector<std::pair<std::int32_t, std::int32_t>>{{10, 0}, {0, 10}, {-1, 3}}) {
    EXPECT_FALSE(sensors::increment_sensor_at(fog, kBlue, x, y));
    EXPECT_FALSE(sensors::decrement_sensor_at_unconditional(fog, kBlue, x, y));
  }
  EXPECT_FALSE(fog.sensors_by_house.contains(kBlue));
}

TEST(Sensors, BuildingsAreSensedAtTheirFoundationsMiddle) {
  FogState fog(20, 20);
  ASSERT_TRUE(sensors::increment_sensor_at(fog, kRed, 11, 11));
  // The centre of cell 10. A 3 x 3 foundation starting there covers cells 10 to 12, so its middle
  // is the sensed cell 11; without a foundation the point's own cell is looked up.
  const std::int32_t corner = 10 * 256 + 128;
  EXPECT_TRUE(sensors::senses_point_for_house(fog, kRed, corner, corner, std::pair{3, 3}));
  EXPECT_FALSE(sensors::senses_point_for_house(fog, kRed, corner, corner, std::nullopt));
  EXPECT_FALSE(sensors::senses_point_for_house(fog, kBlue, corner, corner, std::pair{3, 3}));
  EXPECT_FALSE(sensors::senses_point_for_house(fog, kRed, -1, corner, std::nullopt));
  EXPECT_FALSE(fog.sensors_by_house.contains(kBlue));
}

TEST(Sensors, DisguiseDetectionCountsCirclesWithoutAFloor) {
  FogState fog(10, 10);
  sensors::disguise_detect_add_at(fog, kRed, 5, 5, 2);
  EXPECT_TRUE(sensors::detects_disguise_for_house(fog, kRed, 4, 6));
  EXPECT_FALSE(sensors::detects_disguise_for_house(fog, kRed, 7, 5));
  sensors::disguise_detect_remove_at(fog, kRed, 5, 5, 2);
  sensors::disguise_detect_remove_at(fog, kRed, 5, 5, 2);
  // One add and two removes leave 1 - 2 = -1, so a later add would only bring the cell back to 0.
  EXPECT_EQ(fog.disguise_detect_by_house.at(kRed)[5 * 10 + 5], -1);
  EXPECT_FALSE(sensors::detects_disguise_for_house(fog, kRed, 5, 5));
  EXPECT_FALSE(sensors::detects_disguise_for_house(fog, kBlue, 5, 5));
  EXPECT_FALSE(sensors::detects_disguise_for_house(fog, kRed, 10, 5));
}

}  // namespace
