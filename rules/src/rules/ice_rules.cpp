#include "rules/ice_rules.h"

#include <bit>
#include <limits>

namespace rules::ice_rules {

namespace {
constexpr std::uint32_t kF32Sign = 0x80000000u;
constexpr std::uint32_t kF32ExponentMask = 0x7F800000u;
constexpr std::uint32_t kF32FractionMask = 0x007FFFFFu;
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

// The narrowing is IEEE round-to-nearest, the same on every target.
std::int32_t weight(double value) {
  return fixed_from_f32_bits(std::bit_cast<std::uint32_t>(static_cast<float>(value)));
}

}  // namespace rules::ice_rules
