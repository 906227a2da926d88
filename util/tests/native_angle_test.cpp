/*
 * Checks the arc tangent table and the conversions between coordinate deltas, angles and 16-bit
 * facings against exact numbers. A delta becomes an angle through native_atan2_f32_x87 and then a
 * facing through facing16_from_angle; radians_from_facing16 leads back. The results carry the
 * coarseness of the table, so the expected values must not be replaced by those of the standard
 * math functions.
 */
#include "util/direction_tables/native_angle.h"

#include <gtest/gtest.h>

#include <bit>

namespace {

using namespace util::direction_tables::native_angle;
using util::native_x87::NativeF32Bits;
using util::native_x87::X87Chop53;
using util::native_x87::X87Value;

// Dereferences the result unchecked, as as_double does with the stored value, so both are for
// values that fit a double.
X87Value d(double x) { return *X87Chop53::load_f64(std::bit_cast<std::uint64_t>(x)); }
double as_double(const X87Value& v) { return std::bit_cast<double>(*X87Chop53::store_f64(v)); }
NativeF32Bits f(float x) { return NativeF32Bits::from_bits(std::bit_cast<std::uint32_t>(x)); }

TEST(NativeAngle, ArcTangentTableTellingRows) {
  const auto& t = atan_bits();
  struct Row {
    std::size_t k;
    std::uint32_t bits;
  };
  // Compared as bit patterns, since a change in the last bit of an entry could shift a facing. The
  // last row needs index 4096 to be valid.
  for (Row r : {Row{0, 0x00000000}, Row{1, 0x3CC7F458}, Row{2, 0x3D47D5E3}, Row{40, 0x3F4605D2}, Row{64, 0x3F803029},
                Row{65, 0x3F811613}, Row{1024, 0x3FC3F1C3}, Row{2048, 0x3FC68085}, Row{4095, 0x3FC7C80B},
                Row{4096, 0x3FC7C820}}) {
    EXPECT_EQ(t[r.k], r.bits) << r.k;
  }
}

TEST(NativeAngle, FacingsOfDeltas) {
  struct Case {
    std::int32_t dx, dy, facing;
    std::uint8_t facing8;
  };
  // Facings start at 0 for (0, -1) and grow through (1, 0) to (0, 1). The 32-bit result may be
  // negative, and facing8 is the high byte of its low 16 bits: -8315 is 57221, and 57221 / 256
  // gives 223. A zero delta gives the same facing as (1, 0).
  const Case cases[] = {
      {0, -1, 0, 0},        {1, 0, 16383, 63}, {0, 1, 32767, 127},   {-1, 0, -16383, 192},
      {0, 0, 16383, 63},    {1, -1, 8315, 32}, {1, 1, 24451, 95},    {-1, 1, 41082, 160},
      {-1, -1, -8315, 223}, {3, -4, 6768, 26}, {100, -1, 16383, 63}, {-1000, 1, 49150, 191},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(facing16_from_delta(c.dx, c.dy), c.facing) << c.dx << "," << c.dy;
    EXPECT_EQ(facing8_from_delta(c.dx, c.dy), c.facing8) << c.dx << "," << c.dy;
  }
  EXPECT_EQ(static_cast<std::uint16_t>(facing16_from_delta(-1, 0)), 49153);
  EXPECT_EQ(static_cast<std::uint16_t>(facing16_from_delta(-1, -1)), 57221);
  EXPECT_EQ(facing16_between({10, 10}, {11, 9}), 8315);
  // The difference is 2^32 - 1. Wrapped to 32 bits it would be -1 and give -16383, so the expected
  // 16383 requires the full width.
  EXPECT_EQ(facing16_between({INT32_MIN, 0}, {INT32_MAX, 0}), 16383);
  // y is the negated dy, but INT32_MIN has no positive counterpart, so y is expected to stay at
  // -2^31.
  EXPECT_EQ(facing16_from_delta(INT32_MIN, INT32_MIN),
            facing16_from_angle(native_atan2_f32_x87(f(-2147483648.0f), f(-2147483648.0f))));
}

// The native double shortcut answers exactly as the x87 route.
TEST(NativeAngle, FastPathMatchesTheExactRoute) {
  // A fixed seed makes a failure repeatable. The shift leaves 31 bits, so next() is never
  // negative, and the deltas run from 0 to range - 1 with range cycling from 1 to 2^23; all of
  // them are exact in a float.
  std::uint64_t state = 99;
  auto next = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::int32_t>(state >> 33);
  };
  for (int i = 0; i < 200000; ++i) {
    std::int32_t range = 1 << (i % 24);
    std::int32_t dx = next() % range;
    std::int32_t dy = next() % range;
    // Random pairs seldom have dx at 0 once the range is wide, so every fifth one is forced there.
    if (i % 5 == 0) dx = 0;
    NativeF32Bits y = NativeF32Bits::from_bits(*X87Chop53::store_f32(X87Chop53::load_i32(-dy)));
    NativeF32Bits x = NativeF32Bits::from_bits(*X87Chop53::store_f32(X87Chop53::load_i32(dx)));
    ASSERT_EQ(facing16_from_f32_pair(y, x), facing16_from_angle(native_atan2_f32_x87(y, x))) << dx << "," << dy;
  }
}

