#pragma once

// Experience as a 32-bit float kept as bits, with a cached rank.

#include <cstdint>

#include "util/native_x87.h"

namespace sim::combat::veterancy {

inline constexpr std::uint32_t kRawVeteran = 0x3F800000;  // 1.0
inline constexpr std::uint32_t kRawElite = 0x40000000;    // 2.0

struct Veterancy {
  util::native_x87::NativeF32Bits raw;
  // −1 until computed.
  std::int8_t rank_cache = -1;
  friend bool operator==(const Veterancy&, const Veterancy&) = default;
};

}  // namespace sim::combat::veterancy
