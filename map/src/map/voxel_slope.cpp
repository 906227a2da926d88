/*
 * Supplies the rotation of a terrain slope from fixed tables of bit patterns and blends two slopes
 * by interpolating their quaternions and turning the result back into a matrix. The interpolation
 * runs step by step in the x87 emulation, and its intermediate stores to single or double
 * precision are part of the result. A failed step is handed up as an error, while a slope out of
 * range stops the program in the functions that need a valid one.
 */
#include "map/voxel_slope.h"

#include "util/native_quaternion.h"
#include "util/panic.h"
#include "util/retail_trig.h"

namespace map::voxel_slope {

namespace {

using util::native_x87::X87Chop53;
using util::native_x87::X87Value;
using util::retail_trig::TrigTable;

constexpr std::uint64_t kEpsilonBits = 0x3EE4F8B588E368F1;  // 1e-05
// Not the double nearest pi / 2 (which ends in 18).
constexpr std::uint64_t kQuarterTurnBits = 0x3FF921FB54442D11;

// Stored to a double and loaded again.
X87Result<X87Value> rounded(const X87Value& v) {
  const auto stored = X87Chop53::store_f64(v);
  if (!stored) return std::unexpected(stored.error());
  return X87Chop53::load_f64(*stored);
}

void require_slope(std::uint8_t slope) {
  if (slope >= kSlopeTypes) util::invariant_failed("initialized terrain slope");
}

}  // namespace

std::optional<SlopeMatrix> slope_matrix(std::uint8_t slope) {
  if (slope >= kSlopeTypes) return std::nullopt;
  SlopeMatrix m;
  for (std::size_t i = 0; i < m.size(); ++i) m[i] = NativeF32Bits::from_bits(kSlopeMatrixBits[slope][i]);
  return m;
}

Quaternion slope_quaternion(std::uint8_t slope) {
  require_slope(slope);
  Quaternion q;
  for (std::size_t i = 0; i < q.size(); ++i) q[i] = NativeF32Bits::from_bits(kSlopeQuaternionBits[slope][i]);
  return q;
}

// Weights a by a share of 1 - t and b by a share of t, with the weights chosen by the angle
// between the two. No sign is flipped when the cosine is negative, so b is not swapped for its
// nearer opposite.
X87Result<Quaternion> quaternion_slerp(const Quaternion& a_bits, const Quaternion& b_bits, NativeF64Bits t) {
  const auto t_loaded = X87Chop53::load_f64(t.bits());
  if (!t_loaded) return std::unexpected(t_loaded.error());
  // The fraction is narrowed to a single before use, and both weights derive from this narrowed
  // value. Using the double directly would change low bits of the result.
  const auto t_single = X87Chop53::store_f32(*t_loaded);
  if (!t_single) return std::unexpected(t_single.error());
  const auto t_value = X87Chop53::load_f32(*t_single);
  if (!t_value) return std::unexpected(t_value.error());
  const X87Value T = *t_value;

  std::array<X87Value, 4> a{};
  std::array<X87Value, 4> b{};
  for (std::size_t k = 0; k < 4; ++k) {
    if (k == 2) continue;  // z is read as 0
    const auto ak = X87Chop53::load_f32(a_bits[k].bits());
    const auto bk = X87Chop53::load_f32(b_bits[k].bits());
    if (!ak) return std::unexpected(ak.error());
    if (!bk) return std::unexpected(bk.error());
    a[k] = *ak;
    b[k] = *bk;
  }
  const auto mul = X87Chop53::mul;
  const auto add = X87Chop53::add;
  const auto sub = X87Chop53::sub;
  // Summed from w down to x. Each addition can round, so another order may give a different last
  // bit.
  const auto cos_om = rounded(add(add(add(mul(a[3], b[3]), mul(a[2], b[2])), mul(a[1], b[1])), mul(a[0], b[0])));
  if (!cos_om) return std::unexpected(cos_om.error());
  const X87Value one = X87Chop53::load_i32(1);
  const auto eps = X87Chop53::load_f64(kEpsilonBits);
  if (!eps) return std::unexpected(eps.error());
  const X87Value d = sub(one, T);
  const TrigTable& table = TrigTable::embedded();

  X87Value scale0;
  X87Value scale1;
  if (X87Chop53::compare(add(*cos_om, one), *eps) > 0) {
    // Apart by a usable angle, the weights are sin(d * omega) / sin(omega) and sin(T * omega) /
    // sin(omega). For a cosine of 0.5 and T of 0.5, omega is 60 degrees and both weights are about
    // 0.577.
    if (X87Chop53::compare(sub(one, *cos_om), *eps) > 0) {
      const auto omega = rounded(util::retail_trig::AcosTable::retail().acos_lookup(*cos_om).second);
      if (!omega) return std::unexpected(omega.error());
      const auto sin_om = rounded(table.sin_from_table(*omega));
      if (!sin_om) return std::unexpected(sin_om.error());
      const auto d_omega = rounded(mul(d, *omega));
      if (!d_omega) return std::unexpected(d_omega.error());
      const auto first = X87Chop53::div(table.sin_from_table(*d_omega), *sin_om);
      if (!first) return std::unexpected(first.error());
      const auto s0 = rounded(*first);
      if (!s0) return std::unexpected(s0.error());
      const auto t_omega = rounded(mul(T, *omega));
      if (!t_omega) return std::unexpected(t_omega.error());
      const auto s1 = X87Chop53::div(table.sin_from_table(*t_omega), *sin_om);
      if (!s1) return std::unexpected(s1.error());
      scale0 = *s0;
      scale1 = *s1;
    } else {
      // Nearly parallel, with a cosine such as 0.999995: sin(omega) is close to zero and a poor
      // divisor, so the weights are simply 1 - T and T. T already went through a single and needs
      // no further rounding.
      const auto s0 = rounded(d);
      if (!s0) return std::unexpected(s0.error());
      scale0 = *s0;
      scale1 = T;
    }
  } else {
    // Nearly opposite: a quarter turn each way, b keeping its sign.
    const auto h = X87Chop53::load_f64(kQuarterTurnBits);
    if (!h) return std::unexpected(h.error());
    // For T of 0.25 the angles are 67.5 and 22.5 degrees, so a weighs about 0.924 and b about
    // 0.383.
    const auto d_h = rounded(mul(d, *h));
    if (!d_h) return std::unexpected(d_h.error());
    const auto s0 = rounded(table.sin_from_table(*d_h));
    if (!s0) return std::unexpected(s0.error());
    const auto t_h = rounded(mul(T, *h));
    if (!t_h) return std::unexpected(t_h.error());
    scale0 = *s0;
    scale1 = table.sin_from_table(*t_h);
  }

  Quaternion out;
  for (std::size_t k = 0; k < 4; ++k) {
    // The sum is stored as it is, without scaling to unit length. Since z was never loaded on
    // either side, it comes out as 0.
    const auto stored = X87Chop53::store_f32(add(mul(b[k], scale1), mul(a[k], scale0)));
    if (!stored) return std::unexpected(stored.error());
    out[k] = NativeF32Bits::from_bits(*stored);
  }
  return out;
}

X87Result<SlopeMatrix> blend_matrix(std::uint8_t previous, std::uint8_t current, NativeF64Bits fraction) {
  require_slope(current);
  // Checking current alone is enough here, as previous is the same number. The shortcut ignores
  // the fraction and keeps the exact table bits, which a trip through the quaternion might not.
  if (previous == current) return *slope_matrix(current);
  require_slope(previous);
  const auto q = quaternion_slerp(slope_quaternion(previous), slope_quaternion(current), fraction);
  if (!q) return std::unexpected(q.error());
  const auto rows = util::native_quaternion::quaternion_to_matrix(*q);
  if (!rows) return std::unexpected(rows.error());
  SlopeMatrix m;
  for (std::size_t r = 0; r < 3; ++r) {
    // Row 2, column 1 goes to m[9], the layout that slope_matrix_to_mat4 reads.
    for (std::size_t c = 0; c < 4; ++c) m[r * 4 + c] = (*rows)[r][c];
  }
  return m;
}

}  // namespace map::voxel_slope
