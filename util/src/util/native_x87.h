#pragma once

// The retail engine's x87 arithmetic: precision control at 53 bits, rounding
// control at truncation (chop). Every intermediate result is the exact result
// cut toward zero to 53 significant bits; the register's exponent is
// unbounded, so range limits apply only when a value is stored to a single or
// a double or converted to an integer. Everything here is integer arithmetic
// on stored bits; no native floating point takes part in a result.
//
// Stored floating-point values are carried as their exact bits. Simulation
// state holds floats only in these forms; computation goes through
// X87Chop53 and stores the results back.

#include <array>
#include <bit>
#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <type_traits>
#include "util/wrapping.h"

namespace util::native_x87 {

inline constexpr std::uint32_t kF32Sign = 0x80000000u;
inline constexpr std::uint32_t kF32ExponentMask = 0x7F800000u;
inline constexpr std::uint32_t kF32FractionMask = 0x007FFFFFu;
inline constexpr std::uint32_t kF32MaxFinite = 0x7F7FFFFFu;
inline constexpr std::uint64_t kF64Sign = 0x8000000000000000ull;
inline constexpr std::uint64_t kF64ExponentMask = 0x7FF0000000000000ull;
inline constexpr std::uint64_t kF64FractionMask = 0x000FFFFFFFFFFFFFull;
inline constexpr std::uint64_t kF64MaxFinite = 0x7FEFFFFFFFFFFFFFull;

// IEEE 754 binary32 bits of a stored single, any pattern (NaNs included).
class NativeF32Bits {
 public:
  constexpr NativeF32Bits() = default;
  static constexpr NativeF32Bits from_bits(std::uint32_t bits) { return NativeF32Bits(bits); }
  constexpr std::uint32_t bits() const { return bits_; }
  // True for +0 and -0 only.
  constexpr bool is_zero() const { return (bits_ & ~kF32Sign) == 0; }
  friend constexpr bool operator==(NativeF32Bits, NativeF32Bits) = default;

 private:
  explicit constexpr NativeF32Bits(std::uint32_t bits) : bits_(bits) {}
  std::uint32_t bits_ = 0;
};

// IEEE 754 binary64 bits of a stored double, any pattern.
class NativeF64Bits {
 public:
  constexpr NativeF64Bits() = default;
  static constexpr NativeF64Bits from_bits(std::uint64_t bits) { return NativeF64Bits(bits); }
  constexpr std::uint64_t bits() const { return bits_; }
  friend constexpr bool operator==(NativeF64Bits, NativeF64Bits) = default;

 private:
  explicit constexpr NativeF64Bits(std::uint64_t bits) : bits_(bits) {}
  std::uint64_t bits_ = 0;
};

// One value of the emulated register: (-1)^negative x significand x
// 2^(exponent - 52). A non-zero significand always has bit 52 set; zero has
// significand 0 and exponent 0 and keeps its sign.
//
// The three bytes after the sign are named members, always zero, so the value
// has no padding: a struct with padding after its last member is assigned as a
// 13-byte copy, which GCC forms from two overlapping loads of a temporary it
// has just written field by field, and each such load waits for those writes.
// Without padding an assignment is one store per member.
struct X87Value {
  std::uint64_t significand = 0;
  std::int32_t exponent = 0;
  bool negative = false;
  std::uint8_t tail_byte = 0;
  std::uint16_t tail_word = 0;

  static constexpr X87Value zero(bool negative = false) { return X87Value{0, 0, negative}; }
  constexpr bool is_zero() const { return significand == 0; }
  friend constexpr bool operator==(const X87Value&, const X87Value&) = default;
};
static_assert(sizeof(X87Value) == 16 && std::has_unique_object_representations_v<X87Value>);

inline constexpr std::uint64_t kX87Hidden = 1ull << 52;

// The storage format an error names.
enum class X87Format : std::uint8_t { F32, F64 };
constexpr std::string_view format_name(X87Format format) { return format == X87Format::F32 ? "f32" : "f64"; }

// Why an x87 operation has no result.
class NativeX87Error {
 public:
  enum class Kind : std::uint8_t { NonFiniteInput, StoreOverflow, DivisionByZero, IntegerConversion };

  static constexpr NativeX87Error non_finite_input(X87Format format) { return {Kind::NonFiniteInput, format}; }
  static constexpr NativeX87Error store_overflow(X87Format format) { return {Kind::StoreOverflow, format}; }
  static constexpr NativeX87Error division_by_zero() { return {Kind::DivisionByZero, X87Format::F64}; }
  static constexpr NativeX87Error integer_conversion() { return {Kind::IntegerConversion, X87Format::F64}; }

