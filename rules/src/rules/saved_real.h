#pragma once

// Stored reals of the extension records. They save exactly as the
// stored-float bit types and read back bit for bit, negative zero and NaN
// payloads included; a use that cannot take a non-finite value checks it
// there.

#include <bit>
#include <cstdint>

#include "util/native_x87.h"
#include "util/save_codec/forms.h"
#include "util/save_codec/native_float_forms.h"

namespace rules::saved_real {

template <class Bits, class Raw, Raw kExponent, Raw kFraction>
class SavedReal {
 public:
  // Converts both ways with the bit type, so readers take and give it as is.
  constexpr SavedReal() = default;
  constexpr SavedReal(Bits value) : value_(value) {}
  static constexpr SavedReal from_bits(Raw bits) { return SavedReal(Bits::from_bits(bits)); }

  constexpr operator Bits() const { return value_; }
  constexpr Raw bits() const { return value_.bits(); }
  constexpr bool is_nan() const { return (bits() & kExponent) == kExponent && (bits() & kFraction) != 0; }

  friend constexpr bool operator==(SavedReal, SavedReal) = default;
  friend constexpr bool operator==(SavedReal a, Bits b) { return a.value_ == b; }

 private:
  Bits value_{};
};

using Real64 = SavedReal<util::native_x87::NativeF64Bits, std::uint64_t, 0x7FF0000000000000ull, 0x000FFFFFFFFFFFFFull>;
using Real32 = SavedReal<util::native_x87::NativeF32Bits, std::uint32_t, 0x7F800000u, 0x007FFFFFu>;

// A stored real that its record saves as a plain IEEE double ("f64" in the
// layout description) rather than as the stored-float bit type; the eight
// bytes are the same.
class PlainReal64 : public Real64 {
 public:
  using Real64::Real64;
  constexpr PlainReal64(Real64 value) : Real64(value) {}
  static constexpr PlainReal64 from_bits(std::uint64_t bits) { return PlainReal64(Real64::from_bits(bits)); }
};

}  // namespace rules::saved_real

template <class Bits, class Raw, Raw kExponent, Raw kFraction>
struct util::save_codec::ProxyForm<rules::saved_real::SavedReal<Bits, Raw, kExponent, kFraction>> {
  using Real = rules::saved_real::SavedReal<Bits, Raw, kExponent, kFraction>;
  using Proxy = Bits;
  static Proxy to_proxy(const Real& value) { return value; }
  static void from_proxy(Real& value, Proxy&& saved) { value = Real(saved); }
};

template <>
struct util::save_codec::ProxyForm<rules::saved_real::PlainReal64> {
  using Proxy = double;
  static Proxy to_proxy(const rules::saved_real::PlainReal64& value) { return std::bit_cast<double>(value.bits()); }
  static void from_proxy(rules::saved_real::PlainReal64& value, Proxy&& saved) {
    value = rules::saved_real::PlainReal64::from_bits(std::bit_cast<std::uint64_t>(saved));
  }
};
