/*
 * Builds the 4 x 4 pose of a voxel unit from its slope, facing and tilt or flight angles. Angles
 * become indexes into the shared trig table, and the sines and cosines found there feed the turns
 * that the locomotor functions chain together. On the ground a slope matrix comes before the
 * facing, and a tilt frame may be wrapped around both. Arithmetic goes through the x87 emulation,
 * so the order of operations and the points of truncation are part of the result. A failed
 * emulated step ends in invariant_failed instead of a default pose.
 */
#include "map/voxel_pose.h"

#include <bit>
#include <cmath>

#include "util/native_trig.h"
#include "util/native_x87/masked.h"
#include "util/panic.h"
#include "util/retail_trig.h"
#include "util/wrapping.h"

namespace map::voxel_pose {

namespace {

namespace affine = util::native_affine;
using util::native_x87::MaskedX87Chop53;
using util::native_x87::NativeF64Bits;
using util::native_x87::X87Chop53;
using util::native_x87::X87Value;
using util::retail_trig::TrigTable;

// The single nearest 0.005.
constexpr std::uint32_t kTiltThresholdBits = 0x3BA3D70A;

// 8192 / pi rounded to a single: radians to the table's index angle.
constexpr std::uint32_t kAngleToIndexBits = 0x4522F983;

std::int32_t table_index(NativeF32Bits angle) {
  return MaskedX87Chop53::ftol_i32_low_masked(
      MaskedX87Chop53::mul(MaskedX87Chop53::load_f32(angle.bits()), MaskedX87Chop53::load_f32(kAngleToIndexBits)));
}

NativeF32Bits finite_entry(NativeF32Bits entry) {
  const auto stored = affine::store(util::retail_trig::table_value(entry));
  if (!stored || !affine::load(*stored)) util::invariant_failed("finite table entry");
  return *stored;
}

// A not finite input enters as 0.
X87Value load_or_zero(NativeF32Bits v) { return X87Chop53::load_f32(v.bits()).value_or(X87Value::zero()); }

// Every 32-bit integer lies within the range of a single, so the store is used unchecked. Beyond
// 24 bits the low ones are cut off: 16777217 becomes 16777216.
NativeF32Bits int_as_single(std::int32_t v) {
  return NativeF32Bits::from_bits(*X87Chop53::store_f32(X87Chop53::load_i32(v)));
}

Matrix4 translation(std::int32_t x, std::int32_t y, std::int32_t z) {
  Matrix4 m = Matrix4::identity();
  m.at(0, 3) = int_as_single(x);
  m.at(1, 3) = int_as_single(y);
  m.at(2, 3) = int_as_single(z);
  return m;
}

Matrix4 product(const Matrix4& a, const Matrix4& b) {
  const auto m = affine::matrix_product(a, b);
  if (!m) util::invariant_failed("finite ground pose");
  return *m;
}

}  // namespace

// Element (1, 2) comes from m[6]. The fourth row is not in the source and stays that of the
// identity.
Matrix4 slope_matrix_to_mat4(const SlopeMatrix& m) {
  Matrix4 out = Matrix4::identity();
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 4; ++column) out.at(row, column) = m[static_cast<std::size_t>(row * 4 + column)];
  }
  return out;
}

// The slope is replaced by 0 before the lookup, so the optional that is dereferenced here always
// holds a row.
Matrix4 compute_slope_rotation(std::uint8_t slope) {
  return slope_matrix_to_mat4(*voxel_slope::slope_matrix(slope < voxel_slope::kSlopeTypes ? slope : 0));
}

Matrix4 compute_slope_blend_rotation(const VxlSlopeBlend& blend) {
  // Totals of 0 and 1 both divide by 1, which keeps the division away from zero. With 3 frames
  // elapsed of 6 the fraction is 0.5.
  const std::int32_t divisor = blend.transition_total >= 2 ? blend.transition_total : 1;
  const auto fraction = X87Chop53::div(X87Chop53::load_i32(blend.elapsed), X87Chop53::load_i32(divisor));
  if (!fraction) util::invariant_failed("nonzero slope duration");
  const auto stored = X87Chop53::store_f64(*fraction);
  if (!stored) util::invariant_failed("finite slope fraction");
  // blend_matrix stops the program on a slope out of range, so such a slope is turned into 0
  // first, as compute_slope_rotation does.
  const auto valid = [](std::uint8_t slope) { return slope < voxel_slope::kSlopeTypes ? slope : std::uint8_t{0}; };
  const auto m = voxel_slope::blend_matrix(valid(blend.previous_slope), valid(blend.current_slope),
                                           NativeF64Bits::from_bits(*stored));
  if (!m) util::invariant_failed("finite native slope interpolation");
  return slope_matrix_to_mat4(*m);
}

// The finite check has to come before table_index, which would otherwise turn a bad angle into
// some index without notice.
SineCosine voxel_table_rotation(NativeF32Bits angle) {
  if (!affine::load(angle)) util::invariant_failed("finite voxel angle");
  const std::int32_t index = table_index(angle);
  const TrigTable& table = TrigTable::embedded();
  const NativeF32Bits sine = finite_entry(table.sin(index));
  const NativeF32Bits cosine = finite_entry(table.cos(index));
  return {sine, cosine};
}

// The turn is counted in steps from facing 8, which gives step 0; facing 0 gives step -8 and
// facing 39 step 31.
Matrix4 voxel_body_facing(std::uint8_t facing) {
  const auto sc = util::native_trig::native_sin_cos_by_step(std::int32_t{facing} - 8);
  if (!sc) util::invariant_failed("five-bit voxel facing fits native trig table");
  return affine::rotate_z(Matrix4::identity(), sc->first, sc->second);
}