  constexpr Kind kind() const { return kind_; }
  // "f32" or "f64" for NonFiniteInput and StoreOverflow; empty otherwise.
  constexpr std::string_view format() const {
    return kind_ == Kind::NonFiniteInput || kind_ == Kind::StoreOverflow ? format_name(format_) : std::string_view{};
  }
  std::string message() const;

  friend constexpr bool operator==(const NativeX87Error& a, const NativeX87Error& b) {
    return a.kind_ == b.kind_ && a.format() == b.format();
  }

 private:
  constexpr NativeX87Error(Kind kind, X87Format format) : kind_(kind), format_(format) {}
  Kind kind_;
  X87Format format_;
};

template <class T>
using X87Result = std::expected<T, NativeX87Error>;

namespace detail {

// All-ones when the condition holds, else zero.
constexpr std::uint64_t mask_if(bool condition) { return 0 - static_cast<std::uint64_t>(condition); }

#if defined(__x86_64__) && !defined(__LZCNT__)
// Whether the processor counts leading zeros in one instruction (lzcnt);
// without it a count is a bit scan, which some processors take several
// cycles for. False until set while the program starts; either way the
// count is the same.
extern const bool has_lzcnt;
#endif

// std::countl_zero, with lzcnt where the processor has it.
[[gnu::always_inline]] constexpr int count_leading_zeros(std::uint64_t u) {
#if defined(__x86_64__) && !defined(__LZCNT__)
  if (!std::is_constant_evaluated() && has_lzcnt) {
    std::uint64_t count;
    asm("lzcntq %1, %0" : "=r"(count) : "rm"(u) : "cc");
    return static_cast<int>(count);
  }
#endif
  return std::countl_zero(u);
}

// A non-zero magnitude below 2^64 as a normalized value.
constexpr X87Value normalize_u64(std::uint64_t u, bool negative) {
  int p = 63 - count_leading_zeros(u);
  std::uint64_t significand = p <= 52 ? u << (52 - p) : u >> (p - 52);
  return X87Value{significand, p, negative};
}

// The integer part of |a| for 0 <= exponent <= 63.
constexpr std::uint64_t integer_part(const X87Value& a) {
  return a.exponent >= 52 ? a.significand << (a.exponent - 52) : a.significand >> (52 - a.exponent);
}

}  // namespace detail

// The 53-bit chopped x87 operations. All are pure; none allocates.
struct X87Chop53 {
  // A normal number first, with one range check; zeros, subnormals and
  // non-finite values out of line.
  [[gnu::always_inline]] static constexpr X87Result<X87Value> load_f32(std::uint32_t bits) {
    const std::uint32_t biased = (bits & kF32ExponentMask) >> 23;
    if (biased - 1u < 254u) [[likely]] {
      return X87Value{static_cast<std::uint64_t>((bits & kF32FractionMask) | (1u << 23)) << 29,
                      static_cast<std::int32_t>(biased) - 127, (bits & kF32Sign) != 0};
    }
    return load_f32_unusual(bits);
  }

  [[gnu::always_inline]] static constexpr X87Result<X87Value> load_f64(std::uint64_t bits) {
    const std::uint64_t biased = (bits & kF64ExponentMask) >> 52;
    if (biased - 1u < 2046u) [[likely]] {
      return X87Value{(bits & kF64FractionMask) | kX87Hidden, static_cast<std::int32_t>(biased) - 1023,
                      (bits & kF64Sign) != 0};
    }
    return load_f64_unusual(bits);
  }

  // Exact; 0 loads as +0.
  static constexpr X87Value load_i32(std::int32_t x) {
    if (x == 0) return X87Value::zero();
    std::uint32_t u = x < 0 ? 0u - static_cast<std::uint32_t>(x) : static_cast<std::uint32_t>(x);
    return detail::normalize_u64(u, x < 0);
  }

  static constexpr X87Value neg(const X87Value& a) { return X87Value{a.significand, a.exponent, !a.negative}; }

