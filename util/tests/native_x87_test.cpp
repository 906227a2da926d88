/*
 * Checks arithmetic on values with a 53-bit significand, where bits that do not fit are cut off
 * instead of rounded. Operands come in through the load functions or pow2, pass through the
 * arithmetic or compare, and leave through a store or an integer conversion. Steps that can fail
 * return either a value or a NativeX87Error, so a test dereferences the result when it expects
 * success and compares error() when it does not. The later tests cover the bit-level helpers built
 * around this core.
 */
#include "util/native_x87.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace {

using util::native_x87::NativeF32Bits;
using util::native_x87::NativeF64Bits;
using util::native_x87::NativeX87Error;
using util::native_x87::X87Chop53;
using util::native_x87::X87Format;
using util::native_x87::X87Value;

// x must be finite: the load refuses NaN and infinity, and its result is dereferenced unchecked.
X87Value d(double x) { return *X87Chop53::load_f64(std::bit_cast<std::uint64_t>(x)); }
// The value is significand / 2^52 * 2^exponent, so a significand of 1 << 52 stands for exactly 1
// and e alone sets the power.
X87Value pow2(int e, bool negative = false) { return X87Value{1ull << 52, e, negative}; }
X87Value div(const X87Value& a, const X87Value& b) { return *X87Chop53::div(a, b); }

TEST(X87Chop53, ThirdsAreCutNotRounded) {
  X87Value one = X87Chop53::load_i32(1);
  X87Value three = X87Chop53::load_i32(3);
  // 2^54 / 3 is 6004799503160661.33, cut to 6004799503160661. Over 2^52 that is 1.333, and the
  // exponent -2 brings it to 0.333. Doubling moves just the exponent, and since the sign is held
  // apart, -1/3 is cut toward zero to the same significand.
  EXPECT_EQ(div(one, three), (X87Value{6004799503160661, -2, false}));
  EXPECT_EQ(div(X87Chop53::load_i32(2), three), (X87Value{6004799503160661, -1, false}));
  EXPECT_EQ(div(X87Chop53::load_i32(-1), three), (X87Value{6004799503160661, -2, true}));
  // 1 - 2^-60: the largest value below 1, not 1.
  EXPECT_EQ(X87Chop53::sub(one, pow2(-60)), (X87Value{(1ull << 53) - 1, -1, false}));
}

TEST(X87Chop53, SignsOfZeros) {
  X87Value pz = X87Value::zero(false);
  X87Value nz = X87Value::zero(true);
  // An exact difference of zero must come out as +0, even for -0.0 minus itself.
  for (double x : {1.0, -3.5, 1e300, 5e-324, -0.0}) {
    X87Value r = X87Chop53::sub(d(x), d(x));
    EXPECT_TRUE(r.is_zero());
    EXPECT_FALSE(r.negative) << x;
  }
  // A sum of two zeros is negative when both are. Products and quotients combine the signs of
  // their operands, so 0 / -2 is -0.
  EXPECT_EQ(X87Chop53::add(nz, nz), nz);
  EXPECT_EQ(X87Chop53::add(pz, nz), pz);
  EXPECT_EQ(X87Chop53::add(nz, pz), pz);
  EXPECT_EQ(X87Chop53::neg(pz), nz);
  EXPECT_EQ(X87Chop53::mul(nz, X87Chop53::load_i32(5)), nz);
  EXPECT_EQ(div(pz, X87Chop53::load_i32(-2)), nz);
  // A zero divisor is an error whatever its sign, and 0 / 0 reports the same error as 1 / -0.
  EXPECT_EQ(X87Chop53::div(pz, pz).error(), NativeX87Error::division_by_zero());
  EXPECT_EQ(X87Chop53::div(X87Chop53::load_i32(1), nz).error(), NativeX87Error::division_by_zero());
  EXPECT_EQ(X87Chop53::load_i32(0), pz);
}

TEST(X87Chop53, CompareOrdersByValue) {
  // The sign of a zero carries no weight in the order, and between two negatives the larger
  // magnitude is the smaller value.
  EXPECT_EQ(X87Chop53::compare(X87Value::zero(false), X87Value::zero(true)), std::strong_ordering::equal);
  EXPECT_EQ(X87Chop53::compare(d(-1), d(-2)), std::strong_ordering::greater);
  EXPECT_EQ(X87Chop53::compare(d(0), d(-2)), std::strong_ordering::greater);
  EXPECT_EQ(X87Chop53::compare(d(-0.0), d(2)), std::strong_ordering::less);
  EXPECT_EQ(X87Chop53::compare(d(3), d(2)), std::strong_ordering::greater);
  EXPECT_EQ(X87Chop53::compare(d(-3), d(2)), std::strong_ordering::less);
}

