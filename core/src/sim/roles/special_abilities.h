#pragma once

// What the object turn and the frame's bomb and kamikaze steps ask of the
// special unit abilities. Calls run on the simulation thread with exclusive
// access to the world; an id is one the caller has just found stored.

#include <cstdint>

#include "sim/roles/forward.h"

namespace sim::roles {

class SpecialAbilities {
 public:
  virtual ~SpecialAbilities() = default;

  // A foot object's pending entry, then its parasite.
  virtual void foot_pending_entry_and_parasite(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                               bool row_flag) = 0;
  virtual StepResult<> update_unit_disguise(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // The bomb list and the kamikaze steps.
  virtual StepResult<> bomb_list(Simulation& world, FrameInputs& inputs) = 0;
  virtual StepResult<> kamikaze(Simulation& world, FrameInputs& inputs) = 0;
};

}  // namespace sim::roles
