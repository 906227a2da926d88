#pragma once

// Faster forms of the hot X87Chop53 operations, kept apart until they replace
// the ones in native_x87.h. Each gives the same value as its X87Chop53 twin
// for every normalized operand.

#include <bit>
#include <cstdint>
#include <expected>
#include <type_traits>

#include "util/native_x87.h"

namespace util::native_x87::candidate {

// The register value of native_x87.h with its tail named: a struct with
// padding after its last member is assigned as a 13-byte copy, which GCC
// forms from two overlapping loads of a temporary it has just written field
// by field, and each such load waits for those writes to retire. With no
// padding, an assignment is one store per member.
struct X87Value {
  std::uint64_t significand = 0;
  std::int32_t exponent = 0;
  bool negative = false;
  // Always zero.
  std::uint8_t tail_byte = 0;
  std::uint16_t tail_word = 0;

  static constexpr X87Value zero(bool negative = false) { return X87Value{0, 0, negative}; }
  constexpr bool is_zero() const { return significand == 0; }
  friend constexpr bool operator==(const X87Value&, const X87Value&) = default;
};
static_assert(sizeof(X87Value) == 16 && std::has_unique_object_representations_v<X87Value>);

namespace detail {

// All-ones when the condition holds, else zero.
constexpr std::uint64_t mask_if(bool condition) { return 0 - static_cast<std::uint64_t>(condition); }

}  // namespace detail

struct X87Chop53 {
  // Masks instead of branches on which operand is larger and on the signs:
  // both change from call to call.
  [[gnu::always_inline]] static constexpr X87Value add(const X87Value& a, const X87Value& b) {
    if ((a.significand == 0) | (b.significand == 0)) [[unlikely]] {
      if (a.significand == 0) return b.significand == 0 ? X87Value::zero(a.negative && b.negative) : b;
      return a;
    }
    // The operand of the larger magnitude first, so a difference is never
    // negative and takes that operand's sign.
    const auto key_a = (static_cast<__int128>(a.exponent) << 64) | a.significand;
    const auto key_b = (static_cast<__int128>(b.exponent) << 64) | b.significand;
    const std::uint64_t swap = detail::mask_if(key_a < key_b);
    const std::uint64_t differ = detail::mask_if(a.negative != b.negative);
    const std::uint64_t flip = (a.significand ^ b.significand) & swap;
    const auto ea = static_cast<std::uint32_t>(a.exponent);
    const auto eb = static_cast<std::uint32_t>(b.exponent);
    const std::uint32_t exponent = ea ^ ((ea ^ eb) & static_cast<std::uint32_t>(swap));
    const bool negative = a.negative != ((differ & swap) != 0);
    // Three guard bits below the larger operand. The smaller one is aligned
    // to them rounded down when the signs agree and up when they differ (an
    // arithmetic shift of its negation); the sum is then the exact one cut
    // toward zero at the guard bits, and the cut result the same as with a
    // sticky bit. Any gap of 63 or more leaves 0 or -1.
    const std::uint64_t lm = (a.significand ^ flip) << 3;
    const std::uint64_t sm = (b.significand ^ flip) << 3;
    const std::uint64_t gap = static_cast<std::uint64_t>(static_cast<std::int64_t>(a.exponent) - b.exponent);
    const std::uint64_t magnitude = (gap ^ swap) - swap;
    const unsigned d = magnitude < 63 ? static_cast<unsigned>(magnitude) : 63u;
    const std::uint64_t t = lm + static_cast<std::uint64_t>(static_cast<std::int64_t>((sm ^ differ) - differ) >> d);
    if (t == 0) [[unlikely]]
      return X87Value::zero();
    // t < 2^57; its top bit goes to bit 52, the bits below it are cut.
    const int leading = std::countl_zero(t);
    return X87Value{(t << leading) >> 11, static_cast<std::int32_t>(exponent + 8u - static_cast<unsigned>(leading)),
                    negative};
  }

  static constexpr X87Value neg(const X87Value& a) { return X87Value{a.significand, a.exponent, !a.negative}; }

  static constexpr X87Value sub(const X87Value& a, const X87Value& b) { return add(a, neg(b)); }

  // No branch on the product's top bit: it changes from call to call.
  static constexpr X87Value mul(const X87Value& a, const X87Value& b) {
    bool negative = a.negative != b.negative;
    if (a.significand == 0 || b.significand == 0) return X87Value::zero(negative);
    unsigned __int128 p = static_cast<unsigned __int128>(a.significand) * b.significand;
    // p lies in [2^104, 2^106): one more place when bit 105 is set.
    const auto wide = static_cast<std::uint64_t>(p >> 52);
    const auto top = static_cast<unsigned>(wide >> 53);
    using ::util::native_x87::detail::wrap_add;
    return X87Value{wide >> top, wrap_add(wrap_add(a.exponent, b.exponent), static_cast<std::int32_t>(top)), negative};
  }

  static constexpr X87Result<X87Value> div(const X87Value& a, const X87Value& b) {
    if (b.significand == 0) return std::unexpected(NativeX87Error::division_by_zero());
    bool negative = a.negative != b.negative;
    if (a.significand == 0) return X87Value::zero(negative);
    const unsigned below = a.significand < b.significand ? 1u : 0u;
    const std::int32_t exponent = ::util::native_x87::detail::wrap_sub(
        ::util::native_x87::detail::wrap_sub(a.exponent, b.exponent), static_cast<std::int32_t>(below));
    return X87Value{quotient(a.significand, 52 + static_cast<int>(below), b.significand), exponent, negative};
  }

  static constexpr X87Result<std::uint32_t> store_f32(const X87Value& a) {
    if (a.significand != 0 && a.exponent > 127) return std::unexpected(NativeX87Error::store_overflow(X87Format::F32));
    return store_f32_in_range(a);
  }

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

 private:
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

}  // namespace util::native_x87::candidate
