#pragma once

// What the object turn asks of radio, docking, transports, harvesters and
// aircraft. Calls run on the simulation thread with exclusive access to the
// world; an id is one the caller has just found stored.

#include <cstdint>

#include "sim/roles/forward.h"

namespace sim::roles {

class Radio {
 public:
  virtual ~Radio() = default;

  virtual void carryall_carry_cargo(Simulation& world, std::uint64_t id) = 0;
  // True when the aircraft left the map and was removed.
  virtual bool remove_aircraft_off_map(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
};

}  // namespace sim::roles
