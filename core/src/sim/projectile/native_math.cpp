/*
 * Supplies the rounded arithmetic for projectile vectors: conversion between doubles and x87
 * values, table roots and arc tangents, and the turning and tilting of a velocity. Lengths go
 * through sqrt, and pitches through atan and then facing, so table error and 16-bit quantisation
 * carry into turn_xy and apply_pitch. It holds no state of its own, and a value that cannot be
 * stored as finite ends in an invariant failure.
 */
#include "sim/projectile/native_math.h"

#include <bit>
#include <cmath>

#include "util/direction_tables/native_angle.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/panic.h"
#include "util/retail_trig.h"

namespace sim::projectile::native_math {

namespace {

using util::native_x87::NativeF32Bits;
using util::native_x87::X87Chop53;
namespace native_angle = util::direction_tables::native_angle;

// 4096 steps over the table's ratio range: 99.99710083007812 / 4096.
constexpr std::uint32_t kAtanStep = 0x3CC7FE84;
constexpr std::uint32_t kHalfPiF32 = 0x3FC90FDB;
constexpr std::uint32_t kMinusHalfPiF32 = 0xBFC90FDB;
constexpr std::uint64_t kPi = 0x400921FB54442D18;

X87Value load_f32_bits(std::uint32_t bits, std::string_view sentence) {
  return util::native_x87::load_f32_or_stop(NativeF32Bits::from_bits(bits), sentence);
}

std::uint32_t store_f32(const X87Value& value, std::string_view sentence) {
  auto bits = X87Chop53::store_f32(value);
  if (!bits) util::invariant_failed(sentence);
  return *bits;
}

// An exponent field of all ones marks an infinity or a NaN in a single.
bool f32_finite(std::uint32_t bits) { return (bits & 0x7F800000u) != 0x7F800000u; }

const NativeF64Bits& component(const ProjectileVelocity& v, std::uint8_t index) {
  return index == 0 ? v.x : index == 1 ? v.y : v.z;
}

}  // namespace

X87Value load(NativeF64Bits bits) { return util::native_x87::load_f64_or_stop(bits, "finite native launch input"); }

NativeF64Bits store(const X87Value& value) {
  return util::native_x87::store_f64_or_stop(value, "finite stored native launch value");
}

// Besides rounding to what a double can hold, the round trip acts as a range check, since store
// stops on a value with no finite double.
X87Value stored(const X87Value& value) { return load(store(value)); }

X87Value table_sin(const X87Value& radians) { return util::retail_trig::TrigTable::embedded().sin_from_table(radians); }

X87Value table_cos(const X87Value& radians) { return util::retail_trig::TrigTable::embedded().cos_from_table(radians); }

std::uint16_t facing(const X87Value& radians) {
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(native_angle::facing16_from_angle(radians)));
}

X87Value radians(std::uint16_t facing) { return load(native_angle::radians_from_facing16(facing)); }

NativeF64Bits f64_of(std::int32_t value) { return store(X87Chop53::load_i32(value)); }

// The root comes back as a single, so lengths built on it carry at most 24 significant bits.
X87Value sqrt(const X87Value& x) {
  const X87Value reloaded = stored(x);
  auto root = util::native_x87::sqrt_approx_f32(reloaded);
  if (!root) util::invariant_failed("native launch squared value fits the finite lookup domain");
  return load_f32_bits(*root, "finite native launch table value");
}

X87Value length2(NativeF64Bits a, NativeF64Bits b) {
  const X87Value x = load(a);
  const X87Value y = load(b);
  return sqrt(X87Chop53::add(X87Chop53::mul(x, x), X87Chop53::mul(y, y)));
}

X87Value length3(const ProjectileVelocity& v, Order order) {
  const X87Value a = load(component(v, order[0]));
  const X87Value b = load(component(v, order[1]));
  const X87Value c = load(component(v, order[2]));
  return sqrt(X87Chop53::add(X87Chop53::add(X87Chop53::mul(a, a), X87Chop53::mul(b, b)), X87Chop53::mul(c, c)));
}

