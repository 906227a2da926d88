#include "util/native_ballistics.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "util/native_x87/sqrt_approx.h"

namespace {

using namespace util::native_ballistics;
using util::native_x87::NativeF64Bits;
using util::native_x87::X87Chop53;

TEST(NativeBallistics, ZeroGravity) {
  GravitySetting none = GravitySetting::integer(0);
  EXPECT_TRUE(ballistic_gravity(none, false).is_zero());
  for (std::int32_t range : {0, 1, 1000, INT32_MAX}) EXPECT_EQ(ballistic_launch_speed(range, none, false), 0);
  for (std::int32_t speed : {0, 10, 1000}) {
    for (std::int32_t distance : {0, 500, 100000}) {
      for (std::int32_t height : {-1000, 0, 1000})
        EXPECT_TRUE(ballistic_can_reach(speed, distance, height, none, false));
    }
  }
}

TEST(NativeBallistics, LaunchSpeeds) {
  GravitySetting six = GravitySetting::integer(6);
  EXPECT_EQ(ballistic_launch_speed(0, six, false), 0);
  // p = 7199.999999999999, cut to the single 7199.99951171875 before the root.
  auto root = util::native_x87::sqrt_approx_f32(*X87Chop53::load_f32(std::bit_cast<std::uint32_t>(7199.99951171875f)));
  EXPECT_EQ(ballistic_launch_speed(1000, six, false), static_cast<std::int32_t>(std::bit_cast<float>(*root)));
  EXPECT_EQ(ballistic_launch_speed(1000, six, false), 84);
  auto floating =
      util::native_x87::sqrt_approx_f32(*X87Chop53::load_f32(std::bit_cast<std::uint32_t>(3599.999755859375f)));
  EXPECT_EQ(ballistic_launch_speed(1000, six, true), static_cast<std::int32_t>(std::bit_cast<float>(*floating)));
  EXPECT_EQ(*X87Chop53::store_f64(ballistic_gravity(six, true)), std::bit_cast<std::uint64_t>(3.0));
  // A negative range gives the root of the magnitude.
  EXPECT_EQ(ballistic_launch_speed(-1000, six, false), 84);
  GravitySetting helios = GravitySetting::helios(NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(6.0)));
  EXPECT_EQ(ballistic_launch_speed(1000, helios, false), 84);
}

TEST(NativeBallistics, Reach) {
  GravitySetting six = GravitySetting::integer(6);
  // A speed of 0 reaches only under zero gravity.
  EXPECT_FALSE(ballistic_can_reach(0, 100, 0, six, false));
  EXPECT_FALSE(ballistic_can_reach(0, 0, 0, six, false));
  // At the launch speed for a range the target at that range is reached,
  // and one far beyond is not.
  std::int32_t speed = ballistic_launch_speed(5000, six, false);
  EXPECT_TRUE(ballistic_can_reach(speed, 5000, 0, six, false));
  EXPECT_FALSE(ballistic_can_reach(speed, 20000, 0, six, false));
  EXPECT_TRUE(ballistic_can_reach(-speed, -5000, 0, six, false));
  // Straight up: Delta = v^4 - 2 g h v^2 - g^2 d^2 with d = 0.001.
  EXPECT_TRUE(ballistic_can_reach(100, 0, 800, six, false));
  EXPECT_FALSE(ballistic_can_reach(100, 0, 900, six, false));
  // Exactly zero discriminant: v^4 = 2 g h v^2 with d^2 = 10^-6 cannot be
  // exact, so use g = 0 and a zero speed: Delta = 0, B = 0.
  EXPECT_TRUE(ballistic_can_reach(0, 100, 50, GravitySetting::integer(0), false));
  EXPECT_TRUE(ballistic_can_reach(INT32_MIN, INT32_MAX, INT32_MIN, GravitySetting::integer(-9), true));
}

TEST(NativeBallisticsDeathTest, NonFiniteHeliosGravityStops) {
  GravitySetting bad = GravitySetting::helios(NativeF64Bits::from_bits(0x7FF8000000000000));
  EXPECT_DEATH(ballistic_gravity(bad, false), "the Helios Gravity= reader drops a non-finite value");
}

}  // namespace