  // No branch on which operand is larger nor on the signs: both change from
  // call to call (selects instead).
  [[gnu::always_inline]] static constexpr X87Value add(const X87Value& a, const X87Value& b) {
    if ((a.significand == 0) | (b.significand == 0)) [[unlikely]] {
      if (a.significand == 0) return b.significand == 0 ? X87Value::zero(a.negative && b.negative) : b;
      return a;
    }
    // The operand of the larger magnitude first (l), so a difference is
    // never negative and takes that operand's sign.
    const auto key_a = (static_cast<__int128>(a.exponent) << 64) | a.significand;
    const auto key_b = (static_cast<__int128>(b.exponent) << 64) | b.significand;
    const bool swap = key_a < key_b;
    const std::uint64_t ls = swap ? b.significand : a.significand;
    const std::uint64_t ss = swap ? a.significand : b.significand;
    const std::int32_t exponent = swap ? b.exponent : a.exponent;
    const bool negative = swap ? b.negative : a.negative;
    const std::int64_t gap = static_cast<std::int64_t>(a.exponent) - b.exponent;
    const std::uint64_t magnitude = static_cast<std::uint64_t>(swap ? -gap : gap);
    const unsigned d = magnitude < 63 ? static_cast<unsigned>(magnitude) : 63u;
    // Three guard bits below the larger operand. The smaller one is aligned
    // to them rounded down when the signs agree and up when they differ (an
    // arithmetic shift of its negation); the sum is then the exact one cut
    // toward zero at the guard bits, and the cut result the same as with a
    // sticky bit. Any gap of 63 or more leaves 0 or -1.
    const std::uint64_t differ = detail::mask_if(a.negative != b.negative);
    const std::uint64_t t =
        (ls << 3) + static_cast<std::uint64_t>(static_cast<std::int64_t>(((ss << 3) ^ differ) - differ) >> d);
    if (t == 0) [[unlikely]]
      return X87Value::zero();
    // t < 2^57; its top bit goes to bit 52, the bits below it are cut.
    const int leading = detail::count_leading_zeros(t);
    return X87Value{
        (t << leading) >> 11,
        static_cast<std::int32_t>(static_cast<std::uint32_t>(exponent) + 8u - static_cast<unsigned>(leading)),
        negative};
  }

  static constexpr X87Value sub(const X87Value& a, const X87Value& b) { return add(a, neg(b)); }

  // No branch on the product's top bit: it changes from call to call.
  static constexpr X87Value mul(const X87Value& a, const X87Value& b) {
    bool negative = a.negative != b.negative;
    if (a.significand == 0 || b.significand == 0) return X87Value::zero(negative);
    unsigned __int128 p = static_cast<unsigned __int128>(a.significand) * b.significand;
    // p lies in [2^104, 2^106): one more place when bit 105 is set.
    const auto wide = static_cast<std::uint64_t>(p >> 52);
    const auto top = static_cast<unsigned>(wide >> 53);
    return X87Value{wide >> top,
                    util::wrapping::add(util::wrapping::add(a.exponent, b.exponent), static_cast<std::int32_t>(top)),
                    negative};
  }

  static constexpr X87Result<X87Value> div(const X87Value& a, const X87Value& b) {
    if (b.significand == 0) return std::unexpected(NativeX87Error::division_by_zero());
    bool negative = a.negative != b.negative;
    if (a.significand == 0) return X87Value::zero(negative);
    const unsigned below = a.significand < b.significand ? 1u : 0u;
    const std::int32_t exponent =
        util::wrapping::sub(util::wrapping::sub(a.exponent, b.exponent), static_cast<std::int32_t>(below));
    return X87Value{quotient(a.significand, 52 + static_cast<int>(below), b.significand), exponent, negative};
  }

  // Numeric order; +0 equals -0.
  static constexpr std::strong_ordering compare(const X87Value& a, const X87Value& b) {
    bool a_zero = a.significand == 0;
    bool b_zero = b.significand == 0;
    if (a_zero && b_zero) return std::strong_ordering::equal;
    if (a_zero) return b.negative ? std::strong_ordering::greater : std::strong_ordering::less;
    if (b_zero) return a.negative ? std::strong_ordering::less : std::strong_ordering::greater;
    if (a.negative != b.negative) return a.negative ? std::strong_ordering::less : std::strong_ordering::greater;
    std::strong_ordering magnitude =
        a.exponent != b.exponent ? a.exponent <=> b.exponent : a.significand <=> b.significand;
    return a.negative ? 0 <=> magnitude : magnitude;
  }

  // Truncating stores; no store rounds up and none produces an infinity.
  static constexpr X87Result<std::uint32_t> store_f32(const X87Value& a) {
    if (a.significand != 0 && a.exponent > 127) return std::unexpected(NativeX87Error::store_overflow(X87Format::F32));
    return store_f32_in_range(a);
  }

  // As store_f32, but an overflow gives the largest finite single with the
  // value's sign: the x87's answer to a masked overflow under truncation.
  static constexpr std::uint32_t store_f32_masked_chop(const X87Value& a) {
    if (a.significand != 0 && a.exponent > 127) return (a.negative ? kF32Sign : 0u) | kF32MaxFinite;
    return store_f32_in_range(a);
  }

