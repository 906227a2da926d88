#pragma once

// The frame's commands applied to the world: each envelope the frame was
// handed, when due on this frame, is decoded and its order given to the
// objects of the house that sent it. An envelope that fails to decode, is
// not due yet, or orders an object its house does not own is dropped and
// counted; peer and replay input never stops the frame.

#include <cstdint>

#include "sim/roles/commands.h"

namespace sim::world::movement_wiring {
class MovementNeighbours;
}

namespace sim::command::due_commands {

using roles::FrameCompletion;
using roles::FrameInputs;
using roles::SessionCommandArgs;
using roles::Simulation;
using roles::StepResult;

class DueCommands final : public roles::Commands {
 public:
  // The neighbours are read through the pointer at each frame, so a match
  // that swaps its movement roles keeps them in step.
  explicit DueCommands(world::movement_wiring::MovementNeighbours* const& neighbours) : neighbours_(neighbours) {}

  StepResult<> session_commands(Simulation& world, FrameInputs& inputs, const SessionCommandArgs& session,
                                FrameCompletion& completion) override;
  StepResult<> admit_commands(Simulation& world, FrameInputs& inputs, const SessionCommandArgs& session,
                              FrameCompletion& completion) override;
  void clear_planning_token(Simulation& world, std::uint64_t id) override;

  // Envelopes dropped since the match began.
  std::uint64_t dropped() const { return dropped_; }

 private:
  world::movement_wiring::MovementNeighbours* const& neighbours_;
  std::uint64_t dropped_ = 0;
};

}  // namespace sim::command::due_commands
