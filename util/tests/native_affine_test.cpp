/*
 * Checks 4x4 matrix arithmetic whose elements are stored as f32 bit patterns, so results are
 * compared exactly and without tolerance. matrix_product and transform_point report a non-finite
 * input or an overflow by returning nothing, which the tests check with EXPECT_FALSE. The
 * rotations and translations return a plain matrix and stop the process instead, as the death
 * tests at the end require.
 */
#include "util/native_affine.h"

#include <gtest/gtest.h>

#include <bit>

namespace {

using namespace util::native_affine;
using util::native_x87::X87Chop53;

NativeF32Bits f(float v) { return NativeF32Bits::from_bits(std::bit_cast<std::uint32_t>(v)); }
float fl(NativeF32Bits v) { return std::bit_cast<float>(v.bits()); }
// The load result is dereferenced unchecked, so pass finite values only.
X87Value x(double v) { return *X87Chop53::load_f64(std::bit_cast<std::uint64_t>(v)); }

// Values fill the matrix column by column: values[4] to values[7] are column 1. The bottom row is
// 7, 9, 11, 1 and not 0, 0, 0, 1, which lets the tests see whether an operation rewrites, ignores
// or keeps row 3.
Matrix4 sample() {
  Matrix4 m;
  float values[16] = {0.5f, -1.25f, 3.0f,  7.0f,  2.0f,  0.75f,  -0.5f, 9.0f,
                      1.5f, 4.0f,   0.25f, 11.0f, 10.0f, -20.0f, 30.0f, 1.0f};
  for (int i = 0; i < 16; ++i) m.columns[static_cast<std::size_t>(i)] = f(values[i]);
  return m;
}

TEST(NativeAffine, Product) {
  Matrix4 id = Matrix4::identity();
  EXPECT_EQ(matrix_product(id, id), id);
  Matrix4 a = sample();
  auto p = matrix_product(a, id);
  ASSERT_TRUE(p);
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 3; ++r) EXPECT_EQ(p->at(r, c), a.at(r, c)) << r << c;
    EXPECT_EQ(fl(p->at(3, c)), c == 3 ? 1.0f : 0.0f);  // row 3 of the result whatever the input's
  }
  // A x B applies B first: the translation of A B is A applied to B's.
  Matrix4 b = Matrix4::identity();
  b.at(0, 3) = f(1);
  auto ab = matrix_product(a, b);
  ASSERT_TRUE(ab);
  // B moves the origin to (1, 0, 0), and A then gives 0.5 * 1 + 10 = 10.5 and -1.25 * 1 - 20 =
  // -21.25.
  EXPECT_EQ(fl(ab->at(0, 3)), 10.5f);
  EXPECT_EQ(fl(ab->at(1, 3)), -21.25f);
  Matrix4 nan = id;
  nan.at(2, 1) = NativeF32Bits::from_bits(0x7FC00000);
  EXPECT_FALSE(matrix_product(nan, id));
  EXPECT_FALSE(matrix_product(id, nan));
  Matrix4 big = id;
  // Finite on its own, but its square is far above the largest float, about 3.4e38, so the product
  // must be refused.
  big.at(0, 0) = f(3e38f);
  EXPECT_FALSE(matrix_product(big, big));
}

TEST(NativeAffine, TransformPoint) {
  Point3 p{f(1.5f), f(-2.0f), f(1e-30f)};
  EXPECT_EQ(transform_point(Matrix4::identity(), p), p);
  Matrix4 big = Matrix4::identity();
  big.at(0, 0) = f(3e38f);
  EXPECT_FALSE(transform_point(big, {f(2), f(0), f(0)}));
  EXPECT_FALSE(transform_point(Matrix4::identity(), {NativeF32Bits::from_bits(0x7F800000), f(0), f(0)}));
}

