#pragma once

// A rotation quaternion (x, y, z, w; w the scalar part, not normalized) to
// the retail engine's 3x4 rotation rows, with its order of products and its
// roundings through singles.

#include <array>
#include <cstdint>

#include "util/native_x87.h"

namespace util::native_quaternion {

using native_x87::NativeF32Bits;
using native_x87::X87Result;
using native_x87::X87Value;

// Rows 0 to 2 of four singles each (the fourth is 0), stored row by row.
using RotationRows = std::array<std::array<NativeF32Bits, 4>, 3>;

template <std::size_t N>
X87Result<std::array<X87Value, N>> load_all(const std::array<NativeF32Bits, N>& values) {
  return native_x87::convert_each<X87Value, NativeF32Bits, N, native_x87::NativeX87Error>(
      values, [](NativeF32Bits v) { return native_x87::X87Chop53::load_f32(v.bits()); });
}

// The value rounded through a single.
X87Result<X87Value> stored(const X87Value& value);

X87Result<RotationRows> quaternion_to_matrix(const std::array<NativeF32Bits, 4>& xyzw);

}  // namespace util::native_quaternion
