#pragma once

// Stored reals of the extension records that refuse a restored value that is
// not a number. They save exactly as the stored-float bit types; no reader
// of rules text yields a NaN, so a saved one can only come from damaged or
// forged input.

#include <bit>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "util/native_x87.h"
#include "util/save_codec/forms.h"
#include "util/save_codec/native_float_forms.h"

namespace rules::saved_real {

template <class Bits, class Raw, Raw kExponent, Raw kFraction>
class CheckedReal {
 public:
  // Converts both ways with the bit type, so readers take and give it as is.
  constexpr CheckedReal() = default;
  constexpr CheckedReal(Bits value) : value_(value) {}
  static constexpr CheckedReal from_bits(Raw bits) { return CheckedReal(Bits::from_bits(bits)); }

  constexpr operator Bits() const { return value_; }
  constexpr Raw bits() const { return value_.bits(); }
  constexpr bool is_nan() const { return (bits() & kExponent) == kExponent && (bits() & kFraction) != 0; }

  friend constexpr bool operator==(CheckedReal, CheckedReal) = default;
  friend constexpr bool operator==(CheckedReal a, Bits b) { return a.value_ == b; }

 private:
  Bits value_{};
};

using Real64 =
    CheckedReal<util::native_x87::NativeF64Bits, std::uint64_t, 0x7FF0000000000000ull, 0x000FFFFFFFFFFFFFull>;
using Real32 = CheckedReal<util::native_x87::NativeF32Bits, std::uint32_t, 0x7F800000u, 0x007FFFFFu>;

// A stored real that its record saves as a plain IEEE double ("f64" in the
// layout description) rather than as the stored-float bit type; the eight
// bytes are the same.
class PlainReal64 : public Real64 {
 public:
  using Real64::Real64;
  constexpr PlainReal64(Real64 value) : Real64(value) {}
  static constexpr PlainReal64 from_bits(std::uint64_t bits) { return PlainReal64(Real64::from_bits(bits)); }
};

// Why a restored real is refused.
struct NotANumber {
  std::string message() const { return "a saved real is not a number"; }
};

}  // namespace rules::saved_real

template <class Bits, class Raw, Raw kExponent, Raw kFraction>
struct util::save_codec::ProxyForm<rules::saved_real::CheckedReal<Bits, Raw, kExponent, kFraction>> {
  using Real = rules::saved_real::CheckedReal<Bits, Raw, kExponent, kFraction>;
  using Proxy = Bits;
  static Proxy to_proxy(const Real& value) { return value; }
  static std::expected<void, rules::saved_real::NotANumber> from_proxy(Real& value, Proxy&& saved) {
    const Real read(saved);
    if (read.is_nan()) return std::unexpected(rules::saved_real::NotANumber{});
    value = read;
    return {};
  }
};

template <>
struct util::save_codec::ProxyForm<rules::saved_real::PlainReal64> {
  using Proxy = double;
  static Proxy to_proxy(const rules::saved_real::PlainReal64& value) { return std::bit_cast<double>(value.bits()); }
  static std::expected<void, rules::saved_real::NotANumber> from_proxy(rules::saved_real::PlainReal64& value,
                                                                       Proxy&& saved) {
    const auto read = rules::saved_real::PlainReal64::from_bits(std::bit_cast<std::uint64_t>(saved));
    if (read.is_nan()) return std::unexpected(rules::saved_real::NotANumber{});
    value = read;
    return {};
  }
};
