#include "sim/rng/native_random.h"

#include <gtest/gtest.h>

namespace {

using sim::rng::native_random::seeded_words;

TEST(NativeRandom, SeededWordsFollowTheSignedShifts) {
  struct Case {
    std::uint32_t seed;
    std::size_t index;
    std::uint32_t word;
  };
  // Word 0 of seed 0 is 0x5B730B80 in the textbook (unsigned) algorithm.
  const Case cases[] = {
      {0, 0, 0xAD2EAA18u},   {0, 1, 0x667051BBu}, {0, 2, 0xBEB8385Du}, {0, 103, 0xE468C6EBu},
      {0, 248, 0xAD5EA053u}, {0, 249, 0xD72E1536u}, {1, 0, 0xF45FE0A3u}, {1, 1, 0x7ED75A0Cu},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(seeded_words(c.seed)[c.index], c.word) << "seed " << c.seed << " word " << c.index;
  }
}

TEST(NativeRandom, SameSeedSameTable) {
  EXPECT_EQ(seeded_words(0xDEADBEEFu), seeded_words(0xDEADBEEFu));
  EXPECT_NE(seeded_words(0xDEADBEEFu), seeded_words(0xDEADBEEEu));
}

}  // namespace
