#pragma once

// The retail engine's seeding of its random-number table.

#include <array>
#include <cstddef>
#include <cstdint>

namespace sim::rng::native_random {

inline constexpr std::size_t kTableWords = 250;

using Words = std::array<std::uint32_t, kTableWords>;

// Word i is four rounds of the Numerical Recipes pseudo-DES mix of (seed, i),
// with the retail engine's signed shifts: the words differ from the textbook
// (unsigned) algorithm.
Words seeded_words(std::uint32_t seed);

}  // namespace sim::rng::native_random
