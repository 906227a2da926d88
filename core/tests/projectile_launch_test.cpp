#include "sim/projectile/launch.h"

#include <gtest/gtest.h>

#include <bit>

#include "sim/projectile/geometry.h"
#include "sim/rng/sim_rng.h"
#include "util/retail_trig.h"

namespace {

using namespace sim::projectile;
using namespace sim::projectile::launch;
using sim::rng::SimRng;
using util::native_x87::NativeF64Bits;
using util::native_x87::X87Chop53;

NativeF64Bits f64(double v) { return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(v)); }
std::uint64_t bits_of(const X87Value& v) { return *X87Chop53::store_f64(v); }

TEST(ProjectileLaunch, ArcAngleCases) {
  // A target above the firer always gets the fixed angle.
  for (const std::int32_t v : {1, 50, 400}) {
    EXPECT_EQ(bits_of(*arc_angle(900, 1, v, f64(6.0), false)), 0x3FE921D9F4D37C12ull);
  }
  // Straight below: fired straight up (the arc cosine of 0); no distance
  // and no height has no solution.
  const auto up = arc_angle(0, -500, 40, f64(6.0), true);
  ASSERT_TRUE(up.has_value());
  EXPECT_EQ(*up, *X87Chop53::load_f64(*X87Chop53::store_f64(
                     util::retail_trig::AcosTable::retail().acos_lookup(X87Value::zero()).second)));
  EXPECT_FALSE(arc_angle(0, 0, 40, f64(6.0), true).has_value());
  // Too slow for the distance: a negative discriminant.
  EXPECT_FALSE(arc_angle(5000, 0, 10, f64(6.0), false).has_value());
  EXPECT_FALSE(fireat_arc_pitch(5000, 0, 10, f64(6.0), false).has_value());
  // v^2 = 100, x = 10, g = 1, level: the high arc is the steeper one.
  const auto low = arc_angle(10, 0, 10, f64(1.0), false);
  const auto high = arc_angle(10, 0, 10, f64(1.0), true);
  ASSERT_TRUE(low && high);
  EXPECT_TRUE(X87Chop53::compare(*high, *low) > 0);
}

TEST(ProjectileLaunch, FireAtLaunchSeedsPitchesAndRescales) {
  FireAtLaunch shot;
  shot.fixed_facing = 0x3FFF;
  shot.pitch_rule = PitchRule::Level;
  shot.speed = 0;
  shot.delta = {1000, 0, 0};
  // A zero speed seeds (100, 0) before turning; level pitch keeps it.
  const auto still = fireat_launch(shot);
  ASSERT_TRUE(still.has_value());
  EXPECT_EQ(still->speed, 0);
  EXPECT_EQ(still->velocity.x, f64(100.0));
  EXPECT_EQ(still->velocity.z.bits() & ~util::native_x87::kF64Sign, 0u);
  // The aimed rule is exactly level up to |dz| = 200.
  shot.pitch_rule = PitchRule::Aimed;
  shot.speed = 40;
  shot.delta = {1000, 0, 200};
  const auto level = fireat_launch(shot);
  EXPECT_EQ(level->speed, 40);
  EXPECT_EQ(level->velocity.z.bits() & ~util::native_x87::kF64Sign, 0u);
  shot.delta = {1000, 0, 201};
  EXPECT_GT(std::bit_cast<double>(fireat_launch(shot)->velocity.z.bits()), 0.0);
  // A short shot's speed is half the distance; a homing one leaves at 1
  // with a velocity of length 1.
  shot.delta = {30, 0, 0};
  EXPECT_EQ(fireat_launch(shot)->speed, 15);
  shot.homing = true;
  const auto homing = fireat_launch(shot);
  EXPECT_EQ(homing->speed, 1);
  EXPECT_EQ(magnitude_int(homing->velocity), 1);
  // Radial fire keeps min(speed, d3 / 2) even when homing.
  shot.radial_segments = 4;
  EXPECT_EQ(fireat_launch(shot)->speed, 15);
}

