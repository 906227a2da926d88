#pragma once

// The retail tangent table: entry k is tan(2 pi k / 4096) in double
// precision cut toward zero to a single, except the quarter-turn entries
// (1024, 2048, 3072) and the four entries next to +-1 (512, 1536, 2560,
// 3584), which hold the retail engine's values.

#include <array>
#include <cstdint>

namespace util::native_trig {

inline constexpr std::size_t kTangentTableSize = 4096;

extern const std::array<std::uint32_t, kTangentTableSize> kTangentTableBits;

}  // namespace util::native_trig
