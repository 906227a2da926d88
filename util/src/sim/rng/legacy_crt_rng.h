#pragma once

// The C runtime's rand() of the retail engine's compiler: a 32-bit linear
// congruential state of which each draw returns bits 16 to 30. The shell
// uses it where the retail game called rand().

#include <cstdint>

namespace sim::rng {

class LegacyCrtRng {
 public:
  // State 1, the runtime's state before any srand().
  constexpr LegacyCrtRng() = default;

  constexpr void reseed(std::uint32_t seed) { state_ = seed; }

  // 0..32767; the state wraps at 32 bits.
  constexpr std::uint16_t draw15() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<std::uint16_t>((state_ >> 16) & 0x7FFFu);
  }

 private:
  std::uint32_t state_ = 1;
};

}  // namespace sim::rng
