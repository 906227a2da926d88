/*
 * Scales a speed in integers alone: 100 gives 134220800 >> 19 = 256, capped to 255.
 */
#include "util/fixed_math.h"

namespace util::fixed_math {

std::int32_t du2_speed_to_leptons_per_frame(std::int32_t speed) {
  std::int32_t s = speed < 0 ? 0 : (speed > 100 ? 100 : speed);
  std::int32_t r = (s * 1342208) >> 19;
  return r > 255 ? 255 : r;
}

}  // namespace util::fixed_math
