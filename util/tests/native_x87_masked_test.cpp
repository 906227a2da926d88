/*
 * Checks the masked x87 emulation against results written out by hand, mostly where an operand or
 * result is an infinity, a NaN or out of range. Operands are built from doubles, from raw bit
 * patterns or directly as NaNs with a chosen significand. Results are compared as register values
 * or, after a store, as exact bits, which also fixes how payloads and overflow survive narrowing.
 * For ordinary finite operands the expected values come from X87Chop53 instead. The tests share
 * only constants, so their order does not matter.
 */
#include "util/native_x87/masked.h"

#include <gtest/gtest.h>

#include <bit>

namespace {

using util::native_x87::MaskedX87Chop53;
using util::native_x87::MaskedX87Ordering;
using util::native_x87::MaskedX87Value;
using util::native_x87::X87Chop53;
using util::native_x87::X87Value;

// Goes through the bit pattern, so the sign of -0.0 reaches the emulation.
MaskedX87Value d(double x) { return MaskedX87Chop53::load_f64(std::bit_cast<std::uint64_t>(x)); }
const MaskedX87Value kPosInf = MaskedX87Value::infinity(false);
const MaskedX87Value kNegInf = MaskedX87Value::infinity(true);
const MaskedX87Value kIndefinite = MaskedX87Value::indefinite();

TEST(MaskedX87Chop53, InfinitiesAndInvalidOperations) {
  MaskedX87Value sum = MaskedX87Chop53::add(kPosInf, kNegInf);
  EXPECT_EQ(sum, kIndefinite);
  EXPECT_EQ(MaskedX87Chop53::store_f32_masked_chop(sum), 0xFFC00000u);
  EXPECT_EQ(MaskedX87Chop53::store_f64_masked_chop(sum), 0xFFF8000000000000u);
  EXPECT_EQ(MaskedX87Chop53::add(kPosInf, d(5)), kPosInf);
  EXPECT_EQ(MaskedX87Chop53::add(d(5), kNegInf), kNegInf);
  // Subtracting like infinities is invalid, while in the next line the signs differ and the result
  // is an ordinary infinity.
  EXPECT_EQ(MaskedX87Chop53::sub(kPosInf, kPosInf), kIndefinite);
  EXPECT_EQ(MaskedX87Chop53::sub(kPosInf, kNegInf), kPosInf);
  EXPECT_EQ(MaskedX87Chop53::mul(d(0), kNegInf), kIndefinite);
  EXPECT_EQ(MaskedX87Chop53::mul(kNegInf, d(0)), kIndefinite);
  EXPECT_EQ(MaskedX87Chop53::mul(d(-2), kPosInf), kNegInf);
  EXPECT_EQ(MaskedX87Chop53::div(d(1), d(0)), kPosInf);
  // The sign of a zero divisor counts: 1 / -0 is negative infinity.
  EXPECT_EQ(MaskedX87Chop53::div(d(1), d(-0.0)), kNegInf);
  EXPECT_EQ(MaskedX87Chop53::div(d(-1), d(0)), kNegInf);
  EXPECT_EQ(MaskedX87Chop53::div(d(0), d(0)), kIndefinite);
  EXPECT_EQ(MaskedX87Chop53::div(kPosInf, kNegInf), kIndefinite);
  EXPECT_EQ(MaskedX87Chop53::div(d(5), kNegInf), d(-0.0));
  EXPECT_EQ(MaskedX87Chop53::store_f32_masked_chop(kNegInf), 0xFF800000u);
  EXPECT_EQ(MaskedX87Chop53::store_f64_masked_chop(d(1e300)), std::bit_cast<std::uint64_t>(1e300));
  // The product is about -1e600. Truncation stops at the largest finite double,
  // 0xFFEFFFFFFFFFFFFF, whereas a true infinity, as stored above, stays one.
  EXPECT_EQ(MaskedX87Chop53::store_f64_masked_chop(MaskedX87Chop53::mul(d(-1e300), d(1e300))), 0xFFEFFFFFFFFFFFFFu);
  EXPECT_EQ(MaskedX87Chop53::neg(kNegInf), kPosInf);
  // Negation flips a NaN's sign and leaves its significand, here just the quiet bit 62, alone.
  EXPECT_EQ(MaskedX87Chop53::neg(kIndefinite), MaskedX87Value::nan(false, 1ull << 62));
}

TEST(MaskedX87Chop53, NaNChoiceAndPayloads) {
  MaskedX87Value n1 = MaskedX87Value::nan(false, 0x4000000000000001);
  MaskedX87Value n2 = MaskedX87Value::nan(true, 0x4000000000000002);
  // The larger significand wins whichever side it is on: n2 is second here and first in the next
  // line.
  EXPECT_EQ(MaskedX87Chop53::add(n1, n2), n2);
  EXPECT_EQ(MaskedX87Chop53::mul(n2, n1), n2);
  MaskedX87Value pos = MaskedX87Value::nan(false, 0x4000000000000005);
  MaskedX87Value neg = MaskedX87Value::nan(true, 0x4000000000000005);
  // With equal significands the positive NaN is chosen, again in either order.
  EXPECT_EQ(MaskedX87Chop53::div(neg, pos), pos);
  EXPECT_EQ(MaskedX87Chop53::add(pos, neg), pos);
  // A signalling single loads quiet and stores back quiet.
  MaskedX87Value snan = MaskedX87Chop53::load_f32(0x7F800001);
  EXPECT_TRUE(snan.is_nan());
  // Quieting sets bit 22, so 0x7F800001 becomes 0x7FC00001. In a double the payload's bit 0 moves
  // up 29 places, to 0x20000000.
  EXPECT_EQ(MaskedX87Chop53::store_f32_masked_chop(snan), 0x7FC00001u);
  EXPECT_EQ(MaskedX87Chop53::store_f64_masked_chop(snan), 0x7FF8000020000000u);
  // The payload bit lies below a single's fraction and is cut off; the quiet bit keeps the result
  // a NaN.
  EXPECT_EQ(MaskedX87Chop53::store_f32_masked_chop(MaskedX87Chop53::load_f64(0x7FF8000000000001)), 0x7FC00000u);
  // A NaN subtrahend keeps its own sign.
  MaskedX87Value negative_nan = MaskedX87Chop53::load_f64(0xFFF8000000000123);
  // Subtraction cannot simply negate b and add, because that would flip the sign of a NaN that
  // passes through.
  EXPECT_EQ(MaskedX87Chop53::sub(d(3), negative_nan), negative_nan);
  EXPECT_EQ(MaskedX87Chop53::sub(d(3), pos), pos);
}

TEST(MaskedX87Chop53, Compare) {
  MaskedX87Value nan = MaskedX87Chop53::load_f32(0x7FC00000);
  // A NaN is unordered even against itself.
  EXPECT_EQ(MaskedX87Chop53::compare(nan, nan), MaskedX87Ordering::Unordered);
  EXPECT_EQ(MaskedX87Chop53::compare(kNegInf, kNegInf), MaskedX87Ordering::Equal);
  EXPECT_EQ(MaskedX87Chop53::compare(kNegInf, kPosInf), MaskedX87Ordering::Less);
  EXPECT_EQ(MaskedX87Chop53::compare(d(0), d(-0.0)), MaskedX87Ordering::Equal);
  EXPECT_EQ(MaskedX87Chop53::compare(d(1e300), kNegInf), MaskedX87Ordering::Greater);
  EXPECT_EQ(MaskedX87Chop53::compare(d(1e300), kPosInf), MaskedX87Ordering::Less);
  EXPECT_EQ(MaskedX87Chop53::compare(kPosInf, d(-1)), MaskedX87Ordering::Greater);
}

TEST(MaskedX87Chop53, IntegerConversions) {
  struct Case {
    MaskedX87Value value;
    std::int32_t fistp;
    std::int32_t ftol;
  };
  // The same number as INT32_MIN, named apart so the table shows where fistp refuses a value and
  // where -2147483648 is the true result.
  const std::int32_t kIndef = INT32_MIN;
  // The columns part where a value leaves the 32-bit range, since ftol takes the low word of a
  // 64-bit conversion. For 2147483648.0 fistp refuses, while ftol's low word 0x80000000 reads as
  // INT32_MIN. A NaN, an infinity or 2^70 fails the 64-bit conversion too, and the low word of
  // that indefinite is 0.
  const Case cases[] = {
      {d(-2147483648.5), INT32_MIN, INT32_MIN},
      {d(2147483647.9), 2147483647, 2147483647},
      {d(2147483648.0), kIndef, INT32_MIN},
      {MaskedX87Chop53::load_f32(0x7FC00000), kIndef, 0},
      {MaskedX87Value::from(X87Value{1ull << 52, 70, false}), kIndef, 0},
      {kPosInf, kIndef, 0},
      {d(4294967296.5), kIndef, 0},
      {d(-0.75), 0, 0},
      {d(-12.9), -12, -12},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MaskedX87Chop53::fistp_i32_masked(c.value), c.fistp);
    EXPECT_EQ(MaskedX87Chop53::ftol_i32_low_masked(c.value), c.ftol);
  }
}

