/*
 * Pins the generator to a known sequence of 15-bit draws, from its default state and after
 * reseeding.
 */
#include "sim/rng/legacy_crt_rng.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

using sim::rng::LegacyCrtRng;

TEST(LegacyCrtRng, DefaultStateGivesTheRuntimeSequence) {
  LegacyCrtRng rng;
  const std::array<std::uint16_t, 4> expected = {41, 18467, 6334, 26500};
  for (std::uint16_t value : expected) EXPECT_EQ(rng.draw15(), value);
}

TEST(LegacyCrtRng, ReseedingRestartsTheSequence) {
  LegacyCrtRng fresh;
  LegacyCrtRng reseeded;
  for (int i = 0; i < 10; ++i) reseeded.draw15();
  // Seed 1 is the default state, so the ten draws before it leave no trace.
  reseeded.reseed(1);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(reseeded.draw15(), fresh.draw15());
}

TEST(LegacyCrtRng, DrawsStayWithinFifteenBits) {
  // Seeds whose states carry bit 31 and wrap on the first step.
  for (std::uint32_t seed : {0u, 0x7FFFu, 0x80000000u, 0xFFFFFFFFu, 0xDEADBEEFu}) {
    LegacyCrtRng rng;
    rng.reseed(seed);
    for (int i = 0; i < 1000; ++i) ASSERT_LE(rng.draw15(), 32767) << "seed " << seed;
  }
  LegacyCrtRng rng;
  // The state advances before it is read, and the draw is its upper half without bit 31:
  // 0x00235AC6 gives 0x0023.
  rng.reseed(0xFFFFFFFFu);
  // 0xFFFFFFFF x 214013 + 2531011 wraps to 0x00235AC6.
  EXPECT_EQ(rng.draw15(), 0x0023);
}

}  // namespace
