#pragma once

// What the frame's first steps and the owner change ask of the player
// commands, the command queue and planning. Each runs on the simulation
// thread with exclusive access to the world; a step changes the completion
// only by its flags and counters.

#include <cstdint>

#include "sim/roles/forward.h"

namespace sim::roles {

class Commands {
 public:
  virtual ~Commands() = default;

  // Steps 0 to 10 of the session's commands.
  virtual StepResult<> session_commands(Simulation& world, FrameInputs& inputs, const SessionCommandArgs& session,
                                        FrameCompletion& completion) = 0;
  // The production changes and the admission of the queued commands; the
  // driver empties the list and runs the before-logic hook itself.
  virtual StepResult<> admit_commands(Simulation& world, FrameInputs& inputs, const SessionCommandArgs& session,
                                      FrameCompletion& completion) = 0;

  // The owner change: the questions of the house-change routine. Calls
  // that take a house take its interned name.
  virtual void clear_planning_token(Simulation& world, std::uint64_t id) = 0;
};

}  // namespace sim::roles
