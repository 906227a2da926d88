/*
 * Measures the distance between two coordinates and compares it with a range limit, using the same
 * approximate square root throughout.
 */
#include "sim/game_entity/combat/range_geometry.h"

#include <array>

#include "util/native_x87/sqrt_approx.h"
#include "util/wrapping.h"

namespace sim::combat::in_range {

std::int32_t length_3d(Coord a, Coord b) {
  // Wrapping subtraction keeps the result defined for coordinates so far apart that plain signed
  // subtraction would overflow.
  const std::array<std::int32_t, 3> d{util::wrapping::sub(a.x, b.x), util::wrapping::sub(a.y, b.y),
                                      util::wrapping::sub(a.z, b.z)};
  return util::native_x87::sqrt_approx_length(d);
}

bool minimum_range_blocks(std::int32_t minimum, Coord source, Coord target) {
  // A minimum of 0 skips the measurement, and a distance equal to the minimum does not block.
  return minimum != 0 && length_3d(source, target) < minimum;
}

bool direct_reaches(Coord source, Coord target, std::int32_t reach, bool planar) {
  if (planar) {
    const std::array<std::int32_t, 2> d{util::wrapping::sub(source.x, target.x),
                                        util::wrapping::sub(source.y, target.y)};
    return reach >= util::native_x87::sqrt_approx_length(d);
  }
  return reach >= length_3d(source, target);
}

}  // namespace sim::combat::in_range
