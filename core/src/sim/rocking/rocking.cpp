/*
 * Converts stored singles to and from 16.16 fixed point, changes and tests the rocking state, and
 * supplies the trigonometry and the lean that the rocker push and the ion wave share. The
 * fixed-point conversions work on the bits with integers alone, while the crush and roll-over code
 * goes through the emulated x87 helpers. A lean starts from the sine and cosine of a facing, which
 * must be looked up first.
 */
#include "sim/rocking/rocking.h"

#include <bit>
#include <limits>

#include "sim/rocking/arith.h"
#include "util/direction_tables/native_angle.h"
#include "util/panic.h"

namespace sim::rocking {

namespace {

// The single nearest -0.05 and the single nearest 0.02.
constexpr std::uint32_t kCrushTilt = 0xBD4CCCCDu;
constexpr std::uint32_t kOverlayRecoil = 0x3CA3D70Au;

}  // namespace

std::int32_t fixed(NativeF32Bits value) {
  const std::uint32_t bits = value.bits();
  const bool negative = (bits & util::native_x87::kF32Sign) != 0;
  const std::uint32_t biased = (bits & util::native_x87::kF32ExponentMask) >> 23;
  const std::uint32_t fraction = bits & util::native_x87::kF32FractionMask;
  if (biased == 255 && fraction != 0) util::invariant_failed("NaN");
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
  if (biased == 255) return negative ? static_cast<std::int32_t>(kMin) : static_cast<std::int32_t>(kMax);
  // value x 65536 = significand x 2^shift.
  const std::uint64_t significand = biased == 0 ? fraction : (fraction | (1u << 23));
  // For 1.0 the exponent field is 127 and the significand 2^23, so the shift is -7 and the result
  // 2^23 >> 7 = 65536. Subnormals use exponent 1 without the hidden bit.
  const std::int32_t shift = (biased == 0 ? 1 : static_cast<std::int32_t>(biased)) - 127 - 23 + 16;
  std::uint64_t magnitude = 0;
  if (shift >= 0) {
    // 24 significant bits shifted past bit 39 exceed every 32-bit value.
    if (shift > 16) return negative ? static_cast<std::int32_t>(kMin) : static_cast<std::int32_t>(kMax);
    magnitude = significand << shift;
  } else if (shift > -64) {
    // Rounds the dropped bits to nearest, ties to even: 1.5 / 65536 keeps 1 with exactly half left
    // over and becomes 2, while 2.5 / 65536 keeps 2 and stays 2. Values too small for this branch
    // leave the magnitude at 0.
    const std::uint32_t drop = static_cast<std::uint32_t>(-shift);
    const std::uint64_t kept = significand >> drop;
    const std::uint64_t rest = drop >= 64 ? significand : significand & ((1ull << drop) - 1);
    const std::uint64_t half = 1ull << (drop - 1);
    magnitude = kept + ((rest > half || (rest == half && (kept & 1) != 0)) ? 1 : 0);
  }
  const std::int64_t signed_value =
      negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  if (signed_value > kMax) return static_cast<std::int32_t>(kMax);
  if (signed_value < kMin) return static_cast<std::int32_t>(kMin);
  return static_cast<std::int32_t>(signed_value);
}

NativeF32Bits single_from_fixed(std::int32_t x) {
  const std::uint32_t nearest = util::native_x87::i64_to_f32_bits_nearest(x);
  // Zero has an exponent field of 0, so lowering it by 16 would wrap into an unrelated bit
  // pattern. For 65536 the field goes from 143 to 127, which is 1.0.
  if (nearest == 0) return NativeF32Bits{};
  // Dividing by 2^16 only lowers the exponent: every nonzero rate is at
  // least 2^-16, far above the subnormals.
  return NativeF32Bits::from_bits(nearest - (16u << 23));
}

std::int32_t RockingState::forwards_fixed() const { return fixed(angle_forwards); }
std::int32_t RockingState::sideways_fixed() const { return fixed(angle_sideways); }

bool RockingState::at_rest() const {
  return angle_sideways.bits() == 0 && angle_forwards.bits() == 0 && NativeF32Bits(vel_sideways).is_zero() &&
         NativeF32Bits(vel_forwards).is_zero();
}

void RockingState::spin_for_crash(std::optional<RockingState>& state, std::int32_t sideways, std::int32_t forwards) {
  if (!state) state.emplace();
  state->vel_sideways = single_from_fixed(sideways);
  state->vel_forwards = single_from_fixed(forwards);
}

void RockingState::tilt_after_unit_crush() {
  // Loaded with f32 and not with state, which would stop the program on the NaN that the test
  // below replaces.
  const auto v = arith::f32(vel_forwards);
  if (!arith::lt(v, arith::i32(0)) && !arith::gt(v, arith::i32(0))) vel_forwards = RockingFloat::from_bits(kCrushTilt);
}

void RockingState::recoil_after_overlay_crush() {
  // Adds to the present velocity, so repeated crushes build up; a velocity that is not finite
  // stops the program here.
  vel_forwards = arith::chop(arith::add(arith::state(vel_forwards), arith::f32(kOverlayRecoil)));
}

namespace self_destruct {

bool needs_damage(const RockingState& state) {
  const auto half = arith::f32(kHalfTurn);
  const auto beyond = [&](NativeF32Bits angle) {
    // An angle that is not finite stops the program instead of counting as rolled over.
    const auto a = arith::state(angle);
    return arith::gt(a, half) || arith::lt(a, arith::neg(half));
  };
  return beyond(state.angle_sideways) || beyond(state.angle_forwards);
}

}  // namespace self_destruct

}  // namespace sim::rocking

