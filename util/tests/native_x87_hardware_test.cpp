// The emulation against this machine's own x87 unit, with the control word
// set to 53-bit precision and truncation as the retail engine ran it.

#include <gtest/gtest.h>

#if defined(__x86_64__)

#include <bit>
#include <cstdint>
#include <cstring>

#include "split_mix.h"
#include "util/native_x87.h"
#include "util/native_x87/masked.h"

namespace {

using util::native_x87::MaskedX87Chop53;
using util::native_x87::MaskedX87Ordering;
using util::native_x87::MaskedX87Value;
using util::native_x87::X87Chop53;
using util::native_x87::X87Value;

#if defined(__SANITIZE_ADDRESS__)
// The arithmetic tests run kPairs pairs for each of the four operations, so this count means
// 400,000 comparisons per test there, against 4,000,000 in a build without the sanitizer.
constexpr int kPairs = 100'000;
#else
constexpr int kPairs = 1'000'000;
#endif

// Precision 53 bits (PC = 10), rounding toward zero (RC = 11), every
// exception masked.
constexpr std::uint16_t kChop53Masked = 0x0E7F;

// Keeps the x87 unit under a given control word for one scope and then puts the caller's word
// back. Each hardware test creates one first, because the hw_ functions take their precision and
// rounding from whatever word is loaded.
class ControlWord {
 public:
  explicit ControlWord(std::uint16_t word) {
    // The save has to come before fninit, which resets the control word as well as the status word
    // and empties the register stack.
    asm volatile("fnstcw %0" : "=m"(saved_));
    asm volatile("fninit");
    asm volatile("fldcw %0" : : "m"(word));
  }
  ~ControlWord() {
    // Masked operations leave their exception flags set. They are cleared before the restore
    // because the old word may unmask some of them, and a flag still set would then fault at a
    // later x87 instruction.
    asm volatile("fnclex");
    asm volatile("fldcw %0" : : "m"(saved_));
  }
  // A copy would restore the saved word a second time, possibly while the first scope still needs
  // its own.
  ControlWord(const ControlWord&) = delete;
  ControlWord& operator=(const ControlWord&) = delete;

