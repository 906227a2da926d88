#pragma once

// The retail engine's seeding of its random-number table, and the integer
// forms of its probability and timer draws.

#include <array>
#include <cstddef>
#include <cstdint>

#include "util/native_x87.h"

namespace sim::rng::native_random {

inline constexpr std::size_t kTableWords = 250;

using Words = std::array<std::uint32_t, kTableWords>;

// Word i is four rounds of the Numerical Recipes pseudo-DES mix of (seed, i),
// with the retail engine's signed shifts: the words differ from the textbook
// (unsigned) algorithm.
Words seeded_words(std::uint32_t seed);

// A unit draw is SimRng::next_range_u32_inclusive(0, kUnitDrawMax); the draw
// r stands for r x d, with d the double nearest to 1/2147483646
// (2^-31 + 2^-61 exactly).
inline constexpr std::uint32_t kUnitDrawMax = 0x7FFFFFFEu;
inline constexpr std::uint64_t kUnitDrawStepBits = 0x3E00000000400000ull;

// The threshold t of probability p: a unit draw r has r x d < p (exactly)
// when r < t. 0 for p <= 0, 0x7FFFFFFF for p >= 1 and NaNs; otherwise
// ceil(p / d), at least 1.
std::int32_t unit_draw_threshold(double p);

struct MinutesTimer {
  std::int32_t frames = 0;
  util::native_x87::NativeF64Bits full;  // minutes x 1800 as the retail engine stored it
};

// A random timer of 450 x minutes up to (not including) 1800 x minutes
// frames from one unit draw, in the retail engine's x87 arithmetic. A
// non-finite duration, or a timer that overflows, gives 0 frames.
MinutesTimer minutes_timer_frames(double minutes, std::int32_t draw);

}  // namespace sim::rng::native_random
