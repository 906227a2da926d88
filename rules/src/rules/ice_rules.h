#pragma once

// The general rules' ice weights in fixed point.

#include <cstdint>

namespace rules::ice_rules {

// The double narrowed to a single (to nearest) and scaled to 16.16 fixed
// point, to nearest with ties to even; saturated at the 32-bit ends.
std::int32_t weight(double value);

}  // namespace rules::ice_rules