TEST(NativeAffine, Translations) {
  Matrix4 m = Matrix4::identity();
  m.at(0, 3) = f(-0.0f);
  m.at(1, 3) = f(5.0f);
  Matrix4 t = translate_xyz(m, {f(0), f(0), f(0)});
  EXPECT_EQ(t.at(0, 3).bits(), 0u);  // -0 + (+0) is +0
  EXPECT_EQ(fl(t.at(1, 3)), 5.0f);
  // Rows 0 and 2 = (1, 1, 1, 0), t = (1, 2^-24, 2^-24).
  Matrix4 r = Matrix4::identity();
  for (int row : {0, 2}) {
    for (int c = 0; c < 3; ++c) r.at(row, c) = f(1);
    r.at(row, 3) = f(0);
  }
  // The exact sum is 1 + 2^-23, the next float above 1. Adding 2^-24 to 1 and narrowing to float
  // each time would lose both small terms, and translate gives just that 1.0 in row 0 but not in
  // row 2. translate_xyz keeps the sum in both rows, so the two functions are not interchangeable.
  Point3 offset{f(1), f(0x1p-24f), f(0x1p-24f)};
  Matrix4 a = translate(r, offset);
  Matrix4 b = translate_xyz(r, offset);
  EXPECT_EQ(fl(a.at(0, 3)), 1.0f);
  EXPECT_EQ(fl(a.at(2, 3)), 1.00000011920928955078125f);
  EXPECT_EQ(fl(b.at(0, 3)), 1.00000011920928955078125f);
  EXPECT_EQ(fl(b.at(2, 3)), 1.00000011920928955078125f);
  // Adds twice column 1 to column 3: 10 + 2 * 2 = 14, -20 + 2 * 0.75 = -18.5 and 30 - 2 * 0.5 =
  // 29. Row 3 stays as it was.
  Matrix4 along = translate_axis(sample(), 1, f(2));
  EXPECT_EQ(fl(along.at(0, 3)), 14.0f);
  EXPECT_EQ(fl(along.at(1, 3)), -18.5f);
  EXPECT_EQ(fl(along.at(2, 3)), 29.0f);
  EXPECT_EQ(along.at(3, 3), sample().at(3, 3));
  // Axis 3 is the translation column itself, so it is added to itself: 10 + 1 * 10 = 20.
  Matrix4 self = translate_axis(sample(), 3, f(1));
  EXPECT_EQ(fl(self.at(0, 3)), 20.0f);
}

TEST(NativeAffine, Rotations) {
  NativeF32Bits residue = NativeF32Bits::from_bits(0x250D3000);  // the table's cosine of a quarter turn
  // The sine comes before the cosine. The tiny cosine must survive bit for bit and not be tidied
  // to 0.
  Matrix4 m = rotate_z(Matrix4::identity(), f(1), residue);
  EXPECT_EQ(m.at(0, 0), residue);
  EXPECT_EQ(fl(m.at(1, 0)), 1.0f);
  EXPECT_EQ(fl(m.at(0, 1)), -1.0f);
  EXPECT_EQ(m.at(1, 1), residue);
  EXPECT_EQ(m.at(2, 2), f(1));
  EXPECT_EQ(m.at(3, 3), f(1));
  // Sine 0 and cosine 1 must return the matrix with unchanged bits, including the unusual bottom
  // row of sample().
  for (auto rotate : {rotate_x, rotate_y, rotate_z}) {
    Matrix4 s = sample();
    EXPECT_EQ(rotate(s, f(0), f(1)), s);
  }
  // rotate_y turns x toward -z.
  Matrix4 y = rotate_y(Matrix4::identity(), f(1), f(0));
  EXPECT_EQ(fl(y.at(2, 0)), -1.0f);
  EXPECT_EQ(fl(y.at(0, 2)), 1.0f);
  Matrix4 xr = rotate_x(Matrix4::identity(), f(1), f(0));
  EXPECT_EQ(fl(xr.at(2, 1)), 1.0f);
  EXPECT_EQ(fl(xr.at(1, 2)), -1.0f);
}

TEST(NativeAffine, ConversionsAtTheEdges) {
  // ftol cuts toward zero and tests the range afterwards: 2147483647.5 still fits, and
  // -2147483648.9 becomes INT32_MIN.
  EXPECT_EQ(ftol(x(2147483647.5)), 2147483647);
  EXPECT_FALSE(ftol(x(2147483648.0)));
  EXPECT_EQ(ftol(x(-2147483648.9)), INT32_MIN);
  EXPECT_EQ(ftol(x(-0.5)), 0);
  // This value is 2^128, just past the float range. The next is -2^-150, below the smallest
  // subnormal 2^-149, so it stores as zero with its sign kept.
  EXPECT_FALSE(store(X87Value{1ull << 52, 128, false}));
  EXPECT_EQ(store(X87Value{1ull << 52, -150, true})->bits(), 0x80000000u);
  EXPECT_FALSE(load(NativeF32Bits::from_bits(0xFF800000)));
}

TEST(NativeAffineDeathTest, BrokenInvariantsStop) {
  Matrix4 nan = Matrix4::identity();
  nan.at(0, 0) = NativeF32Bits::from_bits(0x7FC00000);
  // The second argument is matched against the process's error output, so a case passes only if
  // the intended check stopped it.
  EXPECT_DEATH(rotate_z(nan, f(0), f(1)), "finite voxel basis");
  EXPECT_DEATH(rotate_y(nan, f(0), f(1)), "voxel basis is finite: f32 NaN or infinity");
  EXPECT_DEATH(rotate_x(Matrix4::identity(), NativeF32Bits::from_bits(0x7F800000), f(1)), "finite table entry");
  EXPECT_DEATH(translate_axis(Matrix4::identity(), 0, NativeF32Bits::from_bits(0x7F800000)),
               "finite native translation");
  Matrix4 big = Matrix4::identity();
  big.at(0, 0) = f(3e38f);
  EXPECT_DEATH(translate_axis(big, 0, f(3e38f)), "native translation fits float");
  EXPECT_DEATH(translate_axis(Matrix4::identity(), 4, f(1)), "a translation axis is a column of the matrix");
}

}  // namespace
