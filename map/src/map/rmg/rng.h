#pragma once

// The random map generator's random source: an R250-style shift register of
// 250 words (taps 0 and 103) with the generator's range and unit draws. Every
// random decision of a generated map is one of these draws, in a fixed order.

#include <array>
#include <cstdint>

#include "sim/rng/native_random.h"

namespace map::rmg::rng {

inline constexpr std::size_t kWords = 250;
inline constexpr std::uint32_t kTapStart = 103;
// 2^-32 x (1 + 2^-32): 1 / (2^32 - 1) cut to binary64.
inline constexpr std::uint64_t kUnitScaleBits = 0x3DF0000000100000ull;

struct RmgRng {
  std::array<std::uint32_t, kWords> words{};
  std::uint32_t current = 0;
  std::uint32_t tap = kTapStart;

  // Only the low 16 bits of the seed count.
  static RmgRng seeded(std::uint32_t seed) { return from_words(sim::rng::native_random::seeded_words(seed & 0xFFFFu)); }
  // A generator over `seeded_words` of a seed the caller computed.
  static RmgRng from_words(const std::array<std::uint32_t, kWords>& words) { return RmgRng{words, 0, kTapStart}; }

  [[gnu::always_inline]] std::uint32_t next_word() {
    const std::uint32_t w = words[current] ^ words[tap];
    words[current] = w;
    current = current == kWords - 1 ? 0 : current + 1;
    tap = tap == kWords - 1 ? 0 : tap + 1;
    return w;
  }

  // A value in lo..=hi (callers pass lo <= hi), truncated toward zero: for a
  // negative lo the value 0 is twice as likely as its neighbours.
  std::int32_t uniform(std::int32_t lo, std::int32_t hi);
  // The widths from a non-negative lo that uniform computes in integers.
  static constexpr std::int32_t kExactWidth = 1 << 20;
  // A value in [0, 1): the word times the scale constant.
  double next_unit();

  friend bool operator==(const RmgRng&, const RmgRng&) = default;
};

}  // namespace map::rmg::rng