TEST(X87Chop53, LoadsAndStoresOfSingles) {
  // The smallest subnormal single is 2^-149. Loading normalizes it to a full significand, and
  // storing has to shift it back.
  auto tiny = X87Chop53::load_f32(0x00000001);
  ASSERT_TRUE(tiny);
  EXPECT_EQ(*tiny, (X87Value{1ull << 52, -149, false}));
  EXPECT_EQ(*X87Chop53::store_f32(*tiny), 0x00000001u);
  EXPECT_EQ(X87Chop53::load_f32(0x7F800000).error(), NativeX87Error::non_finite_input(X87Format::F32));
  EXPECT_EQ(X87Chop53::load_f32(0xFFC00000).error(), NativeX87Error::non_finite_input(X87Format::F32));
  EXPECT_EQ(X87Chop53::load_f64(0x7FF0000000000001).error(), NativeX87Error::non_finite_input(X87Format::F64));
  // The largest single lies just below 2^128. The plain store reports the overflow, while the
  // masked one returns the largest finite single with the sign kept.
  EXPECT_EQ(X87Chop53::store_f32(pow2(128)).error(), NativeX87Error::store_overflow(X87Format::F32));
  EXPECT_EQ(X87Chop53::store_f32_masked_chop(pow2(128, true)), 0xFF7FFFFFu);
  // 2^-150 is half the smallest subnormal: it is cut to zero without an error, and the zero keeps
  // the sign.
  EXPECT_EQ(*X87Chop53::store_f32(pow2(-150)), 0x00000000u);
  EXPECT_EQ(*X87Chop53::store_f32(pow2(-150, true)), 0x80000000u);
  // Rounding to nearest would give 0x3DCCCCCD.
  EXPECT_EQ(*X87Chop53::store_f32(d(0.1)), 0x3DCCCCCCu);
  EXPECT_EQ(*X87Chop53::store_f32(pow2(127)), 0x7F000000u);
  // Below the smallest normal single, 2^-126, the result is subnormal: 2^-127 is 2^22 units of
  // 2^-149, hence 0x00400000.
  EXPECT_EQ(*X87Chop53::store_f32(pow2(-127)), 0x00400000u);
  EXPECT_EQ(*X87Chop53::store_f64(pow2(-1075)), 0u);
  EXPECT_EQ(*X87Chop53::store_f64(pow2(-1074, true)), 0x8000000000000001u);
  EXPECT_EQ(X87Chop53::store_f64(pow2(1024)).error(), NativeX87Error::store_overflow(X87Format::F64));
  // 2^24 + 1 needs 25 bits and falls to 2^24. 0xFFFFFFFF keeps its top 24 bits, 4294967040,
  // instead of rising to 2^32.
  EXPECT_EQ(X87Chop53::store_positive_u32_as_f32_bits(16777217), 0x4B800000u);
  EXPECT_EQ(X87Chop53::store_positive_u32_as_f32_bits(0xFFFFFFFF), 0x4F7FFFFFu);
  EXPECT_EQ(X87Chop53::store_positive_u32_as_f32_bits(0), 0u);
  EXPECT_EQ(X87Chop53::store_positive_u32_as_f32_bits(1), 0x3F800000u);
}

TEST(X87Chop53, IntegerConversions) {
  EXPECT_EQ(*X87Chop53::ftol_i64(d(-0.9)), 0);
  // The signed 64-bit range is lopsided: -2^63 fits, +2^63 does not.
  EXPECT_EQ(X87Chop53::ftol_i64(pow2(63)).error(), NativeX87Error::integer_conversion());
  EXPECT_EQ(*X87Chop53::ftol_i64(pow2(63, true)), INT64_MIN);
  EXPECT_EQ(*X87Chop53::ftol_i64(d(-7.99)), -7);
  // The low 32 bits are kept and read as signed: 3000000000 - 2^32 = -1294967296.
  EXPECT_EQ(X87Chop53::ftol_i32_low_masked(d(3000000000.7)), -1294967296);
  EXPECT_EQ(X87Chop53::ftol_i32_low_masked(d(-2.5)), -2);
  // Past the 64-bit range the masked conversions give 0 instead of an error, and so do NaN and the
  // infinities below.
  EXPECT_EQ(X87Chop53::ftol_i32_low_masked(pow2(63)), 0);
  EXPECT_EQ(X87Chop53::ftol_i32_low_masked(pow2(70)), 0);
  EXPECT_EQ(X87Chop53::ftol_f64_low_masked(std::nan("")), 0);
  EXPECT_EQ(X87Chop53::ftol_f64_low_masked(INFINITY), 0);
  EXPECT_EQ(X87Chop53::ftol_f64_low_masked(-INFINITY), 0);
  EXPECT_EQ(X87Chop53::ftol_f64_low_masked(5e-324), 0);
  EXPECT_EQ(X87Chop53::ftol_f64_low_masked(-123456.9), -123456);
}