bool voxel_tilt_applies(const Tilt& tilt) {
  // Exact comparisons of the widened angles with the widened single 0.005
  // (so a tilt of 0.005 applies); a NaN leaves the other to decide.
  const auto large = [](NativeF32Bits v) {
    const double d = std::bit_cast<float>(v.bits());
    return !std::isnan(d) && std::fabs(d) >= static_cast<double>(std::bit_cast<float>(kTiltThresholdBits));
  };
  // An infinite angle counts as large, so it goes on to voxel_tilt_frame, where
  // voxel_table_rotation stops the program.
  return large(tilt.first) || large(tilt.second);
}

// Finds how far a tilted body has to be raised and shifted, in whole units, and returns the raise
// apart from the shift and turns because the caller puts them at opposite ends of its product.
TiltFrame voxel_tilt_frame(const Tilt& tilt, const HalfSizes& half) {
  const auto [a_s, a_f] = tilt;
  const TrigTable& table = TrigTable::embedded();
  const auto entry = [](NativeF32Bits e) { return util::retail_trig::table_value(e); };
  const X87Value c_f = entry(table.cos(table_index(a_f)));
  const X87Value s_f = entry(table.sin(table_index(a_f)));
  const X87Value c_s = entry(table.cos(table_index(a_s)));
  const X87Value s_s = entry(table.sin(table_index(a_s)));
  const X87Value h0 = load_or_zero(half.first);
  const X87Value h1 = load_or_zero(half.second);
  const auto abs = [](X87Value v) {
    v.negative = false;
    return v;
  };
  const auto to_int = X87Chop53::ftol_i32_low_masked;
  // Both terms are summed before the one truncation. With a sideways sine of 0.5, h0 of 30 and no
  // forwards tilt the lift is 15; the absolute sines make it the same for either direction.
  const std::int32_t z = to_int(X87Chop53::add(X87Chop53::mul(abs(s_s), h0), X87Chop53::mul(abs(s_f), h1)));
  // The product is truncated before the subtraction: with a cosine of 0.9 and h1 of 25, 22.5
  // becomes 22 and the shift is 3, where truncating only the difference would give 2.
  const std::int32_t y_f = to_int(X87Chop53::sub(h1, X87Chop53::load_i32(to_int(X87Chop53::mul(c_f, h1)))));
  const std::int32_t y_s = to_int(X87Chop53::sub(h0, X87Chop53::load_i32(to_int(X87Chop53::mul(c_s, h0)))));
  const float raw_f = std::bit_cast<float>(a_f.bits());
  const float raw_s = std::bit_cast<float>(a_s.bits());
  // The forwards angle shifts along x and turns about y, the sideways angle shifts along y and
  // turns about x. The two signs are opposite: x is negated for a negative angle, y for a positive
  // one.
  const std::int32_t x = raw_f < 0 ? util::wrapping::neg(y_f) : y_f;
  const std::int32_t y = raw_s > 0 ? util::wrapping::neg(y_s) : y_s;
  const SineCosine sideways = voxel_table_rotation(a_s);
  const SineCosine forwards = voxel_table_rotation(a_f);
  const Matrix4 pivot = affine::rotate_y(affine::rotate_x(translation(x, y, 0), sideways.first, sideways.second),
                                         forwards.first, forwards.second);
  return {translation(0, 0, z), pivot};
}

Matrix4 ground_locomotor_matrix(std::uint8_t slope, const std::optional<VxlSlopeBlend>& blend, std::uint8_t facing,
                                const Tilt& tilt, const HalfSizes& half) {
  const Matrix4 s = blend ? compute_slope_blend_rotation(*blend) : compute_slope_rotation(slope);
  const Matrix4 f = voxel_body_facing(facing);
  // A running blend takes the tilt frame even when both angles are below the threshold, and the
  // slope argument is then ignored. The lift is the first factor and the pivot the last; matrix
  // products do not commute, so this order must stay.
  if (blend || voxel_tilt_applies(tilt)) {
    const TiltFrame frame = voxel_tilt_frame(tilt, half);
    return product(product(product(frame.lift, s), f), frame.pivot);
  }
  return product(s, f);
}

Matrix4 tunnel_locomotor_matrix(std::uint8_t facing, NativeF32Bits angle) {
  const SineCosine sc = voxel_table_rotation(angle);
  return affine::rotate_y(voxel_body_facing(facing), sc.first, sc.second);
}

// Both turns are made even for a zero angle, unlike in normal_fly_locomotor_matrix, and in the
// opposite axis order, so the two functions are not interchangeable.
Matrix4 crash_fly_locomotor_matrix(std::uint8_t facing, std::pair<NativeF32Bits, NativeF32Bits> angles) {
  const SineCosine first = voxel_table_rotation(angles.first);
  const Matrix4 m = affine::rotate_x(voxel_body_facing(facing), first.first, first.second);
  const SineCosine second = voxel_table_rotation(angles.second);
  return affine::rotate_y(m, second.first, second.second);
}

Matrix4 normal_fly_locomotor_matrix(std::uint8_t facing, NativeF32Bits pitch, NativeF32Bits roll) {
  Matrix4 m = voxel_body_facing(facing);
  if (!pitch.is_zero()) {
    const SineCosine sc = voxel_table_rotation(pitch);
    m = affine::rotate_y(m, sc.first, sc.second);
  }
  if (!roll.is_zero()) {
    const SineCosine sc = voxel_table_rotation(roll);
    m = affine::rotate_x(m, sc.first, sc.second);
  }
  return m;
}

}  // namespace map::voxel_pose