  static constexpr X87Result<std::uint64_t> store_f64(const X87Value& a) {
    // A normal double first, with one range check.
    if (a.significand != 0 && static_cast<std::uint32_t>(a.exponent) + 1022u <= 2045u) [[likely]] {
      return (static_cast<std::uint64_t>(a.negative) << 63) |
             (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a.exponent) + 1023u) << 52) |
             (a.significand & kF64FractionMask);
    }
    if (a.significand != 0 && a.exponent > 1023) return std::unexpected(NativeX87Error::store_overflow(X87Format::F64));
    return store_f64_in_range(a);
  }

  // u cut to single precision.
  static constexpr std::uint32_t store_positive_u32_as_f32_bits(std::uint32_t u) {
    if (u == 0) return 0;
    int p = 31 - std::countl_zero(u);
    std::uint32_t fraction = ((u << (31 - p)) >> 8) & kF32FractionMask;
    return (static_cast<std::uint32_t>(p + 127) << 23) | fraction;
  }

  // Truncation toward zero to a signed 64-bit integer.
  static constexpr X87Result<std::int64_t> ftol_i64(const X87Value& a) {
    if (a.significand == 0 || a.exponent < 0) return 0;
    if (a.exponent > 63) return std::unexpected(NativeX87Error::integer_conversion());
    std::uint64_t i = detail::integer_part(a);
    if (!a.negative) {
      if (i >= (1ull << 63)) return std::unexpected(NativeX87Error::integer_conversion());
      return static_cast<std::int64_t>(i);
    }
    if (i > (1ull << 63)) return std::unexpected(NativeX87Error::integer_conversion());
    return static_cast<std::int64_t>(0 - i);
  }

  // The retail float-to-integer routine: a 64-bit truncation of which only
  // the low 32 bits survive, so values beyond the i32 range wrap; outside the
  // 64-bit range the integer indefinite's low word, 0.
  static constexpr std::int32_t ftol_i32_low_masked(const X87Value& a) {
    if (a.significand == 0 || a.exponent < 0 || a.exponent > 63) return 0;
    std::uint64_t i = detail::integer_part(a);
    if (i >= (1ull << 63)) return 0;
    std::uint64_t v = a.negative ? 0 - i : i;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  }

  // ftol_i32_low_masked of a double value; 0 for NaN and infinities.
  static constexpr std::int32_t ftol_f64_low_masked(double value) {
    auto loaded = load_f64(std::bit_cast<std::uint64_t>(value));
    return loaded ? ftol_i32_low_masked(*loaded) : 0;
  }

 private:
  // Zeros, subnormals, infinities and NaNs.
  [[gnu::noinline]] static constexpr X87Result<X87Value> load_f32_unusual(std::uint32_t bits) {
    bool negative = (bits & kF32Sign) != 0;
    std::uint32_t biased = (bits & kF32ExponentMask) >> 23;
    std::uint32_t fraction = bits & kF32FractionMask;
    if (biased == 255) return std::unexpected(NativeX87Error::non_finite_input(X87Format::F32));
    if (fraction == 0) return X87Value::zero(negative);
    int p = 31 - std::countl_zero(fraction);
    return X87Value{static_cast<std::uint64_t>(fraction) << (52 - p), p - 149, negative};
  }

  [[gnu::noinline]] static constexpr X87Result<X87Value> load_f64_unusual(std::uint64_t bits) {
    bool negative = (bits & kF64Sign) != 0;
    std::uint64_t biased = (bits & kF64ExponentMask) >> 52;
    std::uint64_t fraction = bits & kF64FractionMask;
    if (biased == 2047) return std::unexpected(NativeX87Error::non_finite_input(X87Format::F64));
    if (fraction == 0) return X87Value::zero(negative);
    int p = 63 - std::countl_zero(fraction);
    return X87Value{fraction << (52 - p), p - 1074, negative};
  }

  static constexpr std::uint32_t store_f32_in_range(const X87Value& a) {
    const std::uint32_t sign = a.negative ? kF32Sign : 0u;
    // A normal single first, with one range check.
    if (a.significand != 0 && static_cast<std::uint32_t>(a.exponent) + 126u <= 253u) [[likely]] {
      return sign | ((static_cast<std::uint32_t>(a.exponent) + 127u) << 23) |
             (static_cast<std::uint32_t>(a.significand >> 29) & kF32FractionMask);
    }
    if (a.significand == 0 || a.exponent < -149) return sign;
    return sign | static_cast<std::uint32_t>(a.significand >> (-97 - a.exponent));
  }

  static constexpr std::uint64_t store_f64_in_range(const X87Value& a) {
    std::uint64_t sign = a.negative ? kF64Sign : 0u;
    if (a.significand == 0 || a.exponent < -1074) return sign;
    if (a.exponent >= -1022) {
      return sign | (static_cast<std::uint64_t>(a.exponent + 1023) << 52) | (a.significand & kF64FractionMask);
    }
    return sign | (a.significand >> (-1022 - a.exponent));
  }

  // floor(n x 2^k / d) for n, d in [2^52, 2^53), k chosen so the quotient
  // lies in [2^52, 2^53).
  static constexpr std::uint64_t quotient(std::uint64_t n, int k, std::uint64_t d) {
    unsigned __int128 dividend = static_cast<unsigned __int128>(n) << k;
    if (std::is_constant_evaluated()) return static_cast<std::uint64_t>(dividend / d);
#if defined(__x86_64__)
    // The quotient is below 2^53, so one hardware 128-by-64 division cannot
    // overflow.
    std::uint64_t q;
    std::uint64_t r;
    std::uint64_t hi = static_cast<std::uint64_t>(dividend >> 64);
    std::uint64_t lo = static_cast<std::uint64_t>(dividend);
    asm("divq %4" : "=a"(q), "=d"(r) : "a"(lo), "d"(hi), "rm"(d));
    return q;
#else
    return static_cast<std::uint64_t>(dividend / d);
#endif
  }
};

