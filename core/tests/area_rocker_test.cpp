/*
 * Checks how area damage becomes a rocking force and where the centre point of that force lies:
 * the force is the damage over 100, there is none at 0.3 or below, and 4.0 is the ceiling.
 */
#include "sim/combat/area_rocker.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <optional>

namespace {

using sim::combat::area_rocker::center_point;
using sim::combat::area_rocker::rocking_force;

float single(std::uint32_t bits) { return std::bit_cast<float>(bits); }

TEST(AreaRocker, TheForceFollowsTheDamageBetweenItsLimits) {
  EXPECT_FALSE(rocking_force(0));
  EXPECT_FALSE(rocking_force(30));  // exactly 0.3 rocks nothing
  EXPECT_FALSE(rocking_force(-500));
  ASSERT_TRUE(rocking_force(31));
  EXPECT_FLOAT_EQ(single(rocking_force(31)->bits()), 0.31f);
  ASSERT_TRUE(rocking_force(400));
  ASSERT_TRUE(rocking_force(1000));
  // 1000 would give 10.0 and 400 gives exactly 4.0, so both must end at the same bits.
  EXPECT_EQ(rocking_force(1000)->bits(), rocking_force(400)->bits());
  EXPECT_EQ(single(rocking_force(1000)->bits()), 4.0f);
}

TEST(AreaRocker, TheCentrePointLiesTenLeptonsTowardTheAttacker) {
  const std::array<std::int32_t, 3> object{1000, 1000, 0};
  EXPECT_EQ(center_point(object, {2000, 1000, 0}), (std::array<std::int32_t, 3>{1010, 1000, 0}));
  // The attacker lies 1000 leptons down the y axis, so y drops by ten, from 1000 to 990.
  EXPECT_EQ(center_point(object, {1000, 0, 0}), (std::array<std::int32_t, 3>{1000, 990, 0}));
  // The attacker itself: no direction, its own point.
  EXPECT_EQ(center_point(object, object), object);
  // Up and away along the height too.
  EXPECT_EQ(center_point(object, {1000, 1000, 520}), (std::array<std::int32_t, 3>{1000, 1000, 10}));
}

}  // namespace
