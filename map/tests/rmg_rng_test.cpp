/*
 * Checks the random generator and the floating-point routines used with it, often down to single
 * bits. Word draws combine two cursors over a table of 250 words; range, unit and normal draws are
 * derived from those words with arithmetic that cuts off low bits instead of rounding. Many tests
 * plant the word that the next draw will return, so that edge values can be traced exactly, while
 * long seeded runs check the spread.
 */
#include "map/rmg/rng.h"

#include <bit>
#include <cmath>

#include <gtest/gtest.h>

#include "map/rmg/x87.h"

namespace {

using map::rmg::rng::RmgRng;
using map::rmg::x87::Gaussian;
using util::native_x87::X87Chop53;
using util::native_x87::X87Value;

// A generator whose next draw is `word`: words[0] ^ words[103].
RmgRng next_draw_is(std::uint32_t word) {
  RmgRng rng = RmgRng::seeded(1);
  // Seeding leaves the cursors at 0 and 103, and word ^ 0 is word. Only the first draw is planted;
  // the ones after it follow from seed 1.
  rng.words[0] = word;
  rng.words[103] = 0;
  return rng;
}

std::uint64_t bits_of(const X87Value& v) { return *X87Chop53::store_f64(v); }
X87Value value(double d) { return map::rmg::x87::load_f64(d); }

TEST(RmgRng, SeedsUseTheLowSixteenBitsAndStartTheCursorsAt0And103) {
  const RmgRng a = RmgRng::seeded(1234);
  EXPECT_EQ(a, RmgRng::seeded(1234 + 65536));
  EXPECT_EQ(a.words, sim::rng::native_random::seeded_words(1234));
  EXPECT_EQ(a.current, 0u);
  EXPECT_EQ(a.tap, 103u);
  EXPECT_NE(a, RmgRng::seeded(1235));
}

TEST(RmgRng, WordDrawsXorTheTapIntoTheCurrentWordAndWrapBothCursors) {
  RmgRng rng = RmgRng::seeded(7);
  const auto words = rng.words;
  EXPECT_EQ(rng.next_word(), words[0] ^ words[103]);
  EXPECT_EQ(rng.words[0], words[0] ^ words[103]);
  // One draw is already done, so this makes 147 in total, and 103 + 147 = 250 wraps to 0.
  for (int i = 1; i < 147; ++i) rng.next_word();
  EXPECT_EQ(rng.tap, 0u);  // the 147th draw wraps the tap
  EXPECT_EQ(rng.current, 147u);
  for (int i = 147; i < 250; ++i) rng.next_word();
  EXPECT_EQ(rng.current, 0u);  // the 250th draw wraps the current word
  EXPECT_EQ(rng.tap, 103u);
}

TEST(RmgRng, UniformTruncatesTowardZeroWithOneWordPerDraw) {
  // For -3..3 the span is 7: word 0x40000000 gives 0.25 x 7 - 3 = -1.25, cut to -1, and 0x60000000
  // gives -0.375, cut to 0.
  struct Case {
    std::int32_t lo, hi;
    std::uint32_t word;
    std::int32_t expected;
  };
  // t = w x (hi - lo + 1) / 2^32 + lo, truncated.
  const Case cases[] = {
      {5, 5, 0x00000000u, 5},   {5, 5, 0xFFFFFFFFu, 5},   {-3, 3, 0x00000000u, -3}, {-3, 3, 0x00000001u, -2},
      {-3, 3, 0x40000000u, -1}, {-3, 3, 0x60000000u, 0},  {-3, 3, 0x80000000u, 0},  {-3, 3, 0xA0000000u, 1},
      {-3, 3, 0xFFFFFFFFu, 3},  {0, 99, 0x80000000u, 50}, {0, 99, 0xFFFFFFFFu, 99}, {51, 153, 0, 51},
  };
  for (const Case& c : cases) {
    RmgRng rng = next_draw_is(c.word);
    EXPECT_EQ(rng.uniform(c.lo, c.hi), c.expected) << c.lo << ".." << c.hi << " word " << c.word;
    EXPECT_EQ(rng.current, 1u);
  }
}

TEST(RmgRng, UniformInIntegersEqualsTheChoppedArithmetic) {
  using util::native_x87::X87Chop53;
  // The draw as the chopped x87 sequence computes it.
  const auto chopped = [](std::uint32_t word, std::int32_t lo, std::int32_t hi) {
    const auto t =
        X87Chop53::add(X87Chop53::mul(X87Chop53::mul(map::rmg::x87::load_word(word), X87Chop53::load_i32(hi - lo + 1)),
                                      map::rmg::x87::unit_scale()),
                       X87Chop53::load_i32(lo));
    return X87Chop53::ftol_f64_low_masked(map::rmg::x87::store_f64(t));
  };
  const std::pair<std::int32_t, std::int32_t> ranges[] = {
      {0, 0}, {0, 1}, {0, 5}, {0, 6}, {1, 5}, {0, 99}, {51, 153}, {0, 1016 * 1016 - 1}, {100, 100 + (1 << 20) - 1}};
  const std::uint32_t words[] = {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu, 0x55555555u, 0xAAAAAAABu};
  for (const auto& [lo, hi] : ranges) {
    for (const std::uint32_t w : words) {
      RmgRng rng = next_draw_is(w);
      EXPECT_EQ(rng.uniform(lo, hi), chopped(w, lo, hi)) << lo << ".." << hi << " word " << w;
    }
    RmgRng rng = RmgRng::seeded(static_cast<std::uint32_t>(hi));
    for (int i = 0; i < 20000; ++i) {
      // uniform advances the generator, so a copy is used to see the word it is about to take.
      RmgRng copy = rng;
      const std::uint32_t w = copy.next_word();
      ASSERT_EQ(rng.uniform(lo, hi), chopped(w, lo, hi)) << lo << ".." << hi << " word " << w;
    }
  }
}

TEST(RmgRng, UniformOverASymmetricRangeFavoursZero) {
  RmgRng rng = RmgRng::seeded(99);
  int counts[7] = {};
  for (int i = 0; i < 70000; ++i) ++counts[rng.uniform(-3, 3) + 3];
  // Everything strictly between -1 and 1 becomes 0, a span of 2 against 1 for -1 or 1. About 20000
  // hits against 10000 are expected, and the factor 1.7 leaves room for chance.
  EXPECT_GT(counts[3], counts[2] * 17 / 10);
  EXPECT_GT(counts[3], counts[4] * 17 / 10);
  EXPECT_LT(counts[0], 5);  // -3 only for the word 0
}

TEST(RmgRng, UnitDrawsStayBelowOne) {
  RmgRng top = next_draw_is(0xFFFFFFFFu);
  // From the half case below, C = 2^-32 + 2^-64, so the product is 1 - 2^-64. Cutting it to 53
  // bits gives the largest double below 1, where rounding to nearest would give 1.0.
  EXPECT_EQ(std::bit_cast<std::uint64_t>(top.next_unit()), 0x3FEFFFFFFFFFFFFFull);  // 1 - 2^-53
  RmgRng zero = next_draw_is(0);
  EXPECT_EQ(zero.next_unit(), 0.0);
  RmgRng half = next_draw_is(0x80000000u);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(half.next_unit()), 0x3FE0000000100000ull);  // 2^31 x C = 0.5 + 2^-33
}

