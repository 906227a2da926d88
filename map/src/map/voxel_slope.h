#pragma once

// The ramp rotation of each cell slope type and the blend between two of
// them, in the x87 emulation with the retail tables: results reach the
// simulation (fire coordinates of voxel units, reflections off slopes).

#include <array>
#include <cstdint>
#include <optional>

#include "util/native_x87.h"

namespace map::voxel_slope {

using util::native_x87::NativeF32Bits;
using util::native_x87::NativeF64Bits;
using util::native_x87::X87Result;

inline constexpr std::size_t kSlopeTypes = 21;

// A 3 x 4 matrix in row order: r00 r01 r02 t0, r10 r11 r12 t1, r20 r21 r22 t2.
using SlopeMatrix = std::array<NativeF32Bits, 12>;
// x, y, z, w.
using Quaternion = std::array<NativeF32Bits, 4>;

// Per slope type; every translation is 0, rows 0 and 17 to 20 the identity.
extern const std::array<std::array<std::uint32_t, 12>, kSlopeTypes> kSlopeMatrixBits;
// Per slope type; z is 0 in every row.
extern const std::array<std::array<std::uint32_t, 4>, kSlopeTypes> kSlopeQuaternionBits;

// None above 20.
std::optional<SlopeMatrix> slope_matrix(std::uint8_t slope);
Quaternion slope_quaternion(std::uint8_t slope);

// The retail slerp from a to b at t (z components read as 0).
X87Result<Quaternion> quaternion_slerp(const Quaternion& a, const Quaternion& b, NativeF64Bits t);

// The table row itself when both slopes are equal; otherwise the matrix of
// the slerp of their quaternions. A slope above 20 is a broken invariant.
X87Result<SlopeMatrix> blend_matrix(std::uint8_t previous, std::uint8_t current, NativeF64Bits fraction);

}  // namespace map::voxel_slope