 private:
  std::uint16_t saved_ = 0;
};

// An 80-bit register image.
struct Extended {
  std::uint64_t mantissa = 0;
  std::uint16_t sign_exponent = 0;
  // Equality is by bits: +0 and -0 differ, and two NaNs match only with the same sign and payload.
  // The padding of the structure takes no part.
  friend bool operator==(const Extended&, const Extended&) = default;
};

// fstpt and fldt move ten bytes. The other six are padding, and read80 does not look at them.
struct alignas(16) Buffer80 {
  unsigned char bytes[16] = {};
};

// The register image is little-endian: bytes 0 to 7 hold the mantissa with its explicit integer
// bit, bytes 8 and 9 the sign and the 15-bit exponent.
Extended read80(const Buffer80& b) {
  Extended e;
  std::memcpy(&e.mantissa, b.bytes, 8);
  std::memcpy(&e.sign_exponent, b.bytes + 8, 2);
  return e;
}

// Widens an emulated value to the unit's format. A nonzero value needs an exponent from -16382 to
// 16383: beyond that the biased sum runs out of its 15 bits or reaches the encodings kept for
// subnormals, infinities and NaNs. Nothing is checked here, so callers with wider values must skip
// them first.
Extended to_extended(const X87Value& v) {
  Extended e;
  std::uint16_t sign = v.negative ? 0x8000 : 0;
  // Zero is encoded with exponent field 0 and only its sign kept, whatever v.exponent holds.
  if (v.significand == 0) {
    e.sign_exponent = sign;
    return e;
  }
  // Moves the leading bit from bit 52 to bit 63, the format's explicit integer bit. For 1.0,
  // significand 2^52 and exponent 0 become mantissa 0x8000000000000000 and sign_exponent 0x3FFF.
  e.mantissa = v.significand << 11;
  e.sign_exponent = static_cast<std::uint16_t>(sign | (v.exponent + 16383));
  return e;
}

Extended to_extended(const MaskedX87Value& v) {
  Extended e;
  std::uint16_t sign = v.negative() ? 0x8000 : 0;
  switch (v.kind()) {
    case MaskedX87Value::Class::Finite:
      // Finite values return here because they carry their own exponent; the other two kinds share
      // the all-ones exponent set after the switch.
      return to_extended(v.finite());
    case MaskedX87Value::Class::Infinity:
      e.mantissa = 1ull << 63;
      break;
    case MaskedX87Value::Class::Nan:
      // The integer bit is set for NaNs too, since the unit treats an all-ones exponent without it
      // as an invalid encoding. A significand of 2^62 gives mantissa 0xC000000000000000.
      e.mantissa = (1ull << 63) | v.nan_significand();
      break;
  }
  e.sign_exponent = static_cast<std::uint16_t>(sign | 0x7FFF);
  return e;
}

Buffer80 write80(const Extended& e) {
  Buffer80 b;
  std::memcpy(b.bytes, &e.mantissa, 8);
  std::memcpy(b.bytes + 8, &e.sign_exponent, 2);
  return b;
}

enum class Op { Add, Sub, Mul, Div };

// Runs one operation with b as a memory operand and pops the full 80-bit register, so the result
// is rounded once, to 53 bits, and keeps the register's wide exponent. Operands travel as integer
// bit patterns and never pass through a C++ double.
Extended hw_binary(Op op, std::uint64_t a, std::uint64_t b) {
  Buffer80 out;
  switch (op) {
    case Op::Add:
      asm volatile("fldl %1\n\tfaddl %2\n\tfstpt %0" : "=m"(out) : "m"(a), "m"(b));
      break;
    case Op::Sub:
      asm volatile("fldl %1\n\tfsubl %2\n\tfstpt %0" : "=m"(out) : "m"(a), "m"(b));
      break;
    case Op::Mul:
      asm volatile("fldl %1\n\tfmull %2\n\tfstpt %0" : "=m"(out) : "m"(a), "m"(b));
      break;
    case Op::Div:
      asm volatile("fldl %1\n\tfdivl %2\n\tfstpt %0" : "=m"(out) : "m"(a), "m"(b));
      break;
  }
  return read80(out);
}

// Two stored doubles in, a stored double out: the shape of most of the
// simulation's steps.
std::uint64_t hw_binary_stored(Op op, std::uint64_t a, std::uint64_t b) {
  std::uint64_t out;
  switch (op) {
    case Op::Add:
      // fstpl narrows to a double while popping. This is a second truncation, and it drops further
      // bits only when the result is too small to be a normal double.
      asm volatile("fldl %1\n\tfaddl %2\n\tfstpl %0" : "=m"(out) : "m"(a), "m"(b));
      break;
    case Op::Sub:
      asm volatile("fldl %1\n\tfsubl %2\n\tfstpl %0" : "=m"(out) : "m"(a), "m"(b));
      break;
    case Op::Mul:
      asm volatile("fldl %1\n\tfmull %2\n\tfstpl %0" : "=m"(out) : "m"(a), "m"(b));
      break;
    case Op::Div:
      asm volatile("fldl %1\n\tfdivl %2\n\tfstpl %0" : "=m"(out) : "m"(a), "m"(b));
      break;
  }
  return out;
}

// (a x b) op c: the first product leaves the double range's exponents.
Extended hw_product_then(Op op, std::uint64_t a, std::uint64_t b, std::uint64_t c) {
  Buffer80 out;
  switch (op) {
    case Op::Add:
      asm volatile("fldl %1\n\tfmull %2\n\tfaddl %3\n\tfstpt %0" : "=m"(out) : "m"(a), "m"(b), "m"(c));
      break;
    case Op::Div:
      asm volatile("fldl %1\n\tfmull %2\n\tfdivl %3\n\tfstpt %0" : "=m"(out) : "m"(a), "m"(b), "m"(c));
      break;
    default:
      break;
  }
  return read80(out);
}

// A load is exact whatever the precision setting. A subnormal single becomes a normalized register
// value, and a signalling NaN is quieted on the way in.
Extended hw_load_f32(std::uint32_t a) {
  Buffer80 out;
  asm volatile("flds %1\n\tfstpt %0" : "=m"(out) : "m"(a));
  return read80(out);
}

Extended hw_load_f64(std::uint64_t a) {
  Buffer80 out;
  asm volatile("fldl %1\n\tfstpt %0" : "=m"(out) : "m"(a));
  return read80(out);
}

Extended hw_load_i32(std::int32_t a) {
  Buffer80 out;
  asm volatile("fildl %1\n\tfstpt %0" : "=m"(out) : "m"(a));
  return read80(out);
}

// fldt brings the image in unchanged, so the one rounding that happens is the truncation to a
// single in fstps.
std::uint32_t hw_store_f32(const Extended& v) {
  Buffer80 in = write80(v);
  std::uint32_t out;
  asm volatile("fldt %1\n\tfstps %0" : "=m"(out) : "m"(in));
  return out;
}

std::uint64_t hw_store_f64(const Extended& v) {
  Buffer80 in = write80(v);
  std::uint64_t out;
  asm volatile("fldt %1\n\tfstpl %0" : "=m"(out) : "m"(in));
  return out;
}

// fistp rounds by the control word, hence toward zero here. A NaN, an infinity or a value out of
// range gives the integer indefinite, INT64_MIN.
std::int64_t hw_fistp64(const Extended& v) {
  Buffer80 in = write80(v);
  std::int64_t out;
  asm volatile("fldt %1\n\tfistpll %0" : "=m"(out) : "m"(in));
  return out;
}

// The 32-bit form checks against the 32-bit range and answers INT32_MIN outside it; it does not
// return the low half of the 64-bit result.
std::int32_t hw_fistp32(const Extended& v) {
  Buffer80 in = write80(v);
  std::int32_t out;
  asm volatile("fldt %1\n\tfistpl %0" : "=m"(out) : "m"(in));
  return out;
}

// -1 less, 0 equal, 1 greater, 2 unordered.
int hw_compare(const Extended& a, const Extended& b) {
  // In the assembly b is pushed first and a second, leaving a in st(0), so the flags describe a
  // against b. fucomip pops a and the following fstp pops b, which leaves the stack as it was.
  Buffer80 ba = write80(a);
  Buffer80 bb = write80(b);
  unsigned char below, equal, unordered;
  asm volatile(
      "fldt %4\n\tfldt %3\n\tfucomip %%st(1), %%st\n\tfstp %%st(0)\n\t"
      "setb %0\n\tsete %1\n\tsetp %2"
      : "=q"(below), "=q"(equal), "=q"(unordered)
      : "m"(ba), "m"(bb)
      : "cc");
  // This test must come first: an unordered result sets the zero, parity and carry flags together,
  // so equal and below are true as well.
  if (unordered) return 2;
  if (equal) return 0;
  return below ? -1 : 1;
}

using test_rng::SplitMix;

// Finite doubles of every kind: random bits, subnormals, powers of two,
// values near overflow, short significands (which make exact cancellations
// and ties of the guard bits), zeros and small integers.
std::uint64_t finite_f64(SplitMix& rng) {
  std::uint64_t r = rng.next();
  std::uint64_t sign = r & (1ull << 63);
  std::uint64_t fraction = rng.next() & 0x000FFFFFFFFFFFFFull;
  // The remainder runs from 0 to 2046 and so never gives 2047, the exponent of infinities and
  // NaNs. X87Value cannot hold those, and x87() relies on their absence.
  std::uint64_t biased = (r >> 8) % 2047;
  switch (r % 10) {
    case 0:
      biased = 0;  // subnormal (or zero)
      // A shift of 0 to 51 spreads the leading bit over all subnormal magnitudes.
      fraction >>= (r >> 20) % 52;
      break;
    case 1:
      fraction = 0;  // a power of two
      break;
    case 2:
      biased = 2046 - (r >> 20) % 8;  // near overflow
      break;
    case 3:
      fraction &= ~((1ull << ((r >> 24) % 52)) - 1);  // few significant bits
      // Exponents from -32 to 31, close enough together for the operands' bits to overlap in sums.
      biased = 1023 + (r >> 40) % 64 - 32;
      break;
    case 4:
      // Exponents from -4 to 3 with random fractions, so many differences lose several leading
      // bits and need renormalizing.
      biased = 1023 + (r >> 40) % 8 - 4;
      break;
    case 5:
      fraction |= 0x000FFFFFFFFFFF00ull;  // long runs of ones
      break;
    default:
      break;
  }
  return sign | (biased << 52) | fraction;
}

// The load is dereferenced unchecked, so bits must encode a finite double; finite_f64 gives no
// others.
X87Value x87(std::uint64_t bits) { return *X87Chop53::load_f64(bits); }

// Fixed seeds make a failing pair come back on the next run. The results need no exponent check
// before to_extended: a quotient of finite doubles stays below 2^2098 and a nonzero product is at
// least 2^-2148, well inside the register's range.
TEST(X87Chop53Hardware, ArithmeticMatchesTheUnitBitForBit) {
  ControlWord cw(kChop53Masked);
  SplitMix rng(0x5EED0001);
  for (Op op : {Op::Add, Op::Sub, Op::Mul, Op::Div}) {
    for (int i = 0; i < kPairs; ++i) {
      std::uint64_t a = finite_f64(rng);
      std::uint64_t b = finite_f64(rng);
      X87Value ours;
      switch (op) {
        case Op::Add:
          ours = X87Chop53::add(x87(a), x87(b));
          break;
        case Op::Sub:
          ours = X87Chop53::sub(x87(a), x87(b));
          break;
        case Op::Mul:
          ours = X87Chop53::mul(x87(a), x87(b));
          break;
        case Op::Div: {
          auto q = X87Chop53::div(x87(a), x87(b));
          if (!q) {
            // An empty quotient is accepted for a zero divisor only. The unit's masked answer
            // there is an infinity or a NaN, which has no X87Value to compare with.
            ASSERT_TRUE(x87(b).is_zero());
            continue;
          }
          ours = *q;
          break;
        }
      }
      ASSERT_EQ(to_extended(ours), hw_binary(op, a, b))
          << "op " << static_cast<int>(op) << " a " << std::hex << a << " b " << b;
    }
  }
}

// Results stored to doubles: subnormal results cut once, overflow refused
// where the unit gives the largest finite double, exact cancellations +0.
TEST(X87Chop53Hardware, StoredDoublesInAndOutMatch) {
  ControlWord cw(kChop53Masked);
  SplitMix rng(0x5EED0008);
  for (Op op : {Op::Add, Op::Sub, Op::Mul, Op::Div}) {
    for (int i = 0; i < kPairs / 4; ++i) {
      const std::uint64_t a = finite_f64(rng);
      const std::uint64_t b = finite_f64(rng);
      X87Value r;
      switch (op) {
        case Op::Add:
          r = X87Chop53::add(x87(a), x87(b));
          break;
        case Op::Sub:
          r = X87Chop53::sub(x87(a), x87(b));
          break;
        case Op::Mul:
          r = X87Chop53::mul(x87(a), x87(b));
          break;
        case Op::Div:
          // Division by zero yields an empty optional, so the pair is left out before the
          // dereference below.
          if (x87(b).is_zero()) continue;
          r = *X87Chop53::div(x87(a), x87(b));
          break;
      }
      const std::uint64_t hw = hw_binary_stored(op, a, b);
      if (auto stored = X87Chop53::store_f64(r)) {
        ASSERT_EQ(*stored, hw) << "op " << static_cast<int>(op) << " a " << std::hex << a << " b " << b;
      } else {
        // With the sign masked off, this checks that the unit overflowed to the largest finite
        // magnitude.
        ASSERT_EQ(hw & ~util::native_x87::kF64Sign, util::native_x87::kF64MaxFinite);
      }
    }
  }
}

// Feeds the emulation's own product back in as an operand. Two smallest subnormals give 2^-2148,
// far below a double's range, and p must still add and divide as the register does.
TEST(X87Chop53Hardware, OperandsBeyondTheDoubleRangeMatch) {
  ControlWord cw(kChop53Masked);
  SplitMix rng(0x5EED0002);
  for (int i = 0; i < kPairs / 2; ++i) {
    std::uint64_t a = finite_f64(rng);
    std::uint64_t b = finite_f64(rng);
    std::uint64_t c = finite_f64(rng);
    X87Value p = X87Chop53::mul(x87(a), x87(b));
    ASSERT_EQ(to_extended(X87Chop53::add(p, x87(c))), hw_product_then(Op::Add, a, b, c));
    if (!x87(c).is_zero()) {
      ASSERT_EQ(to_extended(*X87Chop53::div(p, x87(c))), hw_product_then(Op::Div, a, b, c));
    }
  }
}

TEST(X87Chop53Hardware, LoadsMatch) {
  ControlWord cw(kChop53Masked);
  SplitMix rng(0x5EED0003);
  for (int i = 0; i < kPairs; ++i) {
    std::uint32_t f = static_cast<std::uint32_t>(finite_f64(rng) >> 32);
    // An all-ones exponent would be an infinity or a NaN, for which load_f32 has no value to
    // dereference. Clearing bit 30 turns exponent field 255 into 127.
    if ((f & 0x7F800000u) == 0x7F800000u) f &= 0xBFFFFFFFu;
    if (i % 4 == 0) f &= 0x807FFFFFu >> (i % 23);  // subnormals
    ASSERT_EQ(to_extended(*X87Chop53::load_f32(f)), hw_load_f32(f)) << std::hex << f;
    std::uint64_t d = finite_f64(rng);
    ASSERT_EQ(to_extended(*X87Chop53::load_f64(d)), hw_load_f64(d)) << std::hex << d;
    auto n = static_cast<std::int32_t>(static_cast<std::uint32_t>(rng.next() >> (rng.next() % 32)));
    ASSERT_EQ(to_extended(X87Chop53::load_i32(n)), hw_load_i32(n)) << n;
  }
  // INT32_MIN is tried on its own because its magnitude, 2147483648, does not fit in an int32 and
  // random draws seldom hit it.
  ASSERT_EQ(to_extended(X87Chop53::load_i32(INT32_MIN)), hw_load_i32(INT32_MIN));
}

// A product or quotient of two finite doubles: values on both sides of every
// storage range.
X87Value wide_value(SplitMix& rng) {
  X87Value a = x87(finite_f64(rng));
  X87Value b = x87(finite_f64(rng));
  switch (rng.next() % 4) {
    case 0:
      return a;
    case 1:
      return X87Chop53::mul(a, b);
    case 2:
      return b.is_zero() ? a : *X87Chop53::div(a, b);
    default: {
      // Near the integer-conversion limits.
      std::int32_t e = static_cast<std::int32_t>(rng.next() % 72) - 4;
      // Exponents run from -4 to 67, across the limits at 31 and 63. Braces evaluate their
      // elements left to right, so the draws keep a fixed order.
      return X87Value{(rng.next() >> 11) | (1ull << 52), e, (rng.next() & 1) != 0};
    }
  }
}

TEST(X87Chop53Hardware, StoresAndConversionsMatch) {
  ControlWord cw(kChop53Masked);
  SplitMix rng(0x5EED0004);
  for (int i = 0; i < kPairs; ++i) {
    X87Value v = wide_value(rng);
    // Values the 80-bit format cannot hold as normal numbers are skipped. Zero is let through
    // because to_extended ignores its exponent.
    if (v.significand != 0 && (v.exponent > 16383 || v.exponent < -16382)) continue;
    Extended e = to_extended(v);
    std::uint32_t f32 = X87Chop53::store_f32_masked_chop(v);
    ASSERT_EQ(f32, hw_store_f32(e)) << std::hex << v.significand << " " << std::dec << v.exponent;
    // store_f32 gives no value on overflow where the masked store gives the largest finite single,
    // so the two are compared only when a value exists.
    auto exact32 = X87Chop53::store_f32(v);
    if (exact32) {
      ASSERT_EQ(*exact32, f32);
    }
    auto f64 = X87Chop53::store_f64(v);
    std::uint64_t hw64 = hw_store_f64(e);
    if (f64) {
      ASSERT_EQ(*f64, hw64) << std::hex << v.significand << " " << std::dec << v.exponent;
    } else {
      // The unit's masked overflow under truncation: the largest finite double.
      ASSERT_EQ(hw64 & ~util::native_x87::kF64Sign, util::native_x87::kF64MaxFinite);
    }
    std::int64_t hw_i64 = hw_fistp64(e);
    auto i64 = X87Chop53::ftol_i64(v);
    if (i64) {
      ASSERT_EQ(*i64, hw_i64) << std::hex << v.significand << " " << std::dec << v.exponent;
    } else {
      // A refused conversion must be one the unit answers with its integer indefinite.
      ASSERT_EQ(hw_i64, INT64_MIN);
    }
    // The low half of the 64-bit conversion: 4294967296.5 truncates to 2^32, whose low word is 0,
    // and out of range the low word of INT64_MIN is also 0. The next check uses the 32-bit fistp,
    // which gives INT32_MIN for the same inputs.
    ASSERT_EQ(X87Chop53::ftol_i32_low_masked(v), static_cast<std::int32_t>(static_cast<std::uint32_t>(hw_i64)));
    ASSERT_EQ(MaskedX87Chop53::fistp_i32_masked(MaskedX87Value::from(v)), hw_fistp32(e));
  }
}

TEST(X87Chop53Hardware, CompareMatches) {
  ControlWord cw(kChop53Masked);
  SplitMix rng(0x5EED0005);
  for (int i = 0; i < kPairs; ++i) {
    X87Value a = wide_value(rng);
    // Every third pair starts equal and every seventh b is negated, so random draws are not left
    // to produce equality or opposite values by chance.
    X87Value b = (i % 3 == 0) ? a : wide_value(rng);
    if (i % 7 == 0) b = X87Chop53::neg(b);
    if (a.exponent > 16383 || a.exponent < -16382 || b.exponent > 16383 || b.exponent < -16382) continue;
    std::strong_ordering ours = X87Chop53::compare(a, b);
    // These values hold no NaN, so the unit's unordered answer, 2, would fail the comparison.
    int expected = ours < 0 ? -1 : ours > 0 ? 1 : 0;
    ASSERT_EQ(expected, hw_compare(to_extended(a), to_extended(b)));
  }
}

// Doubles including infinities, quiet and signalling NaNs of both signs.
std::uint64_t any_f64(SplitMix& rng) {
  std::uint64_t r = rng.next();
  std::uint64_t sign = r & (1ull << 63);
  switch (r % 6) {
    case 0:
      return sign | 0x7FF0000000000000ull;
    case 1: {
      std::uint64_t payload = rng.next() & 0x000FFFFFFFFFFFFFull;
      // Keeps eight payload bits, which leaves few enough patterns for two NaNs to meet with the
      // same payload. Bit 51 decides between quiet and signalling.
      if (r & 2) payload &= 0x000F00000000000Full;  // equal payloads now and then
      // An empty payload would encode an infinity.
      if (payload == 0) payload = 1;
      return sign | 0x7FF0000000000000ull | payload;
    }
    default:
      return finite_f64(rng);
  }
}

// Both operands loaded into registers first, so a signalling NaN is quieted
// by its load as the emulation's loads do (a memory operand would be combined
// under the signalling-NaN rules instead).
Extended hw_masked_binary(Op op, std::uint64_t a, std::uint64_t b) {
  Buffer80 out;
  switch (op) {
    case Op::Add:
      asm volatile("fldl %1\n\tfldl %2\n\tfaddp\n\tfstpt %0" : "=m"(out) : "m"(a), "m"(b));
      break;
    case Op::Sub:  // st(1) - st(0) in the assembler's operand order
      asm volatile("fldl %1\n\tfldl %2\n\tfsubrp\n\tfstpt %0" : "=m"(out) : "m"(a), "m"(b));
      break;
    case Op::Mul:
      asm volatile("fldl %1\n\tfldl %2\n\tfmulp\n\tfstpt %0" : "=m"(out) : "m"(a), "m"(b));
      break;
    // As with subtraction, the reversed mnemonic computes st(1) / st(0), which is a / b because a
    // was pushed first.
    case Op::Div:
      asm volatile("fldl %1\n\tfldl %2\n\tfdivrp\n\tfstpt %0" : "=m"(out) : "m"(a), "m"(b));
      break;
  }
  return read80(out);
}

// Unlike the finite test, no pair is left out: division by zero and invalid operations have masked
// results, and these are compared down to the NaN's sign and payload.
TEST(MaskedX87Chop53Hardware, ArithmeticMatchesTheUnitBitForBit) {
  ControlWord cw(kChop53Masked);
  SplitMix rng(0x5EED0006);
  for (Op op : {Op::Add, Op::Sub, Op::Mul, Op::Div}) {
    for (int i = 0; i < kPairs; ++i) {
      std::uint64_t a = any_f64(rng);
      std::uint64_t b = any_f64(rng);
      MaskedX87Value ma = MaskedX87Chop53::load_f64(a);
      MaskedX87Value mb = MaskedX87Chop53::load_f64(b);
      MaskedX87Value ours;
      switch (op) {
        case Op::Add:
          ours = MaskedX87Chop53::add(ma, mb);
          break;
        case Op::Sub:
          ours = MaskedX87Chop53::sub(ma, mb);
          break;
        case Op::Mul:
          ours = MaskedX87Chop53::mul(ma, mb);
          break;
        case Op::Div:
          ours = MaskedX87Chop53::div(ma, mb);
          break;
      }
      ASSERT_EQ(to_extended(ours), hw_masked_binary(op, a, b))
          << "op " << static_cast<int>(op) << " a " << std::hex << a << " b " << b;
    }
  }
}

TEST(MaskedX87Chop53Hardware, StoresConversionsAndCompareMatch) {
  ControlWord cw(kChop53Masked);
  SplitMix rng(0x5EED0007);
  for (int i = 0; i < kPairs; ++i) {
    MaskedX87Value a = MaskedX87Chop53::load_f64(any_f64(rng));
    // Half the values are products, which take the stores past the range of a double and bring in
    // NaNs and infinities made by the arithmetic.
    if (i % 2 == 0) a = MaskedX87Chop53::mul(a, MaskedX87Chop53::load_f64(any_f64(rng)));
    MaskedX87Value b = MaskedX87Chop53::load_f64(any_f64(rng));
    Extended e = to_extended(a);
    ASSERT_EQ(MaskedX87Chop53::store_f32_masked_chop(a), hw_store_f32(e));
    ASSERT_EQ(MaskedX87Chop53::store_f64_masked_chop(a), hw_store_f64(e));
    ASSERT_EQ(MaskedX87Chop53::fistp_i32_masked(a), hw_fistp32(e));
    ASSERT_EQ(MaskedX87Chop53::ftol_i32_low_masked(a),
              static_cast<std::int32_t>(static_cast<std::uint32_t>(hw_fistp64(e))));
    // The unordered case leaves this at 2, the code hw_compare uses for it.
    int expected = 2;
    switch (MaskedX87Chop53::compare(a, b)) {
      case MaskedX87Ordering::Less:
        expected = -1;
        break;
      case MaskedX87Ordering::Equal:
        expected = 0;
        break;
      case MaskedX87Ordering::Greater:
        expected = 1;
        break;
      case MaskedX87Ordering::Unordered:
        break;
    }
    ASSERT_EQ(expected, hw_compare(e, to_extended(b)));
  }
  // Singles with NaN payloads load as the unit loads them.
  for (int i = 0; i < kPairs / 10; ++i) {
    std::uint32_t f = static_cast<std::uint32_t>(any_f64(rng) >> 32);
    // Setting all exponent bits makes every odd round an infinity or a NaN, signalling ones
    // included.
    if (i % 2) f |= 0x7F800000u;
    ASSERT_EQ(to_extended(MaskedX87Chop53::load_f32(f)), hw_load_f32(f)) << std::hex << f;
  }
}

}  // namespace

#endif  // defined(__x86_64__)
