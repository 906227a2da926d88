#pragma once

// Stored floating-point values carried as their exact bits. Simulation state
// holds floats only in these forms; computation goes through the x87
// emulation and stores the results back.

#include <cstdint>

namespace util::native_x87 {

inline constexpr std::uint32_t kF32Sign = 0x80000000u;
inline constexpr std::uint64_t kF64Sign = 0x8000000000000000ull;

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

}  // namespace util::native_x87
