#pragma once

// What the frame's first steps ask of the player commands and the command
// queue. Each runs on the simulation thread with exclusive access to the
// world and changes the completion only by its flags and counters.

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
};

}  // namespace sim::roles