// An integer converted to single bits rounding to nearest, ties to even
// (exact below 2^24 in magnitude): the conversion of the integer-to-float
// steps that the retail code did outside the unit.
constexpr std::uint32_t i64_to_f32_bits_nearest(std::int64_t v) {
  if (v == 0) return 0;
  std::uint32_t sign = v < 0 ? kF32Sign : 0u;
  std::uint64_t m = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  int p = 63 - std::countl_zero(m);
  if (p <= 23)
    return sign | (static_cast<std::uint32_t>(p + 127) << 23) |
           (static_cast<std::uint32_t>(m << (23 - p)) & kF32FractionMask);
  int drop = p - 23;
  std::uint64_t kept = m >> drop;
  std::uint64_t rest = m & ((1ull << drop) - 1);
  std::uint64_t half = 1ull << (drop - 1);
  if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
  if ((kept >> 24) != 0) {
    kept >>= 1;
    ++p;
  }
  return sign | (static_cast<std::uint32_t>(p + 127) << 23) | (static_cast<std::uint32_t>(kept) & kF32FractionMask);
}

// The sum of two non-negative singles cut to single precision, formed from
// the double sum (exact for the path-cost operands: a first operand below
// 2^24 and a small integer second operand).
// Inline: the path search calls it twice per opened node.
inline float chop_sum_f32(float a, float b) {
  double sum = static_cast<double>(a) + static_cast<double>(b);
  float nearest = static_cast<float>(sum);
  if (static_cast<double>(nearest) > sum) return std::bit_cast<float>(std::bit_cast<std::uint32_t>(nearest) - 1);
  return nearest;
}

// Element-wise conversion of a fixed-length array: the operation is applied
// in index order and the first failure stops the conversion.
template <class Out, class In, std::size_t N, class E, class Op>
std::expected<std::array<Out, N>, E> convert_each(const std::array<In, N>& in, Op&& op) {
  std::array<Out, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    std::expected<Out, E> element = op(in[i]);
    if (!element) return std::unexpected(std::move(element.error()));
    out[i] = std::move(*element);
  }
  return out;
}

// The same for an operation that cannot fail (or stops the program itself).
template <class Out, class In, std::size_t N, class Op>
std::array<Out, N> map_each(const std::array<In, N>& in, Op&& op) {
  std::array<Out, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = op(in[i]);
  return out;
}

// The per-element operations of the shared conversions.

// The bits read as a native single (drawing paths only).
float f32_bits_as_native(NativeF32Bits bits);
// The 64 bits as 16 lowercase hexadecimal digits, zero-padded.
std::string f64_bits_hex(NativeF64Bits bits);
// The single widened exactly to a double.
NativeF64Bits widen_f32_to_f64(NativeF32Bits bits);
// load_f32, stopping the program with the sentence when the single is not finite.
X87Value load_f32_or_stop(NativeF32Bits bits, std::string_view sentence);
// load_f64, stopping the program with the sentence when the double is not finite.
X87Value load_f64_or_stop(NativeF64Bits bits, std::string_view sentence);
// store_f64, stopping the program with the sentence on overflow.
NativeF64Bits store_f64_or_stop(const X87Value& value, std::string_view sentence);

}  // namespace util::native_x87