TEST(ProjectileLaunch, ScatterDrawsTwiceAndScalesFlakByRange) {
  SimRng rng(7);
  SimRng reference(7);
  const Point3 delta{500, 300, 0};
  // Flak with range 0 scatters by 0 but still draws twice.
  EXPECT_EQ(fireat_launch_scatter(delta, 0, 100, 0, true, rng), delta);
  reference.next_range_i32_inclusive(0, 100);
  reference.next_range_i32_inclusive(0, 2147483646);
  EXPECT_EQ(rng.state(), reference.state());
  EXPECT_EQ(flak_scatter_distance({3, 4, 0}), 5);
  EXPECT_EQ(scatter_delta({10, 20, 30}, 0, 12345), (Point3{10, 20, 30}));
}

TEST(ProjectileLaunch, DistanceAndHighArc) {
  EXPECT_EQ(fireat_launch_distance({0, 0}, {300, 400}, false), 500);
  EXPECT_EQ(fireat_launch_distance({0, 0}, {300, 400}, true), 500);
  EXPECT_TRUE(high_arc_root(true, {0, 0, 0}, std::nullopt));
  EXPECT_FALSE(high_arc_root(false, {0, 0, 0}, std::nullopt));
  EXPECT_TRUE(high_arc_root(false, {0, 0, 0}, Point3{30, 40, 60}));
  EXPECT_FALSE(high_arc_root(false, {0, 0, 0}, Point3{30, 40, 50}));
}

TEST(ProjectileLaunch, LeadAimWithoutSpeedKeepsTheTarget) {
  // Dividing by a zero speed gives an infinite lead, whose conversion's low
  // word is 0: no offset.
  EXPECT_EQ(lead_aim({100, 200, 0}, 0x4000, 900, 0, 8), (Point3{100, 200, 0}));
  // The conversion's other ends at speed 0: an undefined lead (0 / 0), a
  // negative infinite one and a standing target all give the low word 0.
  EXPECT_EQ(lead_aim({100, 200, 0}, 0x4000, 0, 0, 8), (Point3{100, 200, 0}));
  EXPECT_EQ(lead_aim({100, 200, 0}, 0x4000, 900, 0, -8), (Point3{100, 200, 0}));
  EXPECT_EQ(lead_aim({100, 200, 0}, 0x4000, 900, 0, 0), (Point3{100, 200, 0}));
}

TEST(ProjectileLaunch, SpecialKinds) {
  SimRng rng(11);
  SimRng reference(11);
  // Airburst: one draw; speed 9 gives a zero velocity.
  const ProjectileVelocity slow = airburst_launch_velocity(9, rng);
  reference.next_range_i32_inclusive(0, 32);
  EXPECT_EQ(rng.state(), reference.state());
  for (const NativeF64Bits c : {slow.x, slow.y, slow.z}) EXPECT_EQ(c.bits() & ~util::native_x87::kF64Sign, 0u);
  // The Onyx form falls straight down; the negation wraps.
  const ProjectileVelocity onyx = onyx_airburst_launch_velocity(INT32_MIN, rng);
  reference.next_range_i32_inclusive(0, 31);
  EXPECT_EQ(rng.state(), reference.state());
  EXPECT_EQ(onyx.z, f64(-2147483648.0));
  // A shrapnel fragment aimed at its own source leaves at about 45 degrees.
  const ProjectileVelocity fragment = shrapnel_launch_velocity({50, 50}, {50, 50}, 30, false);
  const double z = std::bit_cast<double>(fragment.z.bits());
  EXPECT_GT(z, 20.0);
  EXPECT_LT(z, 22.0);
  EXPECT_EQ(magnitude_int(fragment), 30);
  // Missiles leave almost straight up.
  const ProjectileVelocity missile = missile_launch_velocity(f64(20.0));
  EXPECT_GT(std::bit_cast<double>(missile.z.bits()), 19.99);
  EXPECT_LT(std::bit_cast<double>(missile.x.bits()), 0.01);
}

}  // namespace
