/*
 * Builds and combines the rotation quaternions of the tumble in emulated x87 arithmetic at 53 bits
 * with truncation. quaternion_from_axis_angle makes the quaternion of one turn, and
 * quaternion_multiply chains two of them and rescales the product. Several intermediate terms pass
 * through a single on the way, so the order of operations and the places of the cuts are part of
 * the result. The first failing load, store or division ends either function with its error.
 */
#include "sim/bounce/quaternion.h"

#include "util/error.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/retail_trig.h"

namespace sim::bounce {

namespace {

using util::native_x87::X87Chop53;

X87Value add(const X87Value& a, const X87Value& b) { return X87Chop53::add(a, b); }
X87Value sub(const X87Value& a, const X87Value& b) { return X87Chop53::sub(a, b); }
X87Value mul(const X87Value& a, const X87Value& b) { return X87Chop53::mul(a, b); }

// Ends a calculation with the bits of a single, while stored cuts to a single and hands back a
// value to go on calculating with.
X87Result<NativeF32Bits> store(const X87Value& v) {
  const auto bits = X87Chop53::store_f32(v);
  if (!bits) return std::unexpected(bits.error());
  return NativeF32Bits::from_bits(*bits);
}

// The half of a single angle, stored as a double and loaded back.
X87Result<X87Value> half_angle(const X87Value& angle) {
  // The load is dereferenced unchecked because 0.5 is finite and cannot fail it.
  const auto half = X87Chop53::load_f64(0x3FE0000000000000ull);  // 0.5
  const auto bits = X87Chop53::store_f64(mul(angle, *half));
  if (!bits) return std::unexpected(bits.error());
  return X87Chop53::load_f64(*bits);
}

}  // namespace

X87Result<Quaternion> quaternion_multiply(const Quaternion& a, const Quaternion& b) {
  TILMARK_TRY(auto la, load_all(a));
  TILMARK_TRY(auto lb, load_all(b));
  const auto [ax, ay, az, aw] = la;
  const auto [bx, by, bz, bw] = lb;

  TILMARK_TRY(auto wbx, stored(mul(aw, bx)));
  // Only the w·x term is cut to a single here, whereas y and z cut all three of their terms and w
  // none. Regrouping the sums changes the last bits.
  TILMARK_TRY(auto x, store(add(add(sub(mul(ay, bz), mul(az, by)), wbx), mul(ax, bw))));

  TILMARK_TRY(auto ybw, stored(mul(ay, bw)));
  TILMARK_TRY(auto byw, stored(mul(by, aw)));
  TILMARK_TRY(auto yzx, stored(sub(mul(az, bx), mul(bz, ax))));
  TILMARK_TRY(auto y, store(add(add(ybw, byw), yzx)));

  TILMARK_TRY(auto zbw, stored(mul(az, bw)));
  TILMARK_TRY(auto bzw, stored(mul(bz, aw)));
  TILMARK_TRY(auto zxy, stored(sub(mul(by, ax), mul(ay, bx))));
  TILMARK_TRY(auto z, store(add(add(zbw, bzw), zxy)));

  TILMARK_TRY(auto w, store(sub(mul(aw, bw), add(add(mul(az, bz), mul(ay, by)), mul(ax, bx)))));

  const Quaternion product{x, y, z, w};
  // The sum of squares is taken from the parts already cut to singles, not from the wider sums.
  TILMARK_TRY(auto lp, load_all(product));
  const auto [px, py, pz, pw] = lp;
  const X87Value n = add(add(add(mul(pz, pz), mul(py, py)), mul(pw, pw)), mul(px, px));
  // Avoids dividing by zero.
  if (n.is_zero()) return product;
  Quaternion out;
  for (std::size_t i = 0; i < 4; ++i) {
    // Dividing by the squared length inverts the length: a product of length 2 has n = 4 and comes
    // out with length 0.5. Near length 1 this stays close to a unit quaternion.
    TILMARK_TRY(auto quotient, X87Chop53::div(lp[i], n));
    TILMARK_TRY(auto part, store(quotient));
    out[i] = part;
  }
  return out;
}

X87Result<Quaternion> quaternion_from_axis_angle(const Vector3& axis, NativeF32Bits angle) {
  TILMARK_TRY(auto la, load_all(axis));
  auto [x, y, z] = la;
  TILMARK_TRY(auto length_bits, util::native_x87::sqrt_approx_f32(add(add(mul(z, z), mul(y, y)), mul(x, x))));
  // An axis without length stays zero, so x, y and z come out zero and only the cosine is left in
  // w. An axis of (0, 0, 2) becomes (0, 0, 1).
  if (length_bits != 0) {
    const X87Value length = *X87Chop53::load_f32(length_bits);
    for (X87Value* part : {&x, &y, &z}) {
      TILMARK_TRY(auto quotient, X87Chop53::div(*part, length));
      TILMARK_TRY(auto unit, stored(quotient));
      *part = unit;
    }
  }
  TILMARK_TRY(auto turn, X87Chop53::load_f32(angle.bits()));
  TILMARK_TRY(auto half, half_angle(turn));
  const auto& table = util::retail_trig::TrigTable::embedded();
  const X87Value s = table.sin_from_table(half);
  const X87Value c = table.cos_from_table(half);
  TILMARK_TRY(auto qx, store(mul(x, s)));
  TILMARK_TRY(auto qy, store(mul(y, s)));
  TILMARK_TRY(auto qz, store(mul(z, s)));
  TILMARK_TRY(auto qw, store(c));
  return Quaternion{qx, qy, qz, qw};
}

}  // namespace sim::bounce