namespace sim::rocking::arith {

namespace {

// The single nearest 8192/pi.
constexpr std::uint32_t kRadiansToIndex = 0x4522F983u;

// A full turn of 2 pi scales to 16384 index steps, about 0.00038 radians each. The index is not
// reduced to one turn here, and the ion wave's phase can be negative or span several turns.
SinCos from_index(const V& radians) {
  const std::int32_t index = M::ftol_i32_low_masked(mul(radians, f32(kRadiansToIndex)));
  const auto& table = util::retail_trig::TrigTable::embedded();
  return SinCos{f32(table.sin(index)), f32(table.cos(index))};
}

}  // namespace

SinCos facing_sin_cos(std::uint16_t facing) {
  return from_index(f64(util::direction_tables::native_angle::radians_from_facing16(facing).bits()));
}

SinCos radians_sin_cos(const V& radians) { return from_index(radians); }

Lean lean(V& dx, V& dy, const SinCos& facing) {
  // The double nearest 0.0002.
  constexpr std::uint64_t kTolerance = 0x3F2A36E2EB1C432Dull;
  const V length = root(add(mul(dx, dx), mul(dy, dy)), "finite planar rocking length");
  // A zero direction stays zero, which avoids dividing by zero and makes both lean terms zero.
  if (!length.finite().is_zero()) {
    dx = f32(chop(div(dx, length)));
    dy = f32(chop(div(dy, length)));
  }
  const V k = f32(chop(add(mul(dy, facing.s), mul(dx, facing.c))));
  const V t = sub(mul(dx, facing.s), mul(dy, facing.c));
  V s = root(mul(t, t), "finite rocking sine term");
  const V tolerance = f64(kTolerance);
  // The root lost the sign of s, so the direction is rebuilt with s positive and s is negated if
  // either component misses. With facing sine 0 and cosine 1, direction (0, -1) gives k = 0 and s
  // = 1; the rebuilt y is 1 instead of -1, so s becomes -1. A magnitude below about 0.0001 stays
  // within the tolerance and keeps its positive sign.
  if (gt(abs(sub(sub(mul(facing.c, k), mul(facing.s, s)), dx)), tolerance) ||
      gt(abs(sub(add(mul(facing.s, k), mul(facing.c, s)), dy)), tolerance)) {
    s = neg(s);
  }
  return Lean{k, s};
}

}  // namespace sim::rocking::arith
