#include "rules/ice_rules.h"

#include <bit>
#include <limits>

namespace rules::ice_rules {

namespace {
constexpr std::uint32_t kF32Sign = 0x80000000u;
constexpr std::uint32_t kF32ExponentMask = 0x7F800000u;
constexpr std::uint32_t kF32FractionMask = 0x007FFFFFu;
// Drops `bits` low bits of `value`, rounding to nearest with ties to even.
std::uint64_t round_off(std::uint64_t value, int bits) {
  if (bits == 0) return value;
  const std::uint64_t kept = value >> bits;
  const std::uint64_t rest = value & ((std::uint64_t{1} << bits) - 1);
  const std::uint64_t half = std::uint64_t{1} << (bits - 1);
  return rest > half || (rest == half && (kept & 1) != 0) ? kept + 1 : kept;
}

}  // namespace

std::int32_t fixed_from_f32_bits(std::uint32_t bits) {
  const bool negative = (bits & kF32Sign) != 0;
  const std::uint32_t exponent = (bits & kF32ExponentMask) >> 23;
  const std::uint32_t fraction = bits & kF32FractionMask;
  if (exponent == 0xFF && fraction != 0) return 0;
  const std::int32_t limit =
      negative ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int32_t>::max();
  if (exponent == 0xFF) return limit;
  // |value| x 2^16 = significand x 2^(exponent - 150 + 16).
  const std::uint64_t significand = exponent == 0 ? fraction : (fraction | 0x00800000u);
  const int shift = (exponent == 0 ? 1 : static_cast<int>(exponent)) - 134;
  std::uint64_t magnitude = 0;
  if (shift >= 0) {
    if (shift > 16) return limit;  // at least 2^40
    magnitude = significand << shift;
  } else if (shift > -40) {
    const int drop = -shift;
    const std::uint64_t kept = significand >> drop;
    const std::uint64_t rest = significand & ((1ull << drop) - 1);
    const std::uint64_t half = 1ull << (drop - 1);
    magnitude = kept + ((rest > half || (rest == half && (kept & 1) != 0)) ? 1 : 0);
  }
  if (negative) {
    if (magnitude > 0x80000000ull) return limit;
    return static_cast<std::int32_t>(0 - static_cast<std::uint32_t>(magnitude));
  }
  if (magnitude > 0x7FFFFFFFull) return limit;
  return static_cast<std::int32_t>(magnitude);
}

// Worked on the double's bits: the single's 24-bit significand is rounded
// from the double's 53, then the product with 65536 is rounded to an integer.
std::int32_t weight(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const bool negative = (bits >> 63) != 0;
  const std::int32_t saturated =
      negative ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int32_t>::max();
  const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0x7FF) return fraction != 0 ? 0 : saturated;
  int exponent = biased - 1023;
  if (exponent < -17) return 0;          // below 2^-17 the product rounds to 0
  if (exponent >= 15) return saturated;  // at 2^15 the product reaches 2^31
  std::uint64_t significand = round_off(fraction | (std::uint64_t{1} << 52), 29);
  if (significand == (std::uint64_t{1} << 24)) {
    significand >>= 1;
    ++exponent;
    if (exponent >= 15) return saturated;
  }
  // The single is significand x 2^(exponent - 23); times 2^16.
  const int shift = exponent - 7;
  const std::uint64_t magnitude = shift >= 0 ? significand << shift : round_off(significand, -shift);
  const auto signed_magnitude = static_cast<std::int64_t>(magnitude);
  return static_cast<std::int32_t>(negative ? -signed_magnitude : signed_magnitude);
}

}  // namespace rules::ice_rules
