#pragma once

// The arc tangent of a single, cut toward zero to a single, computed
// exactly: fixed-point numbers of 256 fractional bits, Euler's series
//   atan x = x/(1+x^2) sum_n (2n)!!/(2n+1)!! (x^2/(1+x^2))^n   (x <= 1),
// atan x = pi/2 - atan(1/x) above 1, and pi = 4 atan 1. The accumulated
// error stays below 2^-240; a result closer than 2^-64 of a single's unit
// to a truncation boundary is refused, so every answer is exact.

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

namespace exact_atan {

// Value = limbs / 2^256, limbs little-endian; limb 4 is the integer part.
struct Fixed {
  std::array<std::uint64_t, 5> limb{};
};

inline Fixed add(const Fixed& a, const Fixed& b) {
  Fixed r;
  unsigned __int128 carry = 0;
  for (int i = 0; i < 5; ++i) {
    carry += static_cast<unsigned __int128>(a.limb[i]) + b.limb[i];
    r.limb[i] = static_cast<std::uint64_t>(carry);
    carry >>= 64;
  }
  return r;
}

// a - b for a >= b.
inline Fixed sub(const Fixed& a, const Fixed& b) {
  Fixed r;
  std::uint64_t borrow = 0;
  for (int i = 0; i < 5; ++i) {
    std::uint64_t bi = b.limb[i] + borrow;
    std::uint64_t carry_out = (bi < borrow) || (a.limb[i] < bi) ? 1 : 0;
    r.limb[i] = a.limb[i] - bi;
    borrow = carry_out;
  }
  return r;
}

inline Fixed mul(const Fixed& a, const Fixed& b) {
  std::array<std::uint64_t, 10> p{};
  for (int i = 0; i < 5; ++i) {
    unsigned __int128 carry = 0;
    for (int j = 0; j < 5; ++j) {
      carry += static_cast<unsigned __int128>(a.limb[i]) * b.limb[j] + p[i + j];
      p[i + j] = static_cast<std::uint64_t>(carry);
      carry >>= 64;
    }
    p[i + 5] = static_cast<std::uint64_t>(carry);
  }
  Fixed r;
  for (int i = 0; i < 5; ++i) r.limb[i] = p[i + 4];
  return r;
}

inline Fixed mul_small(const Fixed& a, std::uint64_t m) {
  Fixed r;
  unsigned __int128 carry = 0;
  for (int i = 0; i < 5; ++i) {
    carry += static_cast<unsigned __int128>(a.limb[i]) * m;
    r.limb[i] = static_cast<std::uint64_t>(carry);
    carry >>= 64;
  }
  return r;
}

inline Fixed div_small(const Fixed& a, std::uint64_t d) {
  Fixed r;
  unsigned __int128 rem = 0;
  for (int i = 4; i >= 0; --i) {
    unsigned __int128 cur = (rem << 64) | a.limb[i];
    r.limb[i] = static_cast<std::uint64_t>(cur / d);
    rem = cur % d;
  }
  return r;
}

inline bool is_zero(const Fixed& a) {
  for (std::uint64_t l : a.limb) {
    if (l != 0) return false;
  }
  return true;
}

// m x 2^e, exactly (needs -256 <= e and m x 2^e below 2^64).
inline Fixed from_scaled(std::uint64_t m, int e) {
  Fixed r;
  int p = 256 + e;
  for (int bit = 0; bit < 64; ++bit) {
    if (((m >> bit) & 1) == 0) continue;
    int q = p + bit;
    if (q < 0) continue;
    r.limb[static_cast<std::size_t>(q / 64)] |= 1ull << (q % 64);
  }
  return r;
}

inline Fixed from_double(double v) {
  int e = 0;
  double f = std::frexp(v, &e);  // v = f x 2^e, 0.5 <= f < 1
  auto m = static_cast<std::uint64_t>(std::ldexp(f, 53));
  return from_scaled(m, e - 53);
}

inline Fixed from_f32_bits(std::uint32_t bits) {
  std::uint32_t biased = (bits >> 23) & 0xFF;
  std::uint32_t fraction = bits & 0x7FFFFF;
  if (biased == 0) return from_scaled(fraction, -149);
  return from_scaled(fraction | 0x800000u, static_cast<int>(biased) - 150);
}

// 1/x for 1 <= x <= 2^20, by Newton's iteration from a double estimate.
inline Fixed reciprocal(const Fixed& x) {
  double approx = static_cast<double>(x.limb[4]) + std::ldexp(static_cast<double>(x.limb[3]), -64);
  Fixed r = from_double(1.0 / approx);
  Fixed two = from_scaled(2, 0);
  for (int i = 0; i < 4; ++i) r = mul(r, sub(two, mul(x, r)));
  return r;
}

// atan x for 0 <= x <= 1.
inline Fixed atan_small(const Fixed& x) {
  Fixed one = from_scaled(1, 0);
  Fixed x2 = mul(x, x);
  Fixed inv = reciprocal(add(one, x2));
  Fixed t = mul(x2, inv);
  Fixed term = mul(x, inv);
  Fixed sum = term;
  for (std::uint64_t n = 1; !is_zero(term); ++n) {
    term = div_small(mul_small(mul(term, t), 2 * n), 2 * n + 1);
    sum = add(sum, term);
  }
  return sum;
}

inline const Fixed& half_pi() {
  static const Fixed value = mul_small(atan_small(from_scaled(1, 0)), 2);
  return value;
}

inline Fixed atan(const Fixed& x) {
  if (x.limb[4] == 0 || (x.limb[4] == 1 && x.limb[0] == 0 && x.limb[1] == 0 && x.limb[2] == 0 && x.limb[3] == 0)) {
    return atan_small(x);
  }
  return sub(half_pi(), atan_small(reciprocal(x)));
}

// Bit i of the value's 320-bit image.
inline unsigned bit_at(const Fixed& v, int i) { return (v.limb[static_cast<std::size_t>(i / 64)] >> (i % 64)) & 1u; }

// The positive value cut toward zero to single bits; nothing when the value
// lies within 2^-64 units of a boundary (or outside the normal range).
inline std::optional<std::uint32_t> truncate_to_f32(const Fixed& v) {
  int top = -1;
  for (int i = 319; i >= 0; --i) {
    if (bit_at(v, i)) {
      top = i;
      break;
    }
  }
  if (top < 23 + 64) return std::nullopt;
  int exponent = top - 256;
  if (exponent < -126) return std::nullopt;
  std::uint32_t mantissa = 0;
  for (int i = top; i > top - 24; --i) mantissa = (mantissa << 1) | bit_at(v, i);
  bool all_zero = true;
  bool all_one = true;
  for (int i = top - 24; i > top - 24 - 64; --i) {
    (bit_at(v, i) ? all_zero : all_one) = false;
  }
  if (all_zero || all_one) return std::nullopt;
  return (static_cast<std::uint32_t>(exponent + 127) << 23) | (mantissa & 0x7FFFFFu);
}

// The exact arc tangent of a non-negative finite single, cut to a single.
inline std::optional<std::uint32_t> atan_f32_truncated(std::uint32_t bits) {
  if (bits == 0) return 0u;
  return truncate_to_f32(atan(from_f32_bits(bits)));
}

}  // namespace exact_atan
