/*
 * Pins the generator's exact output and state: draws from fixed seeds are compared with literal
 * numbers, or with a second generator of the same seed stepped by raw draws. Values come from a
 * 250-entry table read through two indices 103 apart, or from the side stream while one is set.
 * Range and modulo draws are built on the raw ones, so several tests check both the value returned
 * and how far the state moved.
 */
#include "sim/rng/sim_rng.h"

#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace {

using sim::rng::SimRng;
using sim::rng::SimRngStateError;

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

TEST(SimRng, NewGeneratorLayout) {
  SimRng rng(0);
  EXPECT_EQ(rng.index_a(), 0);
  // The second index starts 103 entries ahead of the first, and the two keep that distance modulo
  // 250.
  EXPECT_EQ(rng.index_b(), 103);
  EXPECT_EQ(rng.disabled(), 0);
  EXPECT_EQ(rng.table()[0], 0xAD2EAA18u);
  EXPECT_FALSE(rng.side_stream().has_value());
  EXPECT_FALSE(rng.side_stream_base().has_value());
}

TEST(SimRng, RetailSequences) {
  {
    SimRng rng(0);
    std::vector<std::uint32_t> raw;
    for (int i = 0; i < 3; ++i) raw.push_back(rng.next_u32());
    EXPECT_EQ(raw, (std::vector<std::uint32_t>{0x49466CF3u, 0x6A2B5556u, 0x9089E025u}));
  }
  struct Case {
    std::int32_t a, b;
    std::vector<std::int32_t> draws;
  };
  const Case cases[] = {
      {0, 9, {3, 6, 5, 7, 4, 1, 6, 5}},
      {-5, 5, {-2, 1, 0, 2, -1, -4}},
      {9, 0, {3, 6, 5, 7, 4, 1, 6, 5}},  // bounds in either order
  };
  for (const Case& c : cases) {
    SimRng rng(0);
    std::vector<std::int32_t> drawn;
    // A range draw masks a raw draw to the bits of the span, then adds the lower bound. The first
    // raw draw from seed 0 ends in the hex digit 3, so 0..9 gives 3 and -5..5 gives -2.
    for (std::size_t i = 0; i < c.draws.size(); ++i) drawn.push_back(rng.next_range_i32_inclusive(c.a, c.b));
    EXPECT_EQ(drawn, c.draws) << c.a << ".." << c.b;
  }
}

TEST(SimRng, SideStreamIsSplitMixUpperHalfAndLeavesTheTable) {
  SimRng rng(0);
  rng.set_side_stream(0);
  std::vector<std::uint32_t> raw;
  for (int i = 0; i < 3; ++i) raw.push_back(rng.next_u32());
  EXPECT_EQ(raw, (std::vector<std::uint32_t>{0xE220A839u, 0x6E789E6Au, 0x06C45D18u}));
  // The stream's state starts at 0 and gains the increment once per draw, so three draws leave
  // three times it, modulo 2^64.
  EXPECT_EQ(rng.side_stream(), 3 * 0x9E3779B97F4A7C15ull);
  EXPECT_EQ(rng.index_a(), 0);
  EXPECT_EQ(rng.table(), SimRng(0).table());
  // A range draw takes its raw values from the side stream too, so the table must still match a
  // new generator's.
  rng.next_range_i32_inclusive(0, 9);
  EXPECT_EQ(rng.table(), SimRng(0).table());

  // Removing the stream resumes the table where it was.
  rng.set_side_stream(std::nullopt);
  EXPECT_EQ(rng.next_u32(), 0x49466CF3u);
}

TEST(SimRng, DigestAndComparison) {
  SimRng fresh(0);
  EXPECT_EQ(fresh.state(), 0x1CE8184870436163ull);

  SimRng with_base = fresh;
  // Setting the base alters neither the comparison nor the digest.
  with_base.set_side_stream_base(42);
  EXPECT_TRUE(fresh.same_state_as(with_base));
  EXPECT_EQ(fresh.state(), with_base.state());

  SimRng with_stream = fresh;
  with_stream.set_side_stream(0);
  EXPECT_FALSE(fresh.same_state_as(with_stream));
  EXPECT_NE(fresh.state(), with_stream.state());
  // logical_state leaves the side stream out, while state includes it.
  EXPECT_EQ(fresh.logical_state(), with_stream.logical_state());

  SimRng drawn = fresh;
  drawn.next_u32();
  EXPECT_FALSE(fresh.same_state_as(drawn));
  EXPECT_NE(fresh.logical_state(), drawn.logical_state());

  SimRng off = fresh;
  // The disabled value is part of the state, even though no draw has been made.
  off.set_disabled(1);
  EXPECT_FALSE(fresh.same_state_as(off));
  EXPECT_NE(fresh.state(), off.state());
}

