/*
 * Turns vectors and angles into 16-bit facings through the arc-tangent table, and facings back
 * into radians. The integer entry points make north positive, cut both parts to singles and pass
 * them to facing16_from_f32_pair. That answers the axis cases directly, then tries plain doubles,
 * and falls back to native_atan2_f32_x87 and facing16_from_angle where the double result lies too
 * near a truncation boundary. Both routes must pick the same table entry and truncate to the same
 * facing, so a change to one needs its match in the other.
 */
#include "util/direction_tables/native_angle.h"

#include <bit>
#include <cmath>

#include "util/direction_tables/atan_table.h"
#include "util/panic.h"
#include "util/wrapping.h"

namespace util::direction_tables::native_angle {

namespace {

using native_x87::NativeF32Bits;
using native_x87::NativeF64Bits;
using native_x87::X87Chop53;
using native_x87::X87Value;

constexpr const char* kFiniteF32 = "active-retail angle constants are finite normal f32";

// The scaled ratio's table index: the 64-bit truncation's low 32 bits and
// its magnitude taken on the signed value (-2^31 stays above 4096).
X87Value table_angle(std::int32_t k) {
  std::uint32_t a = k < 0 ? 0u - static_cast<std::uint32_t>(k) : static_cast<std::uint32_t>(k);
  // Entry 4096 is the last one; a steeper ratio reads as the single nearest pi/2.
  return load_f32(a > 4096 ? kHalfPiF32 : atan_bits()[a]);
}

X87Value times_4096(X87Value v) {
  // Adding 12 to the exponent multiplies by 2^12 without rounding; a zero stays as it is.
  if (!v.is_zero()) v.exponent = util::wrapping::add(v.exponent, 12);
  return v;
}

// A finite single by an integer, exactly as load_i32 then store_f32 (which
// truncates beyond 2^24).
NativeF32Bits single_of(const X87Value& v, const char* sentence) {
  auto bits = X87Chop53::store_f32(v);
  if (!bits) invariant_failed(sentence);
  return NativeF32Bits::from_bits(*bits);
}

constexpr double kFastLow = std::bit_cast<double>(0x3E45798EE2308C3Aull);   // 1e-8
constexpr double kFastHigh = std::bit_cast<double>(0x3FEFFFFFFAA19C47ull);  // 0.99999999

// True within about 1e-8 of a whole number, where rounding in doubles could truncate to a
// different integer than the exact route does.
bool near_integer(double v) {
  double f = v - std::floor(v);
  return f <= kFastLow || f >= kFastHigh;
}

// The native double route of the facing of (x, y); nothing where the exact
// route must decide (near an integer boundary or for huge ratios). Both
// finite, x nonzero.
bool fast_facing(NativeF32Bits y_bits, NativeF32Bits x_bits, std::int32_t& facing) {
  double y = static_cast<double>(std::bit_cast<float>(y_bits.bits()));
  double x = static_cast<double>(std::bit_cast<float>(x_bits.bits()));
  double step = static_cast<double>(std::bit_cast<float>(kAtanRatioStep));
  double q = std::fabs(y / x / step);
  // The exact route keeps the low 32 bits of the index, so a quotient of 2^32 + 5 reads entry 5
  // there; quotients near or past 2^31 are left to it.
  if (q >= 2e9) return false;
  double half_pi_f32 = static_cast<double>(std::bit_cast<float>(kHalfPiF32));
  double g = half_pi_f32;
  // From 4097.5 up the index is past the table however it rounds, so pi/2 stands without a
  // boundary check. For x = y the quotient is 4096 / 99.997 = 40.96, which reads entry 40.
  if (q < 4097.5) {
    if (near_integer(q)) return false;
    auto i = static_cast<std::uint32_t>(q);
    if (i <= 4096) g = static_cast<double>(std::bit_cast<float>(atan_bits()[i]));
  }
  if (x < 0) g = std::bit_cast<double>(kPi) - g;
  double h = ((y < 0 ? -g : g) - std::bit_cast<double>(kHalfPi)) * -std::bit_cast<double>(kFacingsPerRadian);
  if (near_integer(std::fabs(h))) return false;
  facing = static_cast<std::int32_t>(h);
  return true;
}

}  // namespace

const std::array<std::uint32_t, 4097>& atan_bits() {
  static const std::array<std::uint32_t, 4097> table = [] {
    std::array<std::uint32_t, 4097> t{};
    for (std::size_t k = 0; k < kAtanStoredEntries; ++k) t[k] = kAtanStoredBits[k];
    // Each entry builds on the one before it, so the order must be ascending.
    for (std::size_t k = kAtanStoredEntries; k < kAtanTableSize; ++k) {
      t[k] = t[k - 1] + kAtanIncrements[k - kAtanStoredEntries];
    }
    return t;
  }();
  return table;
}

X87Value load_f32(std::uint32_t bits) {
  auto v = X87Chop53::load_f32(bits);
  if (!v) invariant_failed(kFiniteF32);
  return *v;
}

X87Value load_f64(std::uint64_t bits) {
  auto v = X87Chop53::load_f64(bits);
  if (!v) invariant_failed("active-retail angle constants are finite normal f64");
  return *v;
}

X87Value native_atan2_f32_x87(NativeF32Bits y_bits, NativeF32Bits x_bits) {
  X87Value y = load_f32(y_bits.bits());
  X87Value x = load_f32(x_bits.bits());
  if (x.is_zero()) {
    if (y.is_zero()) return X87Value::zero();
    X87Value v = load_f32(kHalfPiF32);
    v.negative = y.negative;
    return v;
  }
  std::int32_t k = 0;
  if (!y.is_zero()) {
    X87Value scaled = times_4096(*X87Chop53::div(*X87Chop53::div(y, x), load_f32(kAtanRatioLimit)));
    if (!scaled.is_zero() && scaled.exponent >= 63) {
      // -2^63 is the one value of this size that a signed 64-bit integer holds; its low 32 bits
      // are zero, so k stays 0.
      bool minus_2_63 = scaled.negative && scaled.exponent == 63 && scaled.significand == native_x87::kX87Hidden;
      if (!minus_2_63) invariant_failed("finite i32 ratios fit the native integer-conversion domain");
    } else {
      k = X87Chop53::ftol_i32_low_masked(scaled);
    }
  }
  X87Value v = table_angle(k);
  // The table gives the angle of |y / x|, between 0 and pi/2. A negative x mirrors it to pi - v,
  // and a negative y then flips the sign; the mirroring must come first.
  if (x.negative) v = X87Chop53::add(load_f64(kPi), X87Chop53::neg(v));
  if (!y.is_zero() && y.negative) v = X87Chop53::neg(v);
  return v;
}

X87Value native_atan_from_table(const X87Value& t) {
  std::int32_t k = 0;
  if (!t.is_zero()) {
    k = X87Chop53::ftol_i32_low_masked(times_4096(*X87Chop53::div(t, load_f32(kAtanRatioLimit))));
  }
  X87Value v = table_angle(k);
  // The sign follows t cut to a single: beyond the single range it counts as
  // not negative, below the subnormal range as zero.
  bool negative_single = t.negative && !t.is_zero() && t.exponent <= 127 && t.exponent >= -149;
  return negative_single ? X87Chop53::neg(v) : v;
}

// Angle 0 (east) gives 16383.5, cut to 16383, and pi (west) gives -16383.5, cut to -16383;
// truncation goes toward zero on both sides.
std::int32_t facing16_from_angle(const X87Value& radians) {
  X87Value s = X87Chop53::add(radians, X87Chop53::neg(load_f64(kHalfPi)));
  X87Value minus_p = X87Chop53::neg(X87Chop53::mul(s, load_f64(kFacingsPerRadian)));
  if (!minus_p.is_zero() && minus_p.exponent >= 63) {
    bool minus_2_63 = minus_p.negative && minus_p.exponent == 63 && minus_p.significand == native_x87::kX87Hidden;
    if (!minus_2_63) invariant_failed("the bounded angle conversion fits the native integer domain");
    return 0;
  }
  return X87Chop53::ftol_i32_low_masked(minus_p);
}

NativeF64Bits radians_from_facing16(std::uint16_t facing) {
  // Read as signed, facing 0x8000 is -32768, so the factor 16383 - s runs from -16384 to 49151.
  std::int32_t s = static_cast<std::int16_t>(facing);
  if (s == 16383) return NativeF64Bits::from_bits(native_x87::kF64Sign);
  X87Value r = X87Chop53::mul(X87Chop53::load_i32(16383 - s), load_f64(kRadiansPerFacing));
  return NativeF64Bits::from_bits(*X87Chop53::store_f64(r));
}

std::int32_t facing16_from_f32_pair(NativeF32Bits y, NativeF32Bits x) {
  auto finite = [](NativeF32Bits v) {
    return (v.bits() & native_x87::kF32ExponentMask) != native_x87::kF32ExponentMask;
  };
  bool y_negative = (y.bits() & native_x87::kF32Sign) != 0;
  // The axis results equal what the angle route truncates to: north 0, east 16383, south 32767,
  // west -16383. An infinity or a NaN passes by every shortcut and stops the program in load_f32.
  if (x.is_zero() && finite(y)) {
    if (y.is_zero()) return 16383;
    return y_negative ? 32767 : 0;
  }
  if (y.is_zero() && finite(x)) return (x.bits() & native_x87::kF32Sign) != 0 ? -16383 : 16383;
  if (finite(x) && finite(y)) {
    std::int32_t facing = 0;
    if (fast_facing(y, x, facing)) return facing;
  }
  return facing16_from_angle(native_atan2_f32_x87(y, x));
}

std::int32_t facing16_from_delta(std::int32_t dx, std::int32_t dy) {
  // Map y grows south, so it is negated; unsigned arithmetic makes the smallest value wrap to
  // itself where a signed negation would overflow.
  auto ny = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(dy));
  constexpr const char* kSentence = "every i32 fits finite f32";
  return facing16_from_f32_pair(single_of(X87Chop53::load_i32(ny), kSentence),
                                single_of(X87Chop53::load_i32(dx), kSentence));
}

std::int32_t facing16_between(const Point& from, const Point& to) {
  // Differences formed in the unit (exact) and cut to singles.
  constexpr const char* kSentence = "differences of i32 coordinates fit finite f32";
  // Taking from minus to for y already makes north positive, so no negation follows as in
  // facing16_from_delta.
  NativeF32Bits y = single_of(X87Chop53::sub(X87Chop53::load_i32(from[1]), X87Chop53::load_i32(to[1])), kSentence);
  NativeF32Bits x = single_of(X87Chop53::sub(X87Chop53::load_i32(to[0]), X87Chop53::load_i32(from[0])), kSentence);
  return facing16_from_f32_pair(y, x);
}

std::uint8_t facing8_from_delta(std::int32_t dx, std::int32_t dy) {
  // Keeps the high byte of the facing without rounding: east, 16383 = 0x3FFF, gives 63, and west,
  // -16383 = 0xC001 in its low bits, gives 192.
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(facing16_from_delta(dx, dy)) >> 8);
}

}  // namespace util::direction_tables::native_angle
