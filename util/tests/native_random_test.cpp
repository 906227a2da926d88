/*
 * Pins three conversions to exact values: a seed to a table of words, a probability to an integer
 * draw threshold, and a length in minutes with a draw to a frame count. Thresholds are checked
 * against a fixed table and also against unit_draw_below, which redoes the comparison in pure
 * integer arithmetic. That way rounding in floating point cannot hide an error of one draw.
 */
#include "sim/rng/native_random.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using sim::rng::native_random::kUnitDrawMax;
using sim::rng::native_random::minutes_timer_frames;
using sim::rng::native_random::seeded_words;
using sim::rng::native_random::unit_draw_threshold;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
// The probability one draw step stands for, (2^30 + 1) x 2^-61, a little above 2^-31. It is given
// as bits so that no decimal rounding enters.
const double kStep = std::bit_cast<double>(std::uint64_t{0x3E00000000400000});

TEST(NativeRandom, SeededWordsFollowTheSignedShifts) {
  struct Case {
    std::uint32_t seed;
    std::size_t index;
    std::uint32_t word;
  };
  // Word 0 of seed 0 is 0x5B730B80 in the textbook (unsigned) algorithm.
  const Case cases[] = {
      {0, 0, 0xAD2EAA18u},   {0, 1, 0x667051BBu},   {0, 2, 0xBEB8385Du}, {0, 103, 0xE468C6EBu},
      {0, 248, 0xAD5EA053u}, {0, 249, 0xD72E1536u}, {1, 0, 0xF45FE0A3u}, {1, 1, 0x7ED75A0Cu},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(seeded_words(c.seed)[c.index], c.word) << "seed " << c.seed << " word " << c.index;
  }
}

TEST(NativeRandom, TheSeedAloneDecidesTheTable) {
  // Tables made before, for other seeds, leave no trace in a later one.
  (void)seeded_words(1);
  (void)seeded_words(0xDEADBEEFu);
  const auto words = seeded_words(0);
  EXPECT_EQ(words[0], 0xAD2EAA18u);
  EXPECT_EQ(words[249], 0xD72E1536u);
}

// Whether r x d < p exactly, compared as integers: r x (2^30 + 1) x 2^-61
// against m x 2^(e - 52), for positive finite p below 1.
bool unit_draw_below(std::uint32_t r, double p) {
  // For positive p the sign bit is 0, so the shift by 52 leaves the exponent alone.
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(p);
  const int biased = static_cast<int>(bits >> 52);
  // Normal numbers get their implicit leading bit back; subnormals have none and use the fixed
  // exponent -1022.
  const std::uint64_t m = biased == 0 ? bits & 0xFFFFFFFFFFFFFull : (bits & 0xFFFFFFFFFFFFFull) | (1ull << 52);
  // Multiplying both sides by 2^61 leaves r x (2^30 + 1) against m x 2^(e + 9). For p = 0.5, e =
  // -1 and the shift is 8, so the right side is 2^60. Draw 2^30 - 1 gives 2^60 - 1, which is
  // below, and draw 2^30 gives 2^60 + 2^30, which is not.
  const int shift = (biased == 0 ? -1022 : biased - 1023) + 9;
  const unsigned __int128 lhs = static_cast<unsigned __int128>(r) * 0x40000001u;
  if (shift >= 0) return lhs < (static_cast<unsigned __int128>(m) << shift);
  // From 40 bits on, any r of 1 or more exceeds m, which is below 2^53. Leaving early also keeps
  // the shift below within 128 bits.
  if (-shift >= 40) return r == 0;
  return (lhs << -shift) < m;
}