TEST(MaskedX87Chop53, FiniteOperandsGiveTheExactResults) {
  // One third has no finite binary form, so the operand's bits fill the significand and the
  // results really are truncated.
  X87Value a = *X87Chop53::load_f64(std::bit_cast<std::uint64_t>(1.0 / 3.0));
  X87Value b = X87Chop53::load_i32(-7);
  EXPECT_EQ(MaskedX87Chop53::add(MaskedX87Value::from(a), MaskedX87Value::from(b)),
            MaskedX87Value::from(X87Chop53::add(a, b)));
  EXPECT_EQ(MaskedX87Chop53::div(MaskedX87Value::from(a), MaskedX87Value::from(b)),
            MaskedX87Value::from(*X87Chop53::div(a, b)));
  EXPECT_EQ(MaskedX87Chop53::load_i32(-7), MaskedX87Value::from(b));
}

TEST(MaskedX87Chop53, ElementOperationsOfTheSparkConversions) {
  using util::native_x87::NativeF32Bits;
  MaskedX87Value half = d(0.5);
  // 4.0 x 0.5 = 2.0, in single-precision bits.
  EXPECT_EQ(util::native_x87::scale_f32_masked(NativeF32Bits::from_bits(0x40800000), half).bits(), 0x40000000u);
  // Four times the largest single overflows, and truncation returns the same largest single.
  EXPECT_EQ(util::native_x87::scale_f32_masked(NativeF32Bits::from_bits(0x7F7FFFFF), d(4)).bits(), 0x7F7FFFFFu);
  // 3 x 0.5 + 1 = 2.5
  EXPECT_EQ(util::native_x87::offset_f32_masked(d(3), NativeF32Bits::from_bits(0x3F800000), half).bits(), 0x40200000u);
}

}  // namespace
