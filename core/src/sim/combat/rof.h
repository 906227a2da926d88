#pragma once

// The rate-of-fire countdown.

#include "sim/timer.h"

namespace sim::combat::rof {

struct RearmTimer {
  timer::CdTimer timer;
  friend bool operator==(const RearmTimer&, const RearmTimer&) = default;
};

}  // namespace sim::combat::rof
