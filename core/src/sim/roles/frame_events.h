#pragma once

// The frame's strike list and event list, which the presentation reads
// after the frame. Appends run on the simulation thread in frame order and
// are read back in that order.

#include <cstdint>

#include "sim/roles/forward.h"

namespace sim::world::strike_services {
struct Strike;
}

namespace sim::roles {

class FrameEvents {
 public:
  virtual ~FrameEvents() = default;

  virtual void append_strike(Simulation& world, const world::strike_services::Strike& strike) = 0;
  virtual void append_event(Simulation& world, std::uint8_t kind, std::uint32_t value) = 0;
};

}  // namespace sim::roles
