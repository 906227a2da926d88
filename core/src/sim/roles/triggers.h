#pragma once

// What the object turn, the owner change and the frame's trigger and team
// steps ask of team scripts and triggers. Calls run on the simulation thread with exclusive
// access to the world; an error ends the frame.

#include <cstdint>

#include "sim/roles/forward.h"

namespace sim::roles {

class Triggers {
 public:
  virtual ~Triggers() = default;

  // The airborne cell tag event of the AI stage; queues follow-ups.
  virtual StepResult<> dispatch_airborne_cell_tag_event(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // The trigger poll and the team pass.
  virtual StepResult<> trigger_poll(Simulation& world, FrameInputs& inputs) = 0;
  virtual StepResult<> team_pass(Simulation& world, FrameInputs& inputs) = 0;

  // The owner change: the questions of the house-change routine. Calls
  // that take a house take its interned name.
  // Removes the object from its team when it belongs to one.
  virtual void team_remove_member(Simulation& world, std::uint64_t id) = 0;
};

}  // namespace sim::roles
