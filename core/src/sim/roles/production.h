#pragma once

// What the frame's factory step asks of production and factories. Runs on
// the simulation thread with exclusive access to the world.

#include "sim/roles/forward.h"

namespace sim::roles {

class Production {
 public:
  virtual ~Production() = default;

  virtual StepResult<> factories(Simulation& world, FrameInputs& inputs) = 0;
};

}  // namespace sim::roles