TEST(RmgX87, TableRootsIgnoreTheSign) {
  using map::rmg::x87::approx_sqrt;
  EXPECT_TRUE(approx_sqrt(value(0.0)).is_zero());
  EXPECT_EQ(bits_of(approx_sqrt(value(4.0))), std::bit_cast<std::uint64_t>(2.0));
  EXPECT_EQ(bits_of(approx_sqrt(value(-4.0))), bits_of(approx_sqrt(value(4.0))));
  // The odd exponent reads the second half of the table: sqrt(2) cut to a single.
  EXPECT_EQ(*X87Chop53::store_f32(approx_sqrt(value(2.0))), 0x3FB504F3u);
  EXPECT_EQ(bits_of(approx_sqrt(value(0.25))), std::bit_cast<std::uint64_t>(0.5));  // a negative halved exponent
}

TEST(RmgX87, LogarithmFollowsTheReductionAndKeepsOneExact) {
  using map::rmg::x87::ln;
  EXPECT_EQ(bits_of(ln(value(1.0))), 0u);
  for (double x : {0.5, 0.75, 0.999, 1e-3, 0.1234567, 2.0, 10.0, 1e-300, 4.9e-320}) {
    const double got = std::bit_cast<double>(bits_of(ln(value(x))));
    const double want = std::log(x);
    EXPECT_LE(std::abs(got - want), std::abs(want) * 0x1p-52) << x;
  }
  EXPECT_TRUE(ln(value(0.0)).is_zero());  // negative infinity loads as 0
}

