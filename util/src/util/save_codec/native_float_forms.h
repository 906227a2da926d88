#pragma once

// Saved forms of the stored-float bit types: newtype structs named
// "NativeF32Bits" and "NativeF64Bits" around the codec's 32- and 64-bit
// integers, so every bit pattern survives.

#include <cstdint>
#include <string_view>

#include "util/native_x87.h"

namespace util::save_codec {

template <class T>
struct NewtypeForm;

template <>
struct NewtypeForm<native_x87::NativeF32Bits> {
  static constexpr std::string_view kName = "NativeF32Bits";
  using Inner = std::uint32_t;
  static Inner get(const native_x87::NativeF32Bits& v) { return v.bits(); }
  static void set(native_x87::NativeF32Bits& v, Inner bits) { v = native_x87::NativeF32Bits::from_bits(bits); }
};

template <>
struct NewtypeForm<native_x87::NativeF64Bits> {
  static constexpr std::string_view kName = "NativeF64Bits";
  using Inner = std::uint64_t;
  static Inner get(const native_x87::NativeF64Bits& v) { return v.bits(); }
  static void set(native_x87::NativeF64Bits& v, Inner bits) { v = native_x87::NativeF64Bits::from_bits(bits); }
};

}  // namespace util::save_codec
