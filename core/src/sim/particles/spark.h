#pragma once

// The single-precision vector steps that sparks, gas particles, bouncing
// projectiles and debris share: a 3 x 4 matrix applied to a vector in the
// retail order of products, and the reflection of a vector off a sloped
// surface. Every step is the 53-bit chopped x87 emulation with a truncating
// store to a single after each row.

#include <array>

#include "map/voxel_slope.h"
#include "util/native_x87.h"

namespace sim::particles::spark {

using util::native_x87::NativeF32Bits;
using util::native_x87::X87Result;

using Vector3 = std::array<NativeF32Bits, 3>;
// Row by row: m00 m01 m02 m03 / m10 ... / m20 ... m23; the translation
// column (m03, m13, m23) takes no part in these steps.
using Matrix3x4 = map::voxel_slope::SlopeMatrix;

// Each row a sum of three products in its own binding order:
// x = (m01 vy + m02 vz) + m00 vx, y = (m11 vy + m10 vx) + m12 vz,
// z = (m21 vy + m20 vx) + m22 vz.
X87Result<Vector3> matrix_vector(const Matrix3x4& m, Vector3 v);

// The vector taken into the slope's frame (y flipped, then the transposed
// rotation), its normal component reversed and all three scaled by the
// elasticity, then taken back (the matrix, then y flipped again).
X87Result<Vector3> reflect_slope_vector_with_elasticity(Vector3 v, const Matrix3x4& m, NativeF32Bits elasticity);

}  // namespace sim::particles::spark
