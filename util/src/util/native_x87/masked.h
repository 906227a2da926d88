#pragma once

// The x87 arithmetic with its exceptions masked, as the retail engine ran it:
// an overflow, a division by zero or an invalid operation yields an infinity,
// a NaN or a fixed integer instead of stopping. Finite operands give exactly
// the results of X87Chop53.

#include <cstdint>

#include "util/native_x87.h"

namespace util::native_x87 {

// The x87's default NaN (the indefinite): negative, quiet bit only.
inline constexpr std::uint64_t kX87QuietBit = 1ull << 62;

class MaskedX87Value {
 public:
  enum class Class : std::uint8_t { Finite, Infinity, Nan };

  constexpr MaskedX87Value() = default;
  static constexpr MaskedX87Value from(const X87Value& value) { return MaskedX87Value(Class::Finite, value); }
  static constexpr MaskedX87Value infinity(bool negative) {
    return MaskedX87Value(Class::Infinity, X87Value{0, 0, negative});
  }
  // The significand is laid out as the register's 64-bit significand without
  // its integer bit: bit 62 is the quiet bit, the payload lies below it.
  static constexpr MaskedX87Value nan(bool negative, std::uint64_t significand) {
    return MaskedX87Value(Class::Nan, X87Value{significand, 0, negative});
  }
  static constexpr MaskedX87Value indefinite() { return nan(true, kX87QuietBit); }

  constexpr Class kind() const { return class_; }
  constexpr bool is_finite() const { return class_ == Class::Finite; }
  constexpr bool is_infinity() const { return class_ == Class::Infinity; }
  constexpr bool is_nan() const { return class_ == Class::Nan; }
  constexpr bool negative() const { return value_.negative; }
  // The value of a Finite.
  constexpr const X87Value& finite() const { return value_; }
  // The significand of a Nan.
  constexpr std::uint64_t nan_significand() const { return value_.significand; }

  constexpr MaskedX87Value negated() const {
    return MaskedX87Value(class_, X87Value{value_.significand, value_.exponent, !value_.negative});
  }

  friend constexpr bool operator==(const MaskedX87Value&, const MaskedX87Value&) = default;

 private:
  constexpr MaskedX87Value(Class value_class, X87Value value) : class_(value_class), value_(value) {}
  Class class_ = Class::Finite;
  X87Value value_{};
};

enum class MaskedX87Ordering : std::uint8_t { Less, Equal, Greater, Unordered };

struct MaskedX87Chop53 {
  static MaskedX87Value load_f32(std::uint32_t bits);
  static MaskedX87Value load_f64(std::uint64_t bits);
  static constexpr MaskedX87Value load_i32(std::int32_t x) { return MaskedX87Value::from(X87Chop53::load_i32(x)); }

  static MaskedX87Value add(const MaskedX87Value& a, const MaskedX87Value& b);
  static MaskedX87Value sub(const MaskedX87Value& a, const MaskedX87Value& b);
  static MaskedX87Value mul(const MaskedX87Value& a, const MaskedX87Value& b);
  static MaskedX87Value div(const MaskedX87Value& a, const MaskedX87Value& b);
  static constexpr MaskedX87Value neg(const MaskedX87Value& a) { return a.negated(); }
  static MaskedX87Ordering compare(const MaskedX87Value& a, const MaskedX87Value& b);

  static std::uint32_t store_f32_masked_chop(const MaskedX87Value& a);
  static std::uint64_t store_f64_masked_chop(const MaskedX87Value& a);
  // The store to a 32-bit integer; 0x80000000 (the integer indefinite) for
  // NaNs, infinities and values outside the i32 range.
  static std::int32_t fistp_i32_masked(const MaskedX87Value& a);
  // The low 32 bits of the 64-bit truncation; 0 for NaNs and infinities.
  static std::int32_t ftol_i32_low_masked(const MaskedX87Value& a);
};

// Per-element operations of the masked array conversions of the particle
// sparks and rails: store_f32_masked_chop(load_f32(element) x k).
NativeF32Bits scale_f32_masked(NativeF32Bits element, const MaskedX87Value& k);
// The product d x t stored to a single, loaded back and added to base; the
// sum stored to a single.
NativeF32Bits offset_f32_masked(const MaskedX87Value& d, NativeF32Bits base, const MaskedX87Value& t);

}  // namespace util::native_x87