TEST(SimRng, RangeEdges) {
  struct Case {
    std::int32_t a, b;
    std::int32_t expected;
    bool draws;
  };
  // Equal bounds answer that bound, and from a span of 0x7FFFFFFF up the answer is the lower bound
  // with its top bit flipped; neither consumes a draw. For -1..kMax the lower bound 0xFFFFFFFF
  // becomes 0x7FFFFFFF, which is kMax.
  const Case cases[] = {
      {7, 7, 7, false},        {kMin, kMax, 0, false},  // lo XOR 0x80000000
      {-1, kMax, kMax, false},                          // span 0x80000000
      {0, kMax, kMin, false},                           // span 0x7FFFFFFF
      {kMax, 0, kMin, false},
  };
  for (const Case& c : cases) {
    SimRng rng(0);
    EXPECT_EQ(rng.next_range_i32_inclusive(c.a, c.b), c.expected) << c.a << ".." << c.b;
    EXPECT_EQ(rng.same_state_as(SimRng(0)), !c.draws);
  }

  SimRng u(0);
  EXPECT_EQ(u.next_range_u32_inclusive(7, 7), 7u);
  EXPECT_EQ(u.next_range_u32_inclusive(0, 0xFFFFFFFFu), 0x80000000u);
  EXPECT_EQ(u.next_range_u32_inclusive(0x80000000u, 0xFFFFFFFFu), 0u);
  EXPECT_TRUE(u.same_state_as(SimRng(0)));
}

TEST(SimRng, WidestDrawnSpanMasksThirtyOneBits) {
  // Span 0x7FFFFFFE: every pick is the draw's low 31 bits unless it is 0x7FFFFFFF.
  SimRng rng(0);
  SimRng raw(0);
  for (int i = 0; i < 50; ++i) {
    const std::uint32_t pick = rng.next_range_u32_inclusive(0, 0x7FFFFFFEu);
    // The mask also lets through 0x7FFFFFFF, the one value past the upper bound, so the loop below
    // draws again on it.
    std::uint32_t expected = raw.next_u32() & 0x7FFFFFFFu;
    while (expected == 0x7FFFFFFFu) expected = raw.next_u32() & 0x7FFFFFFFu;
    ASSERT_EQ(pick, expected);
  }
  // Equal end states show that both generators made the same number of raw draws, rejections
  // included.
  EXPECT_TRUE(rng.same_state_as(raw));
}

TEST(SimRng, RejectedPicksConsumeDraws) {
  // Span 5 masks 3 bits; the range draw must track the raw draws it rejects.
  SimRng rng(1234);
  SimRng raw(1234);
  for (int i = 0; i < 200; ++i) {
    const std::int32_t pick = rng.next_range_i32_inclusive(10, 15);
    // Of the masked values 0 to 7, 6 and 7 exceed the span and are thrown away, so one pick can
    // cost several raw draws.
    std::uint32_t expected = raw.next_u32() & 7u;
    while (expected > 5) expected = raw.next_u32() & 7u;
    ASSERT_EQ(pick, 10 + static_cast<std::int32_t>(expected));
  }
  EXPECT_TRUE(rng.same_state_as(raw));
}

TEST(SimRng, UnsignedRangeComparesUnsigned) {
  SimRng rng(5);
  for (int i = 0; i < 100; ++i) {
    const std::uint32_t v = rng.next_range_u32_inclusive(0xFFFFFFF0u, 0xFFFFFFF5u);
    ASSERT_GE(v, 0xFFFFFFF0u);
    ASSERT_LE(v, 0xFFFFFFF5u);
  }
  for (int i = 0; i < 100; ++i) {
    const std::int32_t v = rng.next_range_i32_inclusive(kMax - 3, kMax);
    // No upper check is needed: kMax is the largest value the type holds, and a sum wrapped past
    // it would be negative and fail here.
    ASSERT_GE(v, kMax - 3);
  }
}

TEST(SimRng, DisabledDrawsNothing) {
  SimRng rng(0);
  rng.set_disabled(1);
  rng.set_side_stream(99);
  const SimRng before = rng;
  EXPECT_EQ(rng.next_u32(), 0u);
  // A disabled generator yields a raw 0, so a range answers its lower bound and both modulo draws
  // answer 0.
  EXPECT_EQ(rng.next_range_i32_inclusive(3, 9), 3);
  EXPECT_EQ(rng.next_range_u32_inclusive(3, 9), 3u);
  EXPECT_EQ(rng.next_raw_abs_modulo(17), 0);
  EXPECT_EQ(rng.next_raw_modulo_signed(17), 0);
  // Wide spans answer as when enabled.
  EXPECT_EQ(rng.next_range_i32_inclusive(kMin, kMax), 0);
  EXPECT_TRUE(rng.same_state_as(before));
  EXPECT_EQ(rng.side_stream(), 99u);
}

