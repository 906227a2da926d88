/*
 * Checks the spark vector maths on floats held as raw bits. Inputs go in through f and results
 * come back through native; results that are exactly representable are compared bit for bit. The
 * sloped reflection is worked out a second time in doubles and compared within a tolerance, since
 * its steps round.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "map/voxel_slope.h"
#include "sim/particles/spark.h"

namespace {

using sim::particles::spark::Matrix3x4;
using sim::particles::spark::Vector3;
using util::native_x87::NativeF32Bits;
using util::native_x87::NativeX87Error;
using util::native_x87::X87Format;
namespace spark = sim::particles::spark;

NativeF32Bits f(float value) { return NativeF32Bits::from_bits(std::bit_cast<std::uint32_t>(value)); }
float native(NativeF32Bits bits) { return std::bit_cast<float>(bits.bits()); }

TEST(Spark, MatrixVectorRowsAndTranslationIgnored) {
  // The fourth column of 100 must not be added: row one gives 1 + 20 + 300 = 321, where a
  // translation would make it 421.
  const Matrix3x4 m{f(1), f(2), f(3), f(100), f(4), f(5), f(6), f(100), f(7), f(8), f(9), f(100)};
  const auto out = spark::matrix_vector(m, {f(1), f(10), f(100)});
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, (Vector3{f(321), f(654), f(987)}));
  // These bits are positive infinity; the input is refused instead of spreading through the sums.
  const auto bad = spark::matrix_vector(m, {f(1), NativeF32Bits::from_bits(0x7F800000u), f(1)});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), NativeX87Error::non_finite_input(X87Format::F32));
}

TEST(Spark, SlopeReflection) {
  // A level surface: the vertical part reverses, all three scale.
  const Matrix3x4 level = *map::voxel_slope::slope_matrix(0);
  // With elasticity 0.5 the vertical -10 becomes 5, while 4 and -6 are only halved.
  const auto flat = spark::reflect_slope_vector_with_elasticity({f(4), f(-6), f(-10)}, level, f(0.5f));
  ASSERT_TRUE(flat);
  EXPECT_EQ(*flat, (Vector3{f(2), f(-3), f(5)}));

  // A ramp: the part along the surface normal (taken in the frame whose y
  // is flipped) reverses and the rest is kept.
  const Matrix3x4 m = *map::voxel_slope::slope_matrix(1);
  const double v[3] = {3, -7, -11};
  const auto sloped = spark::reflect_slope_vector_with_elasticity({f(3), f(-7), f(-11)}, m, f(1.0f));
  ASSERT_TRUE(sloped);
  // Takes the 3 by 3 rotation and skips elements 3, 7 and 11, the translation column.
  const double r[3][3] = {{native(m[0]), native(m[1]), native(m[2])},
                          {native(m[4]), native(m[5]), native(m[6])},
                          {native(m[8]), native(m[9]), native(m[10])}};
  const double flipped[3] = {v[0], -v[1], v[2]};
  double u[3];
  // Indexing r[row][i] multiplies by the transpose, which brings the vector into the slope's own
  // frame. There the third component lies along the normal and can simply be negated.
  for (int i = 0; i < 3; ++i) u[i] = r[0][i] * flipped[0] + r[1][i] * flipped[1] + r[2][i] * flipped[2];
  u[2] = -u[2];
  double w[3];
  // Multiplying by the rows turns the vector back, and the y flip afterwards undoes the one made
  // at the start.
  for (int i = 0; i < 3; ++i) w[i] = r[i][0] * u[0] + r[i][1] * u[1] + r[i][2] * u[2];
  w[1] = -w[1];
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(native((*sloped)[static_cast<std::size_t>(i)]), w[i], 1e-4) << i;
  // A level surface would give exactly this vector, so the check guards against a slope matrix
  // that is secretly the identity.
  EXPECT_NE(*sloped, (Vector3{f(3), f(-7), f(11)})) << "the ramp is not level";
}

}  // namespace