TEST(RmgX87, GaussianDrawsTwoDeviatesPerRound) {
  RmgRng rng = RmgRng::seeded(5);
  Gaussian gaussian;
  const double first = gaussian.next(rng);
  const RmgRng after_first = rng;
  ASSERT_TRUE(gaussian.cached.has_value());
  const double second = gaussian.next(rng);
  EXPECT_EQ(rng, after_first);  // the cached deviate costs no draw
  EXPECT_FALSE(gaussian.cached.has_value());
  EXPECT_NE(first, second);
  EXPECT_EQ(after_first.current % 2, 0u);  // two words per attempt

  // The same seed gives the same deviates; over many the spread is normal.
  RmgRng again = RmgRng::seeded(5);
  Gaussian other;
  EXPECT_EQ(other.next(again), first);
  double sum = 0, squares = 0;
  for (int i = 0; i < 20000; ++i) {
    const double d = other.next(again);
    sum += d;
    squares += d * d;
  }
  // The mean of 20000 draws has a standard error of about 0.007 and the mean square about 0.01, so
  // 0.05 is a wide margin.
  EXPECT_NEAR(sum / 20000, 0.0, 0.05);
  EXPECT_NEAR(squares / 20000, 1.0, 0.05);
}

TEST(RmgX87, JitteredDistanceKeysAddUpToFiveToTheRoot) {
  using map::rmg::x87::jittered_distance_key;
  EXPECT_EQ(jittered_distance_key(4, 0), 0x40000000u);  // 2.0
  // The key is the root plus five times a unit below 1, so 2 + 5 x 0.99... stays just under 7.
  const float high = std::bit_cast<float>(jittered_distance_key(4, 0xFFFFFFFFu));
  EXPECT_GT(high, 6.99f);
  EXPECT_LT(high, 7.0f);
  EXPECT_EQ(jittered_distance_key(0, 0), 0u);
}

TEST(RmgX87, SignedUnitsAndTableSines) {
  RmgRng zero = next_draw_is(0);
  EXPECT_EQ(bits_of(map::rmg::x87::unit_to_signed(zero, value(1.0))), std::bit_cast<std::uint64_t>(-1.0));
  RmgRng half = next_draw_is(0x80000000u);
  const double near_zero = std::bit_cast<double>(bits_of(map::rmg::x87::unit_to_signed(half, value(1.0))));
  // This word gives the unit 0.5 + 2^-33, and 2u - 1 is then 2^-32, about 2.3e-10: small, but not
  // zero.
  EXPECT_NEAR(near_zero, 0.0, 1e-9);
  const map::rmg::x87::TruncF64 right{1.5707963267948966};
  EXPECT_NEAR(std::bit_cast<double>(bits_of(right.sin())), 1.0, 1e-3);
  EXPECT_NEAR(std::bit_cast<double>(bits_of(right.cos())), 0.0, 1e-3);
  EXPECT_TRUE(map::rmg::x87::TruncF64{0.0}.sin().is_zero());
}

}  // namespace
