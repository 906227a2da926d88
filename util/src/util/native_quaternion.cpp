/*
 * Turns a quaternion into rotation rows with truncating 53-bit arithmetic on stored bits. The four
 * components are loaded first, their products are formed and some of them cut to singles, and each
 * entry is cut to a single as it is stored. A failed load or store returns its error at once, so
 * no partly filled matrix gets out.
 */
#include "util/native_quaternion.h"

namespace util::native_quaternion {

namespace {

using native_x87::X87Chop53;

X87Value add(const X87Value& a, const X87Value& b) { return X87Chop53::add(a, b); }
X87Value mul(const X87Value& a, const X87Value& b) { return X87Chop53::mul(a, b); }
X87Value neg(const X87Value& a) { return X87Chop53::neg(a); }
X87Value dbl(const X87Value& a) { return X87Chop53::add(a, a); }

}  // namespace

// The reload is dereferenced unchecked because store_f32 reports overflow as an error and never
// yields an infinity or NaN.
X87Result<X87Value> stored(const X87Value& value) {
  auto bits = X87Chop53::store_f32(value);
  if (!bits) return std::unexpected(bits.error());
  return *X87Chop53::load_f32(*bits);
}

#define TILMARK_STORE(lhs, expr)                               \
  auto lhs##_bits = X87Chop53::store_f32(expr);                \
  if (!lhs##_bits) return std::unexpected(lhs##_bits.error()); \
  NativeF32Bits lhs = NativeF32Bits::from_bits(*lhs##_bits)

#define TILMARK_STORED(lhs, expr)                        \
  auto lhs##_r = stored(expr);                           \
  if (!lhs##_r) return std::unexpected(lhs##_r.error()); \
  X87Value lhs = *lhs##_r

X87Result<RotationRows> quaternion_to_matrix(const std::array<NativeF32Bits, 4>& xyzw) {
  auto loaded = load_all(xyzw);
  if (!loaded) return std::unexpected(loaded.error());
  auto [x, y, z, w] = *loaded;
  const X87Value one = X87Chop53::load_i32(1);

  // Only the z square stays at 53 bits.
  X87Value zz = mul(z, z);
  TILMARK_STORED(yy, mul(y, y));
  TILMARK_STORED(xx, mul(x, x));
  X87Value yx = mul(y, x);
  X87Value wz = mul(w, z);
  TILMARK_STORED(wy, mul(w, y));
  X87Value xz = mul(x, z);
  X87Value yz = mul(y, z);
  X87Value wx = mul(w, x);

  // With z = 1 and the rest 0, zz is 1, so m00 and m11 become 1 - 2 = -1 and m22 stays 1.
  TILMARK_STORE(m00, add(one, neg(dbl(add(yy, zz)))));
  TILMARK_STORE(m01, dbl(add(yx, neg(wz))));
  TILMARK_STORE(m02, dbl(add(xz, wy)));
  TILMARK_STORE(m10, dbl(add(wz, yx)));
  TILMARK_STORE(m11, add(one, neg(dbl(add(xx, zz)))));
  TILMARK_STORE(m12, dbl(add(yz, neg(wx))));
  // m02 uses xz at 53 bits but m20 takes it cut to a single; sharing one form could change the low
  // bits.
  TILMARK_STORED(xz_single, xz);
  TILMARK_STORE(m20, dbl(add(xz_single, neg(wy))));
  TILMARK_STORE(m21, dbl(add(wx, yz)));
  TILMARK_STORE(m22, add(one, neg(dbl(add(xx, yy)))));

  NativeF32Bits zero;
  return RotationRows{{{m00, m01, m02, zero}, {m10, m11, m12, zero}, {m20, m21, m22, zero}}};
}

#undef TILMARK_STORE
#undef TILMARK_STORED

}  // namespace util::native_quaternion