// Works on magnitudes rounded to single, takes an angle from the table, and then uses the two
// signs to place it in the right quadrant. Inputs the table does not cover go to the exact
// routine.
X87Value atan(const X87Value& numerator, const X87Value& denominator) {
  const std::uint32_t n = store_f32(numerator, "finite launch atan numerator");
  const std::uint32_t d = store_f32(denominator, "finite launch atan denominator");
  const bool n_zero = (n & 0x7FFFFFFFu) == 0;
  const bool d_zero = (d & 0x7FFFFFFFu) == 0;
  // A negative zero counts as zero, so it never flips the sign or the quadrant.
  const bool n_negative = (n & 0x80000000u) != 0 && !n_zero;
  const bool d_negative = (d & 0x80000000u) != 0 && !d_zero;
  // A zero denominator is settled before the ratio is formed: 0 / 0 gives 0, and anything else
  // finite gives a quarter turn with the numerator's sign.
  if (d_zero && f32_finite(n)) {
    if (n_zero) return X87Value::zero();
    return load_f32_bits(n_negative ? kMinusHalfPiF32 : kHalfPiF32, "finite native launch table value");
  }
  auto exact = [&] {
    return native_angle::native_atan2_f32_x87(NativeF32Bits::from_bits(n), NativeF32Bits::from_bits(d));
  };
  if (!f32_finite(n) || !f32_finite(d)) return exact();
  std::uint32_t g = 0;
  if (n_zero) {
    g = native_angle::atan_bits()[0];
  } else {
    // The ratio's table position, in native double arithmetic as the retail
    // code computed it.
    const double ratio = static_cast<double>(std::bit_cast<float>(n)) / static_cast<double>(std::bit_cast<float>(d));
    const double h = std::fabs(ratio / static_cast<double>(std::bit_cast<float>(kAtanStep)));
    if (h >= 2000000000.0) return exact();
    if (h >= 4097.5) {
      g = kHalfPiF32;
    } else {
      const double whole = std::floor(h);
      const double fraction = h - whole;
      // This close to a whole step, a tiny rounding difference in the ratio would select the
      // neighbouring entry, so the exact routine decides instead.
      if (fraction <= 0.00000001 || fraction >= 0.99999999) return exact();
      const auto index = static_cast<std::uint32_t>(whole);
      // Positions from 4097 up to the 4097.5 limit have passed the last entry used, 4096, and
      // count as a quarter turn.
      g = index > 4096 ? kHalfPiF32 : native_angle::atan_bits()[index];
    }
  }
  X87Value result = load_f32_bits(g, "finite native launch table value");
  // The reflection must come before the sign change. For 1 / -1 the position is about 40.96, so
  // entry 40 is read and the result is pi minus that entry; for -1 / -1 the same value is then
  // negated.
  if (d_negative) result = X87Chop53::sub(load(NativeF64Bits::from_bits(kPi)), result);
  if (n_negative) result = X87Chop53::neg(result);
  return result;
}

std::uint16_t pitch(const ProjectileVelocity& v) {
  const X87Value horizontal = stored(length2(v.x, v.y));
  return facing(atan(load(v.z), horizontal));
}

ProjectileVelocity turn_xy(const ProjectileVelocity& v, std::uint16_t heading) {
  ProjectileVelocity out = v;
  if (load(out.x).is_zero() && load(out.y).is_zero()) out.x = f64_of(100);
  const X87Value length = stored(length2(out.x, out.y));
  const X87Value theta = radians(heading);
  out.x = store(X87Chop53::mul(table_cos(theta), length));
  // The sine is negated because y runs against the angle. z is left alone, so a tilted vector
  // keeps its vertical part.
  out.y = store(X87Chop53::neg(X87Chop53::mul(table_sin(theta), length)));
  return out;
}

ProjectileVelocity apply_pitch(const ProjectileVelocity& v, std::uint16_t pitch_facing, Order order) {
  ProjectileVelocity out = v;
  const X87Value theta0 = radians(pitch(v));
  // Taken before x and y are altered, because the new z is the sine of the target pitch times the
  // original length.
  const X87Value length = stored(length3(v, order));
  // Dividing by the cosine of the present pitch lays the vector flat at full length: (30, 0, 40)
  // has length 50 and a cosine near 0.6, so x becomes about 50 before the new tilt is applied.
  if (!theta0.is_zero()) {
    const X87Value c0 = table_cos(theta0);
    auto divided = [&](NativeF64Bits bits) {
      auto q = X87Chop53::div(load(bits), c0);
      if (!q) util::invariant_failed("finite native pitch cosine");
      return util::native_x87::store_f64_or_stop(*q, "finite native pitch cosine");
    };
    out.x = divided(out.x);
    out.y = divided(out.y);
  }
  const X87Value theta = radians(pitch_facing);
  const X87Value c = table_cos(theta);
  out.x = store(X87Chop53::mul(c, load(out.x)));
  out.y = store(X87Chop53::mul(c, load(out.y)));
  out.z = store(X87Chop53::mul(table_sin(theta), length));
  return out;
}

}  // namespace sim::projectile::native_math
