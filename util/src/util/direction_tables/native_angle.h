#pragma once

// Facings from angles, deltas and pairs of points through the retail
// arc-tangent table, and radians from facings, as the retail engine
// computes them. A 16-bit facing points toward -y (north) at 0 and grows
// clockwise; a half turn is 32,767 units. Conversions from angles return a
// signed 32-bit value whose low 16 bits are the facing.

#include <array>
#include <cstdint>

#include "util/native_x87.h"

namespace util::direction_tables::native_angle {

inline constexpr std::uint32_t kAtanRatioLimit = 0x42C7FE84;  // C = 99.99710083007812
inline constexpr std::uint32_t kAtanRatioStep = 0x3CC7FE84;   // C/4096
inline constexpr std::uint32_t kHalfPiF32 = 0x3FC90FDB;
inline constexpr std::uint64_t kHalfPi = 0x3FF921FB54442D18;
inline constexpr std::uint64_t kPi = 0x400921FB54442D18;
inline constexpr std::uint64_t kFacingsPerRadian = 0x40C45F07AF68ECEF;  // 32767/pi
inline constexpr std::uint64_t kRadiansPerFacing = 0x3F19222D989F5E57;  // pi/32767

// The process-wide arc-tangent table (single bits), unpacked once.
const std::array<std::uint32_t, 4097>& atan_bits();

// The angle of (x, y) in radians.
native_x87::X87Value native_atan2_f32_x87(native_x87::NativeF32Bits y, native_x87::NativeF32Bits x);
// The arc tangent of t in radians.
native_x87::X87Value native_atan_from_table(const native_x87::X87Value& t);

// trunc((pi/2 - theta) x 32767/pi).
std::int32_t facing16_from_angle(const native_x87::X87Value& radians);
// (16383 - s) x pi/32767 as a double; -0.0 for facing 16,383.
native_x87::NativeF64Bits radians_from_facing16(std::uint16_t facing);

std::int32_t facing16_from_f32_pair(native_x87::NativeF32Bits y, native_x87::NativeF32Bits x);
// dx and dy in map coordinates (y growing south).
std::int32_t facing16_from_delta(std::int32_t dx, std::int32_t dy);
using Point = std::array<std::int32_t, 2>;
std::int32_t facing16_between(const Point& from, const Point& to);
std::uint8_t facing8_from_delta(std::int32_t dx, std::int32_t dy);

// Exact loads of constants; an infinity or a NaN stops the program.
native_x87::X87Value load_f32(std::uint32_t bits);
native_x87::X87Value load_f64(std::uint64_t bits);

}  // namespace util::direction_tables::native_angle
