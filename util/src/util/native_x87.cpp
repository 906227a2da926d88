/*
 * Words the x87 errors and converts stored bits around the emulated arithmetic. Loads go through
 * X87Chop53, which refuses infinities and NaNs: widening then rebuilds the bits by hand, while the
 * _or_stop forms end the program with the caller's sentence. Some x86-64 builds also probe the
 * processor here for the header's leading-zero count.
 */
#include "util/native_x87.h"

#include <fmt/format.h>

#if defined(__x86_64__) && !defined(__LZCNT__)
#include <cpuid.h>
#endif

#include "util/panic.h"

namespace util::native_x87 {

#if defined(__x86_64__) && !defined(__LZCNT__)
namespace detail {

// Leaf 0x80000001, ECX bit 5: LZCNT.
const bool has_lzcnt = [] {
  unsigned eax = 0;
  unsigned ebx = 0;
  unsigned ecx = 0;
  unsigned edx = 0;
  // The return value is tested first because __get_cpuid gives 0 when the processor lacks this
  // leaf.
  return __get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx) != 0 && (ecx & (1u << 5)) != 0;
}();

}  // namespace detail
#endif

std::string NativeX87Error::message() const {
  switch (kind_) {
    case Kind::NonFiniteInput:
      return fmt::format("{} NaN or infinity is outside the verified x87 domain", format());
    case Kind::StoreOverflow:
      return fmt::format("{} overflow is outside the verified x87 domain", format());
    case Kind::DivisionByZero:
      return "x87 division by zero is outside the verified finite domain";
    case Kind::IntegerConversion:
      return "x87 integer conversion is outside the verified signed 64-bit domain";
  }
  return {};
}

float f32_bits_as_native(NativeF32Bits bits) { return std::bit_cast<float>(bits.bits()); }

std::string f64_bits_hex(NativeF64Bits bits) { return fmt::format("{:016x}", bits.bits()); }

NativeF64Bits widen_f32_to_f64(NativeF32Bits bits) {
  auto value = X87Chop53::load_f32(bits.bits());
  // The store needs no check: a finite single's exponent lies in -149..127, well inside a double's
  // normal range, so even subnormals widen exactly.
  if (value) return NativeF64Bits::from_bits(*X87Chop53::store_f64(*value));
  // Infinities and NaNs keep their sign and payload, aligned at the top.
  std::uint64_t sign = (bits.bits() & kF32Sign) != 0 ? kF64Sign : 0;
  // The shift of 29 is 52 - 23, the difference in fraction widths: 0x7FC00000 becomes
  // 0x7FF8000000000000.
  return NativeF64Bits::from_bits(sign | kF64ExponentMask |
                                  (static_cast<std::uint64_t>(bits.bits() & kF32FractionMask) << 29));
}

X87Value load_f32_or_stop(NativeF32Bits bits, std::string_view sentence) {
  auto value = X87Chop53::load_f32(bits.bits());
  if (!value) invariant_failed(sentence);
  return *value;
}

X87Value load_f64_or_stop(NativeF64Bits bits, std::string_view sentence) {
  auto value = X87Chop53::load_f64(bits.bits());
  if (!value) invariant_failed(sentence);
  return *value;
}

// Only too large a value stops the program; one too small for a double is cut to a subnormal or a
// signed zero.
NativeF64Bits store_f64_or_stop(const X87Value& value, std::string_view sentence) {
  auto bits = X87Chop53::store_f64(value);
  if (!bits) invariant_failed(sentence);
  return NativeF64Bits::from_bits(*bits);
}

}  // namespace util::native_x87
