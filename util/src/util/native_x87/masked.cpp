/*
 * Carries the chopped 53-bit arithmetic of X87Chop53 over to infinities and NaNs, so that each
 * operation returns a plain value and no error. Raw float bits are loaded into a MaskedX87Value
 * tagged with its class, pass through the arithmetic, and leave as float bits, an integer or an
 * ordering. The arithmetic settles NaNs first, then sorts by class, and passes only finite pairs
 * on to X87Chop53. No state is kept between calls. The last two functions chain load, arithmetic
 * and store for one element.
 */
#include "util/native_x87/masked.h"

namespace util::native_x87 {

namespace {

// The NaN that two NaN operands give: the larger significand, then the
// positive one, then the first operand.
MaskedX87Value choose_nan(const MaskedX87Value& a, const MaskedX87Value& b) {
  // Both operands must be NaNs. If significand and sign both match, the two values are identical,
  // so the result does not depend on operand order.
  if (a.nan_significand() != b.nan_significand()) return a.nan_significand() > b.nan_significand() ? a : b;
  if (a.negative() != b.negative()) return a.negative() ? b : a;
  return a;
}

// The sign of any class (a Finite's is its value's).
bool sign_of(const MaskedX87Value& a) { return a.negative(); }

// The class test has to come first: an infinity also holds a zero significand and would otherwise
// pass for a zero.
bool is_finite_zero(const MaskedX87Value& a) { return a.is_finite() && a.finite().is_zero(); }

MaskedX87Value add_ordered(const MaskedX87Value& a, const MaskedX87Value& b) {
  // Once these three tests are past, an operand that is not finite must be an infinity.
  if (a.is_nan() && b.is_nan()) return choose_nan(a, b);
  if (b.is_nan()) return b;
  if (a.is_nan()) return a;
  if (a.is_finite()) return b.is_finite() ? MaskedX87Value::from(X87Chop53::add(a.finite(), b.finite())) : b;
  // a is an infinity.
  if (b.is_finite()) return a;
  // Infinities of opposite sign have no sum. Since sub negates its subtrahend, infinity minus an
  // equal infinity ends here too.
  return a.negative() == b.negative() ? a : MaskedX87Value::indefinite();
}

}  // namespace

MaskedX87Value MaskedX87Chop53::load_f32(std::uint32_t bits) {
  if ((bits & kF32ExponentMask) == kF32ExponentMask) {
    bool negative = (bits & kF32Sign) != 0;
    // The shift by 40 puts fraction bit 22 on bit 62, the quiet bit. For 0x7F800001 the fraction
    // is 1 and the significand becomes 2^62 + 2^40.
    std::uint32_t fraction = bits & kF32FractionMask;
    if (fraction == 0) return MaskedX87Value::infinity(negative);
    // A signalling NaN loads as quiet, its payload kept.
    return MaskedX87Value::nan(negative, (static_cast<std::uint64_t>(fraction) << 40) | kX87QuietBit);
  }
  return MaskedX87Value::from(*X87Chop53::load_f32(bits));
}

MaskedX87Value MaskedX87Chop53::load_f64(std::uint64_t bits) {
  if ((bits & kF64ExponentMask) == kF64ExponentMask) {
    bool negative = (bits & kF64Sign) != 0;
    std::uint64_t fraction = bits & kF64FractionMask;
    if (fraction == 0) return MaskedX87Value::infinity(negative);
    return MaskedX87Value::nan(negative, (fraction << 11) | kX87QuietBit);
  }
  return MaskedX87Value::from(*X87Chop53::load_f64(bits));
}

MaskedX87Value MaskedX87Chop53::add(const MaskedX87Value& a, const MaskedX87Value& b) { return add_ordered(a, b); }

MaskedX87Value MaskedX87Chop53::sub(const MaskedX87Value& a, const MaskedX87Value& b) {
  // A NaN subtrahend is never negated.
  return add_ordered(a, b.is_nan() ? b : b.negated());
}

MaskedX87Value MaskedX87Chop53::mul(const MaskedX87Value& a, const MaskedX87Value& b) {
  if (a.is_nan() && b.is_nan()) return choose_nan(a, b);
  if (b.is_nan()) return b;
  if (a.is_nan()) return a;
  bool s = sign_of(a) != sign_of(b);
  if (a.is_finite() && b.is_finite()) return MaskedX87Value::from(X87Chop53::mul(a.finite(), b.finite()));
  // At least one infinity: times a zero is invalid.
  if (is_finite_zero(a) || is_finite_zero(b)) return MaskedX87Value::indefinite();
  return MaskedX87Value::infinity(s);
}

MaskedX87Value MaskedX87Chop53::div(const MaskedX87Value& a, const MaskedX87Value& b) {
  if (a.is_nan() && b.is_nan()) return choose_nan(a, b);
  if (b.is_nan()) return b;
  if (a.is_nan()) return a;
  bool s = sign_of(a) != sign_of(b);
  if (a.is_finite()) {
    bool a_zero = a.finite().is_zero();
    if (b.is_infinity()) return MaskedX87Value::from(X87Value::zero(s));
    // Zero divisors must be dealt with here, because the result of the finite division below is
    // dereferenced without a check.
    if (b.finite().is_zero()) return a_zero ? MaskedX87Value::indefinite() : MaskedX87Value::infinity(s);
    return MaskedX87Value::from(*X87Chop53::div(a.finite(), b.finite()));
  }
  // a is an infinity.
  if (b.is_infinity()) return MaskedX87Value::indefinite();
  return MaskedX87Value::infinity(s);
}

MaskedX87Ordering MaskedX87Chop53::compare(const MaskedX87Value& a, const MaskedX87Value& b) {
  if (a.is_nan() || b.is_nan()) return MaskedX87Ordering::Unordered;
  if (a.is_infinity() && b.is_infinity()) {
    if (a.negative() == b.negative()) return MaskedX87Ordering::Equal;
    return a.negative() ? MaskedX87Ordering::Less : MaskedX87Ordering::Greater;
  }
  // Infinities are ordered by sign alone. Their stored significand and exponent are zero, so the
  // finite comparison would misplace them.
  if (b.is_infinity()) return b.negative() ? MaskedX87Ordering::Greater : MaskedX87Ordering::Less;
  if (a.is_infinity()) return a.negative() ? MaskedX87Ordering::Less : MaskedX87Ordering::Greater;
  std::strong_ordering order = X87Chop53::compare(a.finite(), b.finite());
  if (order < 0) return MaskedX87Ordering::Less;
  if (order > 0) return MaskedX87Ordering::Greater;
  return MaskedX87Ordering::Equal;
}

std::uint32_t MaskedX87Chop53::store_f32_masked_chop(const MaskedX87Value& a) {
  std::uint32_t sign = a.negative() ? kF32Sign : 0u;
  switch (a.kind()) {
    case MaskedX87Value::Class::Infinity:
      return sign | kF32ExponentMask;
    case MaskedX87Value::Class::Nan:
      // Undoes the shift of load_f32; a longer payload loses its low bits. The quiet bit set at
      // loading keeps the fraction nonzero, so a NaN cannot turn into an infinity: 0x7F800001
      // comes back as 0x7FC00001.
      return sign | kF32ExponentMask | static_cast<std::uint32_t>((a.nan_significand() >> 40) & kF32FractionMask);
    case MaskedX87Value::Class::Finite:
      break;
  }
  return X87Chop53::store_f32_masked_chop(a.finite());
}

std::uint64_t MaskedX87Chop53::store_f64_masked_chop(const MaskedX87Value& a) {
  std::uint64_t sign = a.negative() ? kF64Sign : 0u;
  switch (a.kind()) {
    case MaskedX87Value::Class::Infinity:
      return sign | kF64ExponentMask;
    case MaskedX87Value::Class::Nan:
      return sign | kF64ExponentMask | ((a.nan_significand() >> 11) & kF64FractionMask);
    case MaskedX87Value::Class::Finite:
      break;
  }
  auto stored = X87Chop53::store_f64(a.finite());
  // A finite value too large for a double is chopped to the largest finite one of its sign;
  // infinity comes out only for an infinite operand.
  return stored ? *stored : sign | kF64MaxFinite;
}

std::int32_t MaskedX87Chop53::fistp_i32_masked(const MaskedX87Value& a) {
  constexpr std::int32_t kIndefinite = static_cast<std::int32_t>(0x80000000u);
  if (!a.is_finite()) return kIndefinite;
  const X87Value& v = a.finite();
  // A negative exponent means a magnitude below 1, which chops to 0.
  if (v.is_zero() || v.exponent < 0) return 0;
  // Up to exponent 63 the magnitude is below 2^64 and fits the unsigned integer taken below.
  if (v.exponent > 63) return kIndefinite;
  std::uint64_t i = detail::integer_part(v);
  if (!v.negative) return i < (1ull << 31) ? static_cast<std::int32_t>(i) : kIndefinite;
  // The negative side reaches one further, to 2^31. Negation wraps in 64 bits and the low half is
  // kept: 3 gives 0xFFFFFFFD, which is -3. A result of -2^31 has the same bits as kIndefinite, so
  // a caller cannot tell them apart.
  return i <= (1ull << 31) ? static_cast<std::int32_t>(static_cast<std::uint32_t>(0 - i)) : kIndefinite;
}

std::int32_t MaskedX87Chop53::ftol_i32_low_masked(const MaskedX87Value& a) {
  // The 64-bit integer indefinite is 0x8000000000000000, whose low half is 0.
  return a.is_finite() ? X87Chop53::ftol_i32_low_masked(a.finite()) : 0;
}

NativeF32Bits scale_f32_masked(NativeF32Bits element, const MaskedX87Value& k) {
  MaskedX87Value product = MaskedX87Chop53::mul(MaskedX87Chop53::load_f32(element.bits()), k);
  return NativeF32Bits::from_bits(MaskedX87Chop53::store_f32_masked_chop(product));
}

NativeF32Bits offset_f32_masked(const MaskedX87Value& d, NativeF32Bits base, const MaskedX87Value& t) {
  // The product is cut to single width before the addition. Adding it at 53 bits could change the
  // last bit of the sum, and a finite product too large for a single enters the sum as the largest
  // finite single.
  std::uint32_t product = MaskedX87Chop53::store_f32_masked_chop(MaskedX87Chop53::mul(d, t));
  MaskedX87Value sum = MaskedX87Chop53::add(MaskedX87Chop53::load_f32(product), MaskedX87Chop53::load_f32(base.bits()));
  return NativeF32Bits::from_bits(MaskedX87Chop53::store_f32_masked_chop(sum));
}

}  // namespace util::native_x87
