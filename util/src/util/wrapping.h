#pragma once

// Signed 32-bit arithmetic that wraps as the retail code's does, computed
// through unsigned types so that no overflow is undefined.

#include <cstdint>

namespace util::wrapping {

constexpr std::int32_t add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

constexpr std::int32_t sub(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

constexpr std::int32_t mul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// 0 - a: INT32_MIN stays INT32_MIN.
constexpr std::int32_t neg(std::int32_t a) { return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a)); }

// The magnitude, negated as neg does: INT32_MIN stays INT32_MIN.
constexpr std::int32_t abs(std::int32_t a) { return a < 0 ? neg(a) : a; }

}  // namespace util::wrapping