// The count the add and the integer loads normalize with, whichever
// instruction the processor runs for it.
TEST(X87Chop53, LeadingZeroCountIsTheStandardOne) {
  // Zero belongs in the list because std::countl_zero defines it as 64, while a bare bit-scan
  // instruction may leave its result undefined.
  for (std::uint64_t u :
       {0ull, 1ull, 3ull, 1ull << 52, (1ull << 53) - 1, (1ull << 57) - 1, 1ull << 63, ~0ull, 0x00F0F0F0F0F0F0F0ull}) {
    EXPECT_EQ(util::native_x87::detail::count_leading_zeros(u), std::countl_zero(u)) << u;
  }
  // Every top bit, with nothing, everything or a scattered pattern below it.
  std::uint64_t s = 0x9E3779B97F4A7C15ull;
  for (int top = 0; top < 64; ++top) {
    const std::uint64_t bit = 1ull << top;
    // Unsigned arithmetic wraps, so the patterns are scattered yet the same in each run. Masking
    // with bit - 1 keeps them below the top bit, so the count stays 63 - top.
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    for (std::uint64_t u : {bit, bit | (bit - 1), bit | (s & (bit - 1))}) {
      EXPECT_EQ(util::native_x87::detail::count_leading_zeros(u), std::countl_zero(u)) << u;
    }
  }
  static_assert(util::native_x87::detail::count_leading_zeros(1ull << 40) == 23);
}

TEST(X87Chop53, ErrorMessages) {
  EXPECT_EQ(NativeX87Error::non_finite_input(X87Format::F32).message(),
            "f32 NaN or infinity is outside the verified x87 domain");
  EXPECT_EQ(NativeX87Error::store_overflow(X87Format::F64).message(),
            "f64 overflow is outside the verified x87 domain");
  EXPECT_EQ(NativeX87Error::division_by_zero().message(), "x87 division by zero is outside the verified finite domain");
  EXPECT_EQ(NativeX87Error::integer_conversion().message(),
            "x87 integer conversion is outside the verified signed 64-bit domain");
  EXPECT_EQ(NativeX87Error::store_overflow(X87Format::F32).format(), "f32");
  // An error that concerns no storage format has an empty format name.
  EXPECT_EQ(NativeX87Error::division_by_zero().format(), "");
}

TEST(X87Chop53, ChopSumAndStoredBits) {
  using util::native_x87::chop_sum_f32;
  EXPECT_EQ(chop_sum_f32(3.0f, 1.0f), 4.0f);
  // 16777215 + 0.5 is not a single: the sum is cut down, not rounded to even.
  EXPECT_EQ(chop_sum_f32(16777215.0f, 0.5f), 16777215.0f);
  // 1 + 0.001f fits in 53 bits exactly, so the one cut in this chain happens in the store.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(chop_sum_f32(1.0f, 0.001f)),
            *X87Chop53::store_f32(X87Chop53::add(*X87Chop53::load_f32(0x3F800000),
                                                 *X87Chop53::load_f32(std::bit_cast<std::uint32_t>(0.001f)))));
  EXPECT_TRUE(NativeF32Bits::from_bits(0x80000000).is_zero());
  EXPECT_FALSE(NativeF32Bits::from_bits(0x00000001).is_zero());
}

TEST(X87Chop53, ElementWiseConversionsStopAtTheFirstFailure) {
  using util::native_x87::convert_each;
  // The second and third inputs fail with the same error, so the call count is what proves the
  // conversion stopped at the second.
  std::array<std::uint32_t, 3> bits{0x3F800000, 0x7F800000, 0xFFC00000};
  int calls = 0;
  auto result = convert_each<X87Value, std::uint32_t, 3, NativeX87Error>(bits, [&](std::uint32_t b) {
    ++calls;
    return X87Chop53::load_f32(b);
  });
  EXPECT_EQ(result.error(), NativeX87Error::non_finite_input(X87Format::F32));
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(util::native_x87::f64_bits_hex(NativeF64Bits::from_bits(0x3FF0000000000000)), "3ff0000000000000");
  EXPECT_EQ(util::native_x87::f64_bits_hex(NativeF64Bits::from_bits(0xAB)), "00000000000000ab");
  // The smallest subnormal single is a normal double, so widening has to renormalize it. Infinity
  // passes through here, although load_f32 refuses it.
  EXPECT_EQ(util::native_x87::widen_f32_to_f64(NativeF32Bits::from_bits(0x00000001)).bits(),
            std::bit_cast<std::uint64_t>(static_cast<double>(std::bit_cast<float>(0x00000001u))));
  EXPECT_EQ(util::native_x87::widen_f32_to_f64(NativeF32Bits::from_bits(0xFF800000)).bits(), 0xFFF0000000000000u);
}

TEST(X87Chop53DeathTest, LoadOrStopNamesTheInvariant) {
  EXPECT_DEATH(util::native_x87::load_f32_or_stop(NativeF32Bits::from_bits(0x7FC00000), "a stored float is finite"),
               "a stored float is finite");
}

}  // namespace
