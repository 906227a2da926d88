#pragma once

// The retail sine and cosine of the 63 signed steps -31..31 of a 32-step
// turn, indexed by step + 31. With T the sine table: a step s <= 0 holds
// T[256 (-s)] and T[256 (-s) + 2048]; a step s > 0 holds -T[256 s - 2] and
// T[256 s + 2046].

#include <array>
#include <cstdint>

namespace util::native_trig {

inline constexpr std::size_t kStepTableSize = 63;

extern const std::array<std::uint32_t, kStepTableSize> kStepSineBits;
extern const std::array<std::uint32_t, kStepTableSize> kStepCosineBits;

}  // namespace util::native_trig
