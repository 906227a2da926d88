#pragma once

#include <cstdint>

namespace util::fixed_math {

// A rules speed (clamped to 0..100) times 1342208 / 2^19, just above 2.56,
// truncated and limited to 255.
std::int32_t du2_speed_to_leptons_per_frame(std::int32_t speed);

}  // namespace util::fixed_math
