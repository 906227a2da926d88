#pragma once

// The tumble arithmetic of a bouncing piece: the product of two rotation
// quaternions and the quaternion of a turn about an axis, with the retail
// roundings through singles.

#include <array>

#include "util/native_quaternion.h"
#include "util/native_x87.h"

namespace sim::bounce {

using util::native_x87::NativeF32Bits;
using util::native_x87::X87Result;
using util::native_x87::X87Value;

// x, y, z, w (w the scalar part).
using Quaternion = std::array<NativeF32Bits, 4>;
using Vector3 = std::array<NativeF32Bits, 3>;

// A value rounded to a single and loaded back; loads of three or four
// singles, the first non-finite one an error.
using util::native_quaternion::load_all;
using util::native_quaternion::stored;

// The Hamilton product a b, each part stored as the retail code stores it,
// then every part divided by the sum of the squares (not by its root); a
// product whose sum of squares is 0 is returned as it is.
X87Result<Quaternion> quaternion_multiply(const Quaternion& a, const Quaternion& b);

// The rotation by `angle` radians about the axis, the axis cut to unit
// length first unless it has none; the half angle is kept as a double and
// its sine and cosine read from the retail table.
X87Result<Quaternion> quaternion_from_axis_angle(const Vector3& axis, NativeF32Bits angle);

}  // namespace sim::bounce
