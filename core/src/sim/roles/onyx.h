#pragma once

// What the object turn asks of the Onyx extension features. Calls run on
// the simulation thread with exclusive access to the world; an id is one
// the caller has just found stored.

#include <cstdint>

#include "sim/roles/forward.h"

namespace sim::roles {

class Onyx {
 public:
  virtual ~Onyx() = default;

  // The foot duties before the movement stage: the firestorm (queues
  // follow-ups) and the tiberium heal.
  virtual void onyx_foot_firestorm(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual void onyx_foot_tiberium_heal(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
};

}  // namespace sim::roles
