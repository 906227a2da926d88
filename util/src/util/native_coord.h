#pragma once

// Coordinate interpolation and squared distances with the retail engine's
// arithmetic: interpolation through the x87 emulation, squared distances in
// wrapping 32-bit integers unless the map is wider than the retail limit.

#include <array>
#include <cstdint>

#include "util/native_x87.h"

namespace util::native_coord {

using Xy = std::array<std::int32_t, 2>;
using Xyz = std::array<std::int32_t, 3>;

// a (1 - t) + b t per coordinate, truncated; the low 32 bits are kept.
Xy interpolate(const Xy& a, const Xy& b, const native_x87::X87Value& t);
Xyz interpolate(const Xyz& a, const Xyz& b, const native_x87::X87Value& t);

// The wide flag (maps above 512 cells) selects 64-bit arithmetic; without it
// the retail 32-bit arithmetic wraps and the result is sign-extended.
std::int64_t squared_xy_leptons_for_map(const Xy& a, const Xy& b, bool wide);
// As above; without the wide flag the saturate flag sums exactly and limits
// the sum to 2^31 - 1.
std::int64_t squared_xy_distance_for_map(const Xy& a, const Xy& b, bool saturate, bool wide);
std::int64_t squared_xyz_leptons_for_map(const Xyz& a, const Xyz& b, bool wide);

}  // namespace util::native_coord
