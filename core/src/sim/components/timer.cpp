/*
 * Formats a timer's raw fields as text; doubled braces print as single ones.
 */
#include "sim/components/timer.h"

#include <fmt/format.h>

namespace sim::timer {

std::string CdTimer::debug() const {
  return fmt::format("CdTimer {{ start_frame: {}, duration: {} }}", start_frame, duration);
}

}  // namespace sim::timer
