#pragma once

// Tangents, 32-step sines and cosines, and steps along a facing, through
// the retail tables.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "util/native_x87.h"

namespace util::native_trig {

// The tangent of x radians from the retail tangent table (4,096 entries a
// turn), the index cut toward zero and taken modulo 4096.
native_x87::X87Value native_tan_from_table(const native_x87::X87Value& radians);

// The retail (sine, cosine) of a step of -31..31 thirty-seconds of a turn;
// nothing outside.
std::optional<std::pair<native_x87::NativeF32Bits, native_x87::NativeF32Bits>> native_sin_cos_by_step(
    std::int32_t step);

using Point = std::array<std::int32_t, 2>;

// The point the step length from the origin along the 16-bit facing, with
// the table's sine and cosine, each coordinate's exact sum cut toward zero.
Point facing_step_world_xy(const Point& origin, std::uint16_t facing, std::int32_t step);

}  // namespace util::native_trig