TEST(NativeAngle, ArcTangents) {
  EXPECT_EQ(as_double(native_atan2_f32_x87(f(1), f(0))), 1.5707963705062866);
  EXPECT_EQ(native_atan2_f32_x87(f(0), f(0)), X87Value::zero());
  EXPECT_EQ(as_double(native_atan2_f32_x87(f(0.0f), f(-1))), 3.141592653589793);
  // Unlike std::atan2, a negative zero y with negative x still gives plus pi.
  EXPECT_EQ(as_double(native_atan2_f32_x87(f(-0.0f), f(-1))), 3.141592653589793);
  // The table's arc tangent of 1 is 0.77353 and not pi / 4 (0.78540), which is also why the
  // diagonal (1, -1) faces 8315 and not 8192.
  EXPECT_EQ(as_double(native_atan2_f32_x87(f(-1), f(-1))), -(3.141592653589793 - 0.7735263109207153));
  EXPECT_EQ(as_double(native_atan_from_table(d(1))), 0.7735263109207153);
  EXPECT_EQ(as_double(native_atan_from_table(d(-1))), -0.7735263109207153);
  EXPECT_EQ(as_double(native_atan_from_table(d(200))), 1.5707963705062866);
  // At 200 the result has reached the value for a quarter turn, yet at 1e20 it falls to zero,
  // keeping the sign of the argument.
  X87Value big = native_atan_from_table(d(1e20));
  EXPECT_TRUE(big.is_zero());
  EXPECT_FALSE(big.negative);
  X87Value minus_big = native_atan_from_table(d(-1e20));
  EXPECT_TRUE(minus_big.is_zero());
  EXPECT_TRUE(minus_big.negative);
  EXPECT_EQ(native_atan_from_table(d(1e-30)), X87Value::zero());
  // Beyond the single range the sign is not taken over.
  EXPECT_FALSE(native_atan_from_table(X87Value{1ull << 52, 200, true}).negative);
}

TEST(NativeAngle, FacingsAndRadians) {
  double half_pi = std::bit_cast<double>(kHalfPi);
  double pi = std::bit_cast<double>(kPi);
  // Angles and facings run in opposite directions: pi / 2 is facing 0, and angle 0 is 16383, one
  // short of an exact quarter of 65536.
  EXPECT_EQ(facing16_from_angle(d(half_pi)), 0);
  EXPECT_EQ(facing16_from_angle(d(0)), 16383);
  EXPECT_EQ(facing16_from_angle(d(pi)), -16383);
  struct Case {
    std::uint16_t facing;
    double radians;
  };
  // The facing is read as signed and subtracted from 16383, in steps of 2 pi / 65536: 65535 counts
  // as -1 and gives 16384 steps, about 1.57084. Facing 16383 gives -0.0, which compares equal to
  // 0.0 as a double, hence the comparison of bits.
  for (Case c : {Case{16383, -0.0}, Case{0, 1.5707483884323123}, Case{16384, -9.587672516830327e-05},
                 Case{32768, 4.712436918747273}, Case{65535, 1.5708442651574808}}) {
    std::uint64_t bits = radians_from_facing16(c.facing).bits();
    EXPECT_EQ(bits, std::bit_cast<std::uint64_t>(c.radians)) << c.facing;
  }
}

TEST(NativeAngleDeathTest, NonFiniteArgumentsStop) {
  EXPECT_DEATH(native_atan2_f32_x87(NativeF32Bits::from_bits(0x7FC00000), f(1)),
               "active-retail angle constants are finite normal f32");
  EXPECT_DEATH(load_f64(0x7FF0000000000000), "active-retail angle constants are finite normal f64");
  // The value is 2^80, finite but far too large for an integer facing.
  EXPECT_DEATH(facing16_from_angle(X87Value{1ull << 52, 80, false}),
               "the bounded angle conversion fits the native integer domain");
}

}  // namespace
