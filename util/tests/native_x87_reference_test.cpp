// The add and the single stores against their plain forms (a sticky bit and
// a branch per case), value for value.

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstdint>
#include <vector>

#include "split_mix.h"
#include "util/native_x87.h"
#include "util/wrapping.h"

namespace {

using util::native_x87::kF32FractionMask;
using util::native_x87::kF32MaxFinite;
using util::native_x87::kF32Sign;
using util::native_x87::X87Chop53;
using util::native_x87::X87Value;

#if defined(__SANITIZE_ADDRESS__)
// Each round checks several sums and stores, not just one.
constexpr int kRounds = 40'000;
#else
constexpr int kRounds = 400'000;
#endif

namespace plain {

// Adds by aligning the operand of smaller exponent under the other, working with three extra low
// bits, and truncating at the end. Zeros are handled first because they have no leading bit to
// align; two zeros sum to -0 only if both are negative.
constexpr X87Value add(const X87Value& a, const X87Value& b) {
  if (a.significand == 0) return b.significand == 0 ? X87Value::zero(a.negative && b.negative) : b;
  if (b.significand == 0) return a;
  bool a_large = a.exponent >= b.exponent;
  const X87Value& l = a_large ? a : b;
  const X87Value& s = a_large ? b : a;
  // Three guard bits, and a sticky bit for whatever the alignment shifts out.
  std::uint64_t lm = l.significand << 3;
  std::uint64_t sm = s.significand << 3;
  // Taken in 64 bits because two int32 exponents can differ by nearly 2^32.
  std::int64_t d = static_cast<std::int64_t>(l.exponent) - s.exponent;
  // A shift of 64 or more is undefined in C++, and by then the smaller operand is nothing but a
  // sticky bit.
  if (d >= 64) {
    sm = 1;
  } else if (d > 0) {
    // The sticky bit records that something nonzero was shifted out. Without it 1 - 2^-100 would
    // truncate to 1; with it 2^55 - 1 is left, which normalizes to the all-ones significand just
    // below 1.
    sm = (sm >> d) | ((sm & ((1ull << d) - 1)) != 0 ? 1u : 0u);
  }
  if (l.negative == s.negative) {
    std::uint64_t t = lm + sm;
    // A carry into bit 56 costs one more shift and raises the exponent. For 1 + 1, t = 2^56 and t
    // >> 4 = 2^52 with exponent 1. The exponent wraps on overflow, since any int32 is accepted.
    if ((t >> 56) != 0) return X87Value{t >> 4, util::wrapping::add(l.exponent, 1), l.negative};
    return X87Value{t >> 3, l.exponent, l.negative};
  }
  // Only equal exponents can cancel completely, as an aligned smaller operand stays below lm.
  // Returning here also keeps m nonzero for the bit count below.
  if (lm == sm) return X87Value::zero();
  bool negative = lm > sm ? l.negative : s.negative;
  std::uint64_t m = lm > sm ? lm - sm : sm - lm;
  // Brings the leading bit back to bit 55, which has eight zeros above it; the shift by 3 then
  // drops the guard bits.
  int shift = std::countl_zero(m) - 8;
  return X87Value{(m << shift) >> 3, util::wrapping::sub(l.exponent, shift), negative};
}

constexpr X87Value sub(const X87Value& a, const X87Value& b) { return add(a, X87Chop53::neg(b)); }

// The store of a value of at most 2^127 in magnitude.
constexpr std::uint32_t store_f32_in_range(const X87Value& a) {
  std::uint32_t sign = a.negative ? kF32Sign : 0u;
  // Below 2^-149, the smallest subnormal single, truncation leaves a zero that keeps its sign.
  if (a.significand == 0 || a.exponent < -149) return sign;
  if (a.exponent >= -126) {
    // A shift of 29 reduces 53 significant bits to 24, and the mask removes the leading one, which
    // a normal single does not store.
    return sign | (static_cast<std::uint32_t>(a.exponent + 127) << 23) |
           (static_cast<std::uint32_t>(a.significand >> 29) & kF32FractionMask);
  }
  // Counts units of 2^-149, with shifts from 30 to 52: at exponent -149 the leading bit moves down
  // 52 places and gives 1.
  return sign | static_cast<std::uint32_t>(a.significand >> (-97 - a.exponent));
}

constexpr std::uint32_t store_f32_masked_chop(const X87Value& a) {
  // Truncation never rounds up to an infinity, so larger values stop at the largest finite single.
  // A zero is excluded because its exponent means nothing.
  if (a.significand != 0 && a.exponent > 127) return (a.negative ? kF32Sign : 0u) | kF32MaxFinite;
  return store_f32_in_range(a);
}

}  // namespace plain

// The result, with its tail checked to be zero.
X87Value checked(const X87Value& v) {
  // These are EXPECT checks because gtest's ASSERT macros can only be used in functions returning
  // void.
  EXPECT_EQ(v.tail_byte, 0);
  EXPECT_EQ(v.tail_word, 0);
  return v;
}

using test_rng::SplitMix;

// A significand with bit 52 set: random, long runs of ones or zeros at either
// end (carries, exact cancellations, ties of the guard bits), or a power of two.
std::uint64_t significand(SplitMix& rng) {
  constexpr std::uint64_t kHidden = util::native_x87::kX87Hidden;
  std::uint64_t r = rng.next();
  // Eleven bits are shifted away so that the result stays within 53 bits, then the leading one is
  // forced.
  std::uint64_t bits = (rng.next() >> 11) | kHidden;
  switch (r % 8) {
    case 0:
      return kHidden;
    case 1:
      return (kHidden << 1) - 1;
    case 2:
      // At most bits 0 to 51 are cleared, so the leading bit 52 survives.
      return bits & ~((1ull << ((r >> 8) % 53)) - 1);  // few significant bits
    case 3:
      return bits | ((1ull << ((r >> 8) % 53)) - 1);  // trailing ones
    case 4:
      return kHidden | (1ull << ((r >> 8) % 52));
    default:
      return bits;
  }
}

// An exponent anywhere in the register's range, near its wrap, near every
// storage limit, or near the other operand's.
std::int32_t exponent(SplitMix& rng, std::int32_t other) {
  static constexpr std::int32_t kEdges[] = {
      0,    -126, -127, -149,   -150,  127, 128, -1022,     -1023,     -1074,         -1075,        1023,
      1024, 63,   64,   -16382, 16383, 52,  -52, INT32_MAX, INT32_MIN, INT32_MIN + 1, INT32_MAX - 1};
  std::uint64_t r = rng.next();
  // The range -70 to 70 goes past the 56 bits the plain add works in, so the smaller operand may
  // shrink to its sticky bit.
  auto offset = static_cast<std::int32_t>((r >> 8) % 141) - 70;
  switch (r % 6) {
    case 0:
      return static_cast<std::int32_t>(static_cast<std::uint32_t>(rng.next()));
    case 1:
      // Added as unsigned because an edge such as INT32_MAX plus 3 must wrap; signed overflow
      // would be undefined.
      return static_cast<std::int32_t>(static_cast<std::uint32_t>(kEdges[(r >> 16) % std::size(kEdges)]) +
                                       static_cast<std::uint32_t>(offset % 4));
    case 2:
    case 3:
      return static_cast<std::int32_t>(static_cast<std::uint32_t>(other) + static_cast<std::uint32_t>(offset));
    default:
      // Spreads exponents from -1120 to 1120 in steps of 16, a little beyond the range of doubles.
      return offset * 16;
  }
}

// Builds one operand, with near as the other operand's exponent so that alignment gaps are often
// small. One draw in 32 is a zero of either sign.
X87Value value(SplitMix& rng, std::int32_t near) {
  std::uint64_t r = rng.next();
  if (r % 32 == 0) return X87Value::zero((r & 32) != 0);
  if (r % 32 == 1) {
    // A loaded double of any finite bit pattern, subnormals included.
    std::uint64_t bits = rng.next();
    // Clears the exponent field, leaving a subnormal or a zero.
    if ((r & 64) != 0) bits &= 0x800FFFFFFFFFFFFFull;
    auto loaded = X87Chop53::load_f64(bits);
    // Infinities and NaNs do not load, and the draw then falls through to a built value.
    if (loaded) return *loaded;
  }
  return X87Value{significand(rng), exponent(rng, near), (r & 128) != 0};
}

// Operands from the fixed cases of the other x87 tests.
std::vector<X87Value> fixed_values() {
  std::vector<X87Value> values;
  for (std::int32_t i : {0, 1, -1, 2, 3, -3, 5, INT32_MIN, INT32_MAX}) values.push_back(X87Chop53::load_i32(i));
  for (double x : {0.1, -0.0, 1e300, -1e300, 5e-324, 2.2250738585072014e-308, 3000000000.7, -7.99, -2.5, 0.5})
    values.push_back(*X87Chop53::load_f64(std::bit_cast<std::uint64_t>(x)));
  for (std::uint32_t f : {0x00000001u, 0x007FFFFFu, 0x3F800000u, 0x3DCCCCCDu, 0x7F7FFFFFu, 0x80800000u})
    values.push_back(*X87Chop53::load_f32(f));
  // Exponents on and around the storage limits, each with the smallest significand and with the
  // largest.
  for (std::int32_t e : {-1075, -1074, -1022, -150, -149, -127, -126, -60, 63, 70, 127, 128, 1023, 1024}) {
    values.push_back(X87Value{1ull << 52, e, false});
    values.push_back(X87Value{(1ull << 53) - 1, e, true});
  }
  // One third truncated to 53 bits: the significand is 2^54 / 3 rounded down.
  values.push_back(X87Value{6004799503160661, -2, false});
  return values;
}

// A failed ASSERT leaves only this function, so the caller's loop goes on to its next operands.
void expect_same_sums(const X87Value& a, const X87Value& b) {
  ASSERT_EQ(checked(X87Chop53::add(a, b)), plain::add(a, b))
      << std::hex << a.significand << " " << std::dec << a.exponent << " " << a.negative << " + " << std::hex
      << b.significand << " " << std::dec << b.exponent << " " << b.negative;
  ASSERT_EQ(checked(X87Chop53::sub(a, b)), plain::sub(a, b));
}

void expect_same_stores(const X87Value& a) {
  std::uint32_t expected = plain::store_f32_masked_chop(a);
  ASSERT_EQ(X87Chop53::store_f32_masked_chop(a), expected)
      << std::hex << a.significand << " " << std::dec << a.exponent;
  auto stored = X87Chop53::store_f32(a);
  // Overflow is where the two stores part: store_f32 must return nothing, while the masked store
  // gives the largest finite single. Elsewhere an empty result would also fail, as it does not
  // equal expected.
  if (a.significand != 0 && a.exponent > 127) {
    ASSERT_FALSE(stored);
  } else {
    ASSERT_EQ(stored, expected);
  }
}

TEST(X87ChopReference, FixedCasesMatch) {
  std::vector<X87Value> values = fixed_values();
  for (const X87Value& a : values) {
    expect_same_stores(a);
    // All ordered pairs are tried, each value with itself included, where the subtraction cancels
    // exactly.
    for (const X87Value& b : values) expect_same_sums(a, b);
  }
}

// Every alignment gap up to beyond the guard and sticky bits, for
// significands whose bits end just at, above or below the cut.
TEST(X87ChopReference, EveryAlignmentGapMatches) {
  constexpr std::uint64_t kHidden = util::native_x87::kX87Hidden;
  constexpr std::uint64_t kAllOnes = (kHidden << 1) - 1;
  const std::uint64_t significands[] = {kHidden,
                                        kHidden | 1,
                                        kHidden | 2,
                                        kHidden | 3,
                                        kHidden | 7,
                                        kHidden | 8,
                                        kAllOnes,
                                        kAllOnes - 1,
                                        kAllOnes - 7,
                                        kHidden | (kHidden >> 1),
                                        0x1AAAAAAAAAAAAAull,
                                        0x1555555555555555ull >> 8};
  // A negative gap makes b the smaller operand and a positive one a. Gaps of 64 and more reach the
  // branch where only the sticky bit is left. In all, 141 gaps, 144 significand pairs and 4 sign
  // choices make 81,216 sums.
  for (int gap = -70; gap <= 70; ++gap) {
    for (std::uint64_t sa : significands) {
      for (std::uint64_t sb : significands) {
        for (int signs = 0; signs < 4; ++signs) {
          X87Value a{sa, 10, (signs & 1) != 0};
          X87Value b{sb, 10 + gap, (signs & 2) != 0};
          ASSERT_EQ(X87Chop53::add(a, b), plain::add(a, b))
              << std::hex << sa << " " << sb << std::dec << " gap " << gap << " signs " << signs;
        }
      }
    }
  }
}

TEST(X87ChopReference, GeneratedOperandsMatch) {
  SplitMix rng(0x5EED0041);
  for (int i = 0; i < kRounds; ++i) {
    X87Value a = value(rng, 0);
    X87Value b = value(rng, a.exponent);
    expect_same_sums(a, b);
    expect_same_stores(a);
    // The results of other steps as operands.
    X87Value p = X87Chop53::mul(a, b);
    expect_same_stores(p);
    // The new operand is drawn near the product's exponent, so the two overlap often enough to
    // test the alignment.
    expect_same_sums(p, value(rng, p.exponent));
    // Division by zero has no value to dereference, so a stands in for the quotient.
    X87Value q = b.is_zero() ? a : *X87Chop53::div(a, b);
    expect_same_stores(q);
    expect_same_sums(value(rng, q.exponent), q);
  }
}

TEST(X87ChopReference, ConstantEvaluationMatches) {
  // An empty quotient here would stop the compilation, since dereferencing it is not a constant
  // expression.
  constexpr X87Value third = *X87Chop53::div(X87Chop53::load_i32(1), X87Chop53::load_i32(3));
  // The exponents -2 and -60 are 58 apart, so tiny reaches the sum only as a sticky bit. Its sign
  // makes the add a subtraction, which lowers the last bit of third by one unit.
  constexpr X87Value tiny{1ull << 52, -60, true};
  static_assert(X87Chop53::add(third, tiny) == plain::add(third, tiny));
  static_assert(X87Chop53::sub(tiny, third) == plain::sub(tiny, third));
  static_assert(X87Chop53::store_f32_masked_chop(third) == plain::store_f32_masked_chop(third));
}

}  // namespace
