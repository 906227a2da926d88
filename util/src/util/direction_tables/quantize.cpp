/*
 * Turns a facing on by 8192, an eighth of a turn, and rounds it to a bucket: with count 8, facing
 * 0 gives (2 + 1) >> 1 = 1.
 */
#include "util/direction_tables/quantize.h"

#include <bit>

namespace util::direction_tables::quantize {

std::int32_t onyx_facing_bucket(std::int32_t count, std::uint16_t f) {
  if (count == 0) return 0;
  int b = 31 - std::countl_zero(static_cast<std::uint32_t>(count));  // 31 for a negative count
  if (b < 3) return 0;
  std::int32_t turned = static_cast<std::int32_t>(f) + 8192;
  // Here the shift 15 - b would be negative.
  if (b > 15) return turned;
  return (((turned >> (15 - b)) + 1) >> 1) & ((1 << b) - 1);
}

}  // namespace util::direction_tables::quantize
