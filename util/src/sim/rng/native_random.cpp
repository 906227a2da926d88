#include "sim/rng/native_random.h"

namespace sim::rng::native_random {
namespace {

constexpr std::array<std::uint32_t, 4> kC1 = {0xBAA96887u, 0x1E17D32Cu, 0x03BCDC3Cu, 0x0F33D1B2u};
constexpr std::array<std::uint32_t, 4> kC2 = {0x4B0F3B58u, 0xE874F0C3u, 0x6955C5A6u, 0x55A7CA46u};

// The signed 32-bit value's shift right by 16 with the sign propagated, on its bits.
constexpr std::uint32_t shift_right_16_signed(std::uint32_t v) {
  return (v >> 16) | ((v & 0x80000000u) != 0 ? 0xFFFF0000u : 0u);
}

// The retail code works in signed 32-bit integers; the same bits come out of
// unsigned arithmetic, which wraps without undefined behaviour.
constexpr std::uint32_t mixed_word(std::uint32_t left, std::uint32_t right) {
  for (std::size_t r = 0; r < 4; ++r) {
    const std::uint32_t ia = right ^ kC1[r];
    const std::uint32_t lo = ia & 0xFFFFu;
    const std::uint32_t hi = shift_right_16_signed(ia);
    const std::uint32_t ib = lo * lo + ~(hi * hi);
    const std::uint32_t sw = shift_right_16_signed(ib) | (ib << 16);
    const std::uint32_t f = (sw ^ kC2[r]) + hi * lo;
    const std::uint32_t next_right = left ^ f;
    left = right;
    right = next_right;
  }
  return right;
}

}  // namespace

Words seeded_words(std::uint32_t seed) {
  Words words{};
  for (std::size_t i = 0; i < kTableWords; ++i) {
    words[i] = mixed_word(seed, static_cast<std::uint32_t>(i));
  }
  return words;
}

}  // namespace sim::rng::native_random
