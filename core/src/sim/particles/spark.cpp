/*
 * Multiplies a matrix by a vector and reflects a vector off a slope, working on single-precision
 * bit patterns through emulated x87 arithmetic. The helpers load singles, compute at the wider
 * precision and store once at the end. The reflection runs matrix_vector twice, into the slope's
 * frame and back out. A failing load or store ends the call with its error, so a caller gets a
 * whole vector or none.
 */
#include "sim/particles/spark.h"

#include <cstddef>

namespace sim::particles::spark {

namespace {

using util::native_x87::X87Chop53;
using util::native_x87::X87Value;

X87Result<NativeF32Bits> store(const X87Value& v) {
  const auto bits = X87Chop53::store_f32(v);
  if (!bits) return std::unexpected(bits.error());
  return NativeF32Bits::from_bits(*bits);
}

// f32((a0 b0 + a1 b1) + a2 b2), every operand a loaded single.
X87Result<NativeF32Bits> ordered_product_sum(NativeF32Bits a0, NativeF32Bits b0, NativeF32Bits a1, NativeF32Bits b1,
                                             NativeF32Bits a2, NativeF32Bits b2) {
  const NativeF32Bits operands[] = {a0, b0, a1, b1, a2, b2};
  X87Value loaded[6];
  for (std::size_t i = 0; i < 6; ++i) {
    const auto v = X87Chop53::load_f32(operands[i].bits());
    if (!v) return std::unexpected(v.error());
    loaded[i] = *v;
  }
  // The partial sums stay at 53 bits until the one store. With products 16777216, 1 and -16777216
  // the result is 1; storing the first sum as a single would cut 16777217 to 16777216 and give 0.
  const X87Value sum =
      X87Chop53::add(X87Chop53::add(X87Chop53::mul(loaded[0], loaded[1]), X87Chop53::mul(loaded[2], loaded[3])),
                     X87Chop53::mul(loaded[4], loaded[5]));
  return store(sum);
}

X87Result<NativeF32Bits> scaled(NativeF32Bits a, NativeF32Bits e) {
  const auto la = X87Chop53::load_f32(a.bits());
  if (!la) return std::unexpected(la.error());
  const auto le = X87Chop53::load_f32(e.bits());
  if (!le) return std::unexpected(le.error());
  return store(X87Chop53::mul(*la, *le));
}

X87Result<NativeF32Bits> negated(NativeF32Bits a) {
  const auto la = X87Chop53::load_f32(a.bits());
  if (!la) return std::unexpected(la.error());
  return store(X87Chop53::neg(*la));
}

}  // namespace

X87Result<Vector3> matrix_vector(const Matrix3x4& m, Vector3 v) {
  // The x row adds its y and z products first, the other two rows their y and x products. Chopped
  // addition is not associative, so regrouping the terms can change the last bits.
  const auto x = ordered_product_sum(m[1], v[1], m[2], v[2], m[0], v[0]);
  if (!x) return std::unexpected(x.error());
  const auto y = ordered_product_sum(m[5], v[1], m[4], v[0], m[6], v[2]);
  if (!y) return std::unexpected(y.error());
  const auto z = ordered_product_sum(m[9], v[1], m[8], v[0], m[10], v[2]);
  if (!z) return std::unexpected(z.error());
  return Vector3{*x, *y, *z};
}

// With an identity matrix and elasticity 0.5, (1, 2, -4) flips to (1, -2, -4), scales and reverses
// to (0.5, -1, 2), and flips back to (0.5, 1, 2).
X87Result<Vector3> reflect_slope_vector_with_elasticity(Vector3 v, const Matrix3x4& m, NativeF32Bits elasticity) {
  const auto flipped_y = negated(v[1]);
  if (!flipped_y) return std::unexpected(flipped_y.error());
  const Vector3 in_frame{v[0], *flipped_y, v[2]};
  // The transpose of the rotation: the inverse of a pure rotation.
  const Matrix3x4 transposed{m[0], m[4], m[8],  NativeF32Bits{}, m[1], m[5], m[9], NativeF32Bits{},
                             m[2], m[6], m[10], NativeF32Bits{}};
  const auto u = matrix_vector(transposed, in_frame);
  if (!u) return std::unexpected(u.error());
  const auto wx = scaled((*u)[0], elasticity);
  if (!wx) return std::unexpected(wx.error());
  const auto wy = scaled((*u)[1], elasticity);
  if (!wy) return std::unexpected(wy.error());
  const auto wz_scaled = scaled((*u)[2], elasticity);
  if (!wz_scaled) return std::unexpected(wz_scaled.error());
  const auto wz = negated(*wz_scaled);
  if (!wz) return std::unexpected(wz.error());
  const auto w = matrix_vector(m, Vector3{*wx, *wy, *wz});
  if (!w) return std::unexpected(w.error());
  const auto back_y = negated((*w)[1]);
  if (!back_y) return std::unexpected(back_y.error());
  return Vector3{(*w)[0], *back_y, (*w)[2]};
}

}  // namespace sim::particles::spark
