/*
 * Assembles integers and single-precision bit patterns from individual bytes, so neither the
 * alignment of the offset nor the host's byte order matters.
 */
#pragma once

// Bounded little-endian readers: nothing when fewer bytes remain.

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "util/native_x87.h"

namespace util::read_helpers {

inline std::optional<std::uint16_t> read_u16_le(std::span<const std::uint8_t> bytes, std::size_t offset) {
  // Testing the offset first keeps the unsigned subtraction from wrapping, and offset + 2 is
  // avoided because it could overflow. With 5 bytes, offset 3 can be read and offset 4 cannot.
  if (offset > bytes.size() || bytes.size() - offset < 2) return std::nullopt;
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline std::optional<std::uint32_t> read_u32_le(std::span<const std::uint8_t> bytes, std::size_t offset) {
  if (offset > bytes.size() || bytes.size() - offset < 4) return std::nullopt;
  // Each byte is widened to unsigned before its shift, since a promoted int shifted by 24 could
  // reach the sign bit.
  return static_cast<std::uint32_t>(bytes[offset]) | (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) | (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

// The stored single's bits at the offset.
inline std::optional<native_x87::NativeF32Bits> read_f32_le(std::span<const std::uint8_t> bytes, std::size_t offset) {
  if (auto bits = read_u32_le(bytes, offset)) return native_x87::NativeF32Bits::from_bits(*bits);
  return std::nullopt;
}

}  // namespace util::read_helpers