TEST(SimRng, Modulo) {
  // Seed 0's first draw 0x49466CF3 is positive, the third 0x9089E025 negative.
  struct Case {
    std::int32_t m;
    std::int32_t abs_expected, signed_expected;
    bool draws;
  };
  const std::int32_t first = 0x49466CF3;
  // A modulus of 0 answers 0 without drawing, but -1 draws first. The first draw is 1229352179,
  // and both 1000 and -1000 leave 179, as a remainder takes the sign of the dividend. kMin is
  // larger in magnitude than the draw, which comes back whole.
  const Case cases[] = {
      {0, 0, 0, false},
      {-1, 0, 0, true},
      {1000, first % 1000, first % 1000, true},
      {-1000, first % -1000, first % -1000, true},
      {kMin, first, first, true},
  };
  for (const Case& c : cases) {
    SimRng a(0), s(0);
    EXPECT_EQ(a.next_raw_abs_modulo(c.m), c.abs_expected) << c.m;
    EXPECT_EQ(s.next_raw_modulo_signed(c.m), c.signed_expected) << c.m;
    EXPECT_EQ(a.index_a(), c.draws ? 1 : 0);
    EXPECT_EQ(s.index_a(), c.draws ? 1 : 0);
  }

  SimRng a(0), s(0);
  // Two draws are dropped so that the next one is the negative third.
  a.next_u32(), a.next_u32();
  s.next_u32(), s.next_u32();
  const auto third = static_cast<std::int32_t>(0x9089E025u);
  EXPECT_EQ(s.next_raw_modulo_signed(1000), third % 1000);
  EXPECT_LT(third % 1000, 0);
  // As a signed number the third draw is -1870012379: the signed form keeps the remainder -379 and
  // the absolute form gives 379.
  EXPECT_EQ(a.next_raw_abs_modulo(1000), -(third % 1000));
}

TEST(SimRng, IndicesWrapAfterAFullTurn) {
  SimRng rng(77);
  for (int i = 0; i < 250; ++i) {
    rng.next_u32();
    ASSERT_GE(rng.index_a(), 0);
    ASSERT_LT(rng.index_a(), 250);
    // index_b wraps before index_a does: once index_a is 147, 147 + 103 = 250 becomes 0.
    ASSERT_EQ(rng.index_b(), (rng.index_a() + 103) % 250);
  }
  EXPECT_EQ(rng.index_a(), 0);
  EXPECT_EQ(rng.index_b(), 103);
}

TEST(SimRng, FromPartsRestoresAndRefusesIndicesOutsideTheTable) {
  SimRng original(9);
  for (int i = 0; i < 300; ++i) original.next_u32();
  original.set_side_stream(5);
  // After 300 draws the indices stand at 50 and 153. from_parts takes no side stream, so the
  // original's has to be removed before the two can compare equal.
  auto restored = SimRng::from_parts(original.disabled(), original.index_a(), original.index_b(), original.table());
  ASSERT_TRUE(restored.has_value());
  EXPECT_FALSE(restored->side_stream().has_value());
  original.set_side_stream(std::nullopt);
  EXPECT_TRUE(restored->same_state_as(original));
  EXPECT_EQ(restored->next_u32(), original.next_u32());

  // The disabled value is kept as given, not reduced to 1, and in-range indices are accepted even
  // when they are not 103 apart.
  auto kept_disabled = SimRng::from_parts(7, 0, 0, original.table());
  ASSERT_TRUE(kept_disabled.has_value());
  EXPECT_EQ(kept_disabled->disabled(), 7);

  struct Case {
    std::int32_t a, b;
    SimRngStateError error;
    const char* message;
  };
  const Case cases[] = {
      {250, 103, {"index_a", 250}, "the random number index_a 250 lies outside 0..249"},
      {-1, 103, {"index_a", -1}, "the random number index_a -1 lies outside 0..249"},
      {0, 250, {"index_b", 250}, "the random number index_b 250 lies outside 0..249"},
      {0, kMin, {"index_b", kMin}, "the random number index_b -2147483648 lies outside 0..249"},
  };
  for (const Case& c : cases) {
    // One index is out of range in each row, so the error must name that one and carry the refused
    // value.
    auto bad = SimRng::from_parts(0, c.a, c.b, original.table());
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error(), c.error);
    EXPECT_EQ(bad.error().message(), c.message);
  }
}

}  // namespace
