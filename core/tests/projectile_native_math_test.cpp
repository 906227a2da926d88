#include "sim/projectile/native_math.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "sim/projectile/geometry.h"
#include "util/direction_tables/native_angle.h"

namespace {

using sim::projectile::ProjectileCoord;
using sim::projectile::ProjectileVelocity;
using util::native_x87::NativeF64Bits;
using util::native_x87::X87Chop53;
using util::native_x87::X87Value;
namespace native_math = sim::projectile::native_math;

std::uint32_t single_of(const X87Value& v) { return *X87Chop53::store_f32(v); }
NativeF64Bits f64(double v) { return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(v)); }
X87Value x87(double v) { return *X87Chop53::load_f64(std::bit_cast<std::uint64_t>(v)); }

// Expected roots: the table rule (sqrt of 1 + i/8192, or of 2 (1 + i/8192)
// for odd exponents, cut to 23 fraction bits) worked out by hand.
TEST(ProjectileNativeMath, SquareRootReadsTheRetailTable) {
  struct Case {
    std::int32_t input;
    std::uint32_t single;
  };
  for (const Case c : {Case{0, 0x00000000}, Case{2, 0x3FB504F3}, Case{3, 0x3FDDB3D7}, Case{4, 0x40000000},
                       Case{5, 0x400F1BBC}, Case{7, 0x402953FD}, Case{10000, 0x42C80000}, Case{1000000, 0x447A0000}}) {
    EXPECT_EQ(single_of(native_math::sqrt(X87Chop53::load_i32(c.input))), c.single) << c.input;
  }
  // length3 sums the first two squares of the order first: (3, 4, 0) is 5.
  const ProjectileVelocity v{f64(0.0), f64(3.0), f64(4.0)};
  EXPECT_EQ(single_of(native_math::length3(v, native_math::kYzx)), 0x40A00000u);
  EXPECT_EQ(single_of(native_math::length2(f64(6.0), f64(8.0))), 0x41200000u);
}

TEST(ProjectileNativeMath, ArcTangentSpecialCasesAndTable) {
  const auto pi = x87(3.141592653589793);
  const auto& table = util::direction_tables::native_angle::atan_bits();
  // d = 0: the single-precision quarter turns.
  EXPECT_EQ(single_of(native_math::atan(x87(1.0), x87(0.0))), 0x3FC90FDBu);
  EXPECT_EQ(single_of(native_math::atan(x87(-3.0), x87(0.0))), 0xBFC90FDBu);
  EXPECT_TRUE(native_math::atan(x87(0.0), x87(0.0)).is_zero());
  // n = 0 reads entry 0; a negative denominator takes pi minus it.
  EXPECT_TRUE(native_math::atan(x87(0.0), x87(5.0)).is_zero());
  EXPECT_EQ(native_math::atan(x87(0.0), x87(-1.0)), pi);
  // 1/1 is 40.96 table steps: entry 40, no interpolation; signs mirror it.
  const X87Value e40 = *X87Chop53::load_f32(table[40]);
  EXPECT_EQ(native_math::atan(x87(1.0), x87(1.0)), e40);
  EXPECT_EQ(native_math::atan(x87(-1.0), x87(1.0)), X87Chop53::neg(e40));
  EXPECT_EQ(native_math::atan(x87(1.0), x87(-1.0)), X87Chop53::sub(pi, e40));
  // A ratio far beyond the table is a quarter turn.
  EXPECT_EQ(single_of(native_math::atan(x87(1.0e6), x87(1.0))), 0x3FC90FDBu);
  // Exactly five table steps falls back to the exact arc tangent.
  const double step = static_cast<double>(std::bit_cast<float>(0x3CC7FE84u));
  const auto exact = util::direction_tables::native_angle::native_atan2_f32_x87(
      util::native_x87::NativeF32Bits::from_bits(std::bit_cast<std::uint32_t>(static_cast<float>(step * 5))),
      util::native_x87::NativeF32Bits::from_bits(0x3F800000));
  EXPECT_EQ(native_math::atan(x87(static_cast<float>(step * 5)), x87(1.0)), exact);
}

TEST(ProjectileNativeMath, PitchAndTurn) {
  // Level, straight up and straight down.
  EXPECT_EQ(native_math::pitch({f64(1.0), f64(0.0), f64(0.0)}), 0x3FFF);
  EXPECT_EQ(native_math::pitch({f64(0.0), f64(0.0), f64(1.0)}), 0x0000);
  EXPECT_EQ(native_math::pitch({f64(0.0), f64(0.0), f64(-1.0)}), 0x7FFF);
  // A vertical vector turns with a horizontal part of length 100; facing
  // 0x3FFF is 0 radians (+x).
  const ProjectileVelocity turned = native_math::turn_xy({f64(0.0), f64(0.0), f64(5.0)}, 0x3FFF);
  EXPECT_EQ(turned.x, f64(100.0));
  EXPECT_EQ(turned.y, f64(-0.0));
  EXPECT_EQ(turned.z, f64(5.0));
  // A level vector keeps its horizontal part when pitched level (no
  // division by the cosine of a zero pitch).
  const ProjectileVelocity level = native_math::apply_pitch({f64(30.0), f64(0.0), f64(0.0)}, 0x3FFF, native_math::kXyz);
  EXPECT_EQ(level.x, f64(30.0));
  EXPECT_EQ(level.z, f64(0.0));
}

TEST(ProjectileGeometry, StepTowardAndDistances) {
  using sim::projectile::step_toward;
  EXPECT_EQ(step_toward({0, 0, 0}, {300, 100, 0}, 100), (ProjectileCoord{100, 33, 0}));
  EXPECT_EQ(step_toward({0, 0, 0}, {300, -100, 0}, 300), (ProjectileCoord{300, -100, 0}));
  EXPECT_EQ(step_toward({5, 5, 5}, {300, 100, 0}, 0), (ProjectileCoord{5, 5, 5}));
  EXPECT_EQ(step_toward({5, 5, 5}, {300, 100, 0}, -4), (ProjectileCoord{5, 5, 5}));
  EXPECT_EQ(sim::projectile::proximity_check_distance({3, 4, 0}, {0, 0, 0}), 5);
  EXPECT_EQ(sim::projectile::proximity_initial_distance({7, 7, 7}, {7, 7, 7}), 0);
  // Components of 2^25 and more take the vector path, without overflow.
  EXPECT_EQ(sim::projectile::proximity_check_distance({1 << 26, 0, 0}, {0, 0, 0}), 1 << 26);
  EXPECT_EQ(sim::projectile::proximity_initial_distance({0, 0, 0}, {0, 3 << 25, 4 << 25}), 5 << 25);
}

TEST(ProjectileGeometry, VerticalRampOfAZeroVelocityGoesAlongX) {
  const ProjectileVelocity v = sim::projectile::vertical_velocity_ramp({f64(0.0), f64(-0.0), f64(0.0)}, 50, 60);
  EXPECT_EQ(v.x, f64(50.0));
  EXPECT_EQ(v.y, f64(-0.0));
  EXPECT_EQ(v.z, f64(0.0));
  // At or above the maximum the velocity is kept.
  const ProjectileVelocity fast{f64(60.0), f64(0.0), f64(0.0)};
  EXPECT_EQ(sim::projectile::vertical_velocity_ramp(fast, 3, 60), fast);
}

}  // namespace
