/*
 * Finds positions by carrying one matrix through a chain of translations and turns, from identity
 * or a given pose, and reading its translation column at the end. Facings are first reduced to 32
 * steps, and an absolute turn is counted from step 8, which means no turn. The order of the calls
 * matters: a translation runs along axes already turned by the calls before it.
 */
#include "util/flh_transform.h"

#include <bit>

#include "util/direction_tables/quantize.h"
#include "util/native_trig.h"
#include "util/panic.h"

namespace util::flh_transform {

namespace {

using native_x87::X87Chop53;

// The range covers both uses: two steps in 0..31 differ by at most 31, and a step less 8 lies in
// -8..23.
Matrix4 rotate_z_by_step(const Matrix4& m, std::int32_t step) {
  auto sc = native_trig::native_sin_cos_by_step(step);
  if (!sc) invariant_failed("an FLH step lies within -31..31");
  return native_affine::rotate_z(m, sc->first, sc->second);
}

Matrix4 rotate_y_by_step(const Matrix4& m, std::int32_t step) {
  auto sc = native_trig::native_sin_cos_by_step(step);
  if (!sc) invariant_failed("an FLH step lies within -31..31");
  return native_affine::rotate_y(m, sc->first, sc->second);
}

NativeF32Bits single(std::int32_t v) { return NativeF32Bits::from_bits(native_x87::i64_to_f32_bits_nearest(v)); }

std::int32_t ftol(NativeF32Bits v) {
  return X87Chop53::ftol_f64_low_masked(static_cast<double>(std::bit_cast<float>(v.bits())));
}

// (t0, -t1, t2): the matrix frame's y grows northward.
Offset world_offset(const Matrix4& m) {
  NativeF32Bits minus_t1 = NativeF32Bits::from_bits(m.at(1, 3).bits() ^ native_x87::kF32Sign);
  return {ftol(m.at(0, 3)), ftol(minus_t1), ftol(m.at(2, 3))};
}

Matrix4 translate_axes(Matrix4 m, const Offset& by) {
  for (int axis = 0; axis < 3; ++axis)
    m = native_affine::translate_axis(m, axis, single(by[static_cast<std::size_t>(axis)]));
  return m;
}

std::int32_t step_of(std::uint16_t facing) { return direction_tables::quantize::step32_from_facing16(facing); }

}  // namespace

std::optional<Offset> native_flh_world_delta_xyz(std::int32_t forward, std::int32_t lateral, std::int32_t height,
                                                 const std::array<NativeF32Bits, 3>& body_offset,
                                                 const Facings& facings, bool mirror_lateral, const FlhBasis& basis) {
  std::int32_t a = step_of(facings[0]);
  std::int32_t b = step_of(facings[1]);
  std::int32_t c = step_of(facings[2]);
  Matrix4 m0;
  std::int32_t s = a - b;
  switch (basis.kind) {
    case 0:
      m0 = rotate_z_by_step(Matrix4::identity(), c - 8);
      break;
    case 2:
      m0 = Matrix4::identity();
      // A alone sets the turn here. In kind 0 the two turns add up to (c - 8) + (a - b), so with b
      // equal to c the heading is the same a - 8, but there the body offset is turned by C first.
      s = a - 8;
      break;
    default:
      m0 = basis.matrix;
      break;
  }
  Matrix4 m1 = native_affine::translate_xyz(m0, body_offset);
  Matrix4 m2 = rotate_z_by_step(m1, s);
  // Negated as unsigned, because negating the smallest int32 as a signed value would overflow.
  std::int32_t l = mirror_lateral ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(lateral)) : lateral;
  Matrix4 m3 = native_affine::translate_xyz(m2, {single(forward), single(l), single(height)});
  return world_offset(m3);
}

// The turret turns about z after the first offset, the pitch about y after the second, so the
// third offset follows both. With both facings at step 8 neither turns and the offsets simply add.
std::optional<Offset> native_building_barrel_world_delta(const Offset& first, const Offset& second, const Offset& third,
                                                         std::uint16_t turret_facing, std::uint16_t pitch_facing) {
  Matrix4 m = translate_axes(Matrix4::identity(), first);
  m = rotate_z_by_step(m, step_of(turret_facing) - 8);
  m = translate_axes(m, second);
  m = rotate_y_by_step(m, 8 - step_of(pitch_facing));
  m = translate_axes(m, third);
  return world_offset(m);
}

}  // namespace util::flh_transform
