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

}  // namespace util::wrapping
