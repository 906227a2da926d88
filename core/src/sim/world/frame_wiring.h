#pragma once

// The world's logic steps: the host the frame driver calls for each of the
// 22 steps of a frame. The object pass runs over the world's object-pass
// host; the wake and fog steps run the world's modules over the hosts the
// animations and vision roles hand out; the disk-laser and ion-blast steps
// run the world's stores over the roles they reach; every other step goes
// to the role of its owner. Owns nothing.

#include <cstdint>

#include "sim/roles/frame_roles.h"
#include "sim/world/frame_hosts.h"

namespace sim::world::movement_wiring {
class MovementNeighbours;
}

namespace sim::world::frame_wiring {

using frame_completion::FrameCompletion;
using frame_hosts::StepResult;
using frame_inputs::FrameInputs;
using frame_inputs::SessionCommandArgs;

class WorldLogicSteps final : public frame_hosts::LogicStepHost {
 public:
  WorldLogicSteps(movement_wiring::MovementNeighbours& movement, const roles::FrameRoles& roles)
      : movement_(movement), roles_(roles) {}

  StepResult<> run_logic_step(Simulation& world, frame_step::FrameStep step, FrameInputs& inputs,
                              const SessionCommandArgs& session, FrameCompletion& completion) override;
  // The movement plans the object passes have applied so far.
  std::uint64_t applied_movement_plans() const { return applied_movement_plans_; }

 private:
  // The object pass: its frame entity set replaces the inputs' one and its
  // flags, with the spawn latch, are or-ed into the completion.
  StepResult<> object_pass(Simulation& world, FrameInputs& inputs, FrameCompletion& completion);

  movement_wiring::MovementNeighbours& movement_;
  roles::FrameRoles roles_;
  std::uint64_t applied_movement_plans_ = 0;
};

}  // namespace sim::world::frame_wiring