// For p between 0 and 1 the threshold is the number of draws whose value lies below p, that is p /
// kStep rounded up. For 1e-9 the quotient is about 2.15, so draws 0, 1 and 2 count and the result
// is 3. NaN is treated like a certain event.
TEST(NativeRandom, UnitDrawThresholds) {
  const struct {
    double p;
    std::int32_t threshold;
  } cases[] = {
      {0.0, 0},
      {-0.0, 0},
      {-0.25, 0},
      {-kInf, 0},
      {1.0, 0x7FFFFFFF},
      {2.0, 0x7FFFFFFF},
      {kInf, 0x7FFFFFFF},
      {kNan, 0x7FFFFFFF},
      {-kNan, 0x7FFFFFFF},
      {0.5, 0x40000000},
      {0.25, 536870912},
      {0.1, 214748365},
      {0.01, 21474837},
      {1e-9, 3},
      {std::nextafter(1.0, 0.0), 2147483646},
      {std::ldexp(1.0, -73), 1},
      {std::ldexp(1.0, -500), 1},
      {std::numeric_limits<double>::denorm_min(), 1},
      // On and beside the draw 3 itself: 3 x d is a double.
      {3 * kStep, 3},
      {std::nextafter(3 * kStep, 1.0), 4},
      {std::nextafter(3 * kStep, 0.0), 3},
      {kStep, 1},
      {std::nextafter(kStep, 1.0), 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(unit_draw_threshold(c.p), c.threshold) << "p = " << c.p;
  }
}

TEST(NativeRandom, ThresholdSplitsTheDrawsAtTheProbability) {
  EXPECT_TRUE(unit_draw_below(0x3FFFFFFF, 0.5));
  EXPECT_FALSE(unit_draw_below(0x40000000, 0.5));
  const double probabilities[] = {0.5,  0.1,  0.01,         1e-9,        0.3333333333333333,      0.999,
                                  0.75, 1e-5, 0.9999999999, 0.123456789, std::nextafter(1.0, 0.0)};
  for (double p : probabilities) {
    const auto t = static_cast<std::uint32_t>(unit_draw_threshold(p));
    // A threshold of 0 would make t - 1 wrap below.
    ASSERT_GE(t, 1u) << "p = " << p;
    ASSERT_LE(t, kUnitDrawMax) << "p = " << p;
    EXPECT_TRUE(unit_draw_below(t - 1, p)) << "p = " << p;
    EXPECT_FALSE(unit_draw_below(t, p)) << "p = " << p;
  }
}

// The result runs from a quarter of 1800 x minutes at draw 0 up to just under the whole. For 1
// minute and draw 0x40000000 that is 450 + 1350 / 2 = 1125.
TEST(NativeRandom, MinutesTimerFrames) {
  const struct {
    double minutes;
    std::int32_t draw;
    std::int32_t frames;
  } cases[] = {
      {1.0, 0, 450},
      {1.0, 0x40000000, 1125},
      {1.0, 0x7FFFFFFE, 1799},  // the product truncates to 1350 -
                                // 2^-42
      {0.7, 0, 314},            // 450 x 0.7 truncates below 315
      {0.7, 0x7FFFFFFE, 1259},
      {0.1, 0x7FFFFFFE, 179},
      {2.5, 0x3FFFFFFF, 2812},
      {3.0, 1, 1350},
      {5.0, 123456789, 2638},
      {1e7, 0, 205032704},  // 4500000000 keeps its low 32 bits
      {0.0, 0x40000000, 0},
      {0.001, 0, 0},
      {kNan, 0x40000000, 0},
      {kInf, 0x40000000, 0},
      {-kInf, 0, 0},
      {1e305, 0x40000000, 0},  // 1800 x minutes overflows the double
  };
  for (const auto& c : cases) {
    EXPECT_EQ(minutes_timer_frames(c.minutes, c.draw).frames, c.frames)
        << "minutes " << c.minutes << " draw " << c.draw;
  }
}

TEST(NativeRandom, MinutesTimerKeepsTheStoredFullDuration) {
  // Compared as bits, since NaN equals nothing. A finite input that overflows stops at the largest
  // finite double of its sign, while an infinite input stays infinite.
  const struct {
    double minutes;
    std::uint64_t full;
  } cases[] = {
      {1.0, std::bit_cast<std::uint64_t>(1800.0)},
      {0.7, 0x4093AFFFFFFFFFFFull},  // 1260 less one unit: truncated, not rounded
      {1e305, 0x7FEFFFFFFFFFFFFFull},
      {-1e305, 0xFFEFFFFFFFFFFFFFull},
      {kInf, 0x7FF0000000000000ull},
      {kNan, std::bit_cast<std::uint64_t>(kNan)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(minutes_timer_frames(c.minutes, 0x1234).full.bits(), c.full) << "minutes " << c.minutes;
  }
}

}  // namespace
