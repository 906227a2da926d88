/*
 * Checks blending of integer coordinates and squared distances between them, chiefly at the edges
 * of 32-bit arithmetic. The flags of the distance calls decide whether a sum beyond that range
 * wraps, saturates or is returned in full.
 */
#include "util/native_coord.h"

#include <gtest/gtest.h>

#include <bit>

namespace {

using namespace util::native_coord;
using util::native_x87::X87Chop53;

TEST(NativeCoord, Interpolate) {
  auto half = *X87Chop53::load_f64(std::bit_cast<std::uint64_t>(0.5));
  auto third = *X87Chop53::div(X87Chop53::load_i32(1), X87Chop53::load_i32(3));
  EXPECT_EQ(interpolate(Xy{0, 0}, Xy{100, 200}, half), (Xy{50, 100}));
  // 200 / 3 = 66.67 gives 66, so the fraction is dropped.
  EXPECT_EQ(interpolate(Xy{0, 0}, Xy{100, 200}, third), (Xy{33, 66}));
  EXPECT_EQ(interpolate(Xyz{-10, 7, 1000}, Xyz{10, 7, -1000}, half), (Xyz{0, 7, 0}));
  // Far beyond the i32 range the low 32 bits are kept.
  auto big = X87Chop53::load_i32(4);
  // 4 x (2^31 - 1) = 2^33 - 4, whose low 32 bits are 0xFFFFFFFC, or -4.
  EXPECT_EQ(interpolate(Xy{0, 0}, Xy{INT32_MAX, 0}, big), (Xy{static_cast<std::int32_t>(0xFFFFFFFCu), 0}));
}

TEST(NativeCoord, SquaredDistances) {
  // 50000^2 = 2500000000, and less 2^32 that is -1794967296.
  EXPECT_EQ(squared_xy_leptons_for_map({0, 0}, {50000, 0}, false), -1794967296);
  EXPECT_EQ(squared_xy_leptons_for_map({0, 0}, {50000, 0}, true), 2500000000);
  // With only the first flag set the same sum stops at INT32_MAX.
  EXPECT_EQ(squared_xy_distance_for_map({0, 0}, {50000, 0}, true, false), 2147483647);
  EXPECT_EQ(squared_xy_distance_for_map({0, 0}, {50000, 0}, false, false), -1794967296);
  EXPECT_EQ(squared_xy_distance_for_map({0, 0}, {30000, 40000}, true, true), 2500000000);
  EXPECT_EQ(squared_xy_distance_for_map({1, 2}, {4, 6}, true, false), 25);
  EXPECT_EQ(squared_xyz_leptons_for_map({1, 2, 3}, {2, 4, 6}, false), 14);
  EXPECT_EQ(squared_xyz_leptons_for_map({0, 0, 0}, {40000, 0, 30000}, true), 2500000000);
  // Extreme coordinates wrap without undefined behaviour.
  EXPECT_EQ(squared_xy_distance_for_map({INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}, true, false), 2);
}

}  // namespace
