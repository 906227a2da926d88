#pragma once

// The retail engine's 3x4 affine matrix arithmetic, bit for bit: every
// product and sum is a 53-bit chopped x87 operation in the retail order
// (each operation has its own order of summation), and an element is cut to
// a single exactly where the retail engine stored it and nowhere else.

#include <array>
#include <cstdint>
#include <optional>

#include "util/native_x87.h"

namespace util::native_affine {

using native_x87::NativeF32Bits;
using native_x87::X87Value;

// Sixteen singles stored column by column; columns 0 to 2 are the basis,
// column 3 the translation. Row 3 is never read.
struct Matrix4 {
  std::array<NativeF32Bits, 16> columns{};

  static Matrix4 identity();
  NativeF32Bits& at(int row, int column) { return columns[static_cast<std::size_t>(column * 4 + row)]; }
  const NativeF32Bits& at(int row, int column) const { return columns[static_cast<std::size_t>(column * 4 + row)]; }
  friend bool operator==(const Matrix4&, const Matrix4&) = default;
};

using Point3 = std::array<NativeF32Bits, 3>;

// The exact value; nothing for an infinity or a NaN.
std::optional<X87Value> load(NativeF32Bits value);
// Cut to a single; nothing when the exponent exceeds 127.
std::optional<NativeF32Bits> store(const X87Value& value);
// Truncated toward zero; nothing outside the i32 range.
std::optional<std::int32_t> ftol(const X87Value& value);

// A x B (B applied first); nothing when an element read is not finite or a
// stored element overflows. Row 3 of the result is (0, 0, 0, 1).
std::optional<Matrix4> matrix_product(const Matrix4& a, const Matrix4& b);
std::optional<Point3> transform_point(const Matrix4& m, const Point3& p);

// The translation moved by the offset taken in the matrix's own axes.
Matrix4 translate_xyz(const Matrix4& m, const Point3& offset);
// The translation moved along one column (3 is the translation itself).
Matrix4 translate_axis(const Matrix4& m, int axis, NativeF32Bits distance);
// As translate_xyz with the retail engine's other order and its rounding of
// the running sums of rows 0 and 1 through singles.
Matrix4 translate(const Matrix4& m, const Point3& offset);

// M R, R the right-handed rotation about the matrix's own axis.
Matrix4 rotate_x(const Matrix4& m, NativeF32Bits sine, NativeF32Bits cosine);
Matrix4 rotate_y(const Matrix4& m, NativeF32Bits sine, NativeF32Bits cosine);
Matrix4 rotate_z(const Matrix4& m, NativeF32Bits sine, NativeF32Bits cosine);

}  // namespace util::native_affine
