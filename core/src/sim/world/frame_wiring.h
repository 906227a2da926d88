#pragma once

// The world's logic steps: the host the frame driver calls for each of the
// 22 steps of a frame. The object pass runs over the world's object-pass
// host; the wake and fog steps run the world's modules over the hosts the
// neighbours hand out; the disk-laser and ion-blast steps run over the
// strike services; every other step belongs to a subsystem the world does
// not hold yet and goes to StepNeighbours. Owns nothing.

#include <cstdint>

#include "sim/world/frame_hosts.h"
#include "sim/world/movement_wiring.h"
#include "sim/world/object_pass_wiring.h"
#include "sim/world/sim_frame_upkeep.h"
#include "sim/world/strike_services.h"

namespace sim::world::frame_wiring {

using frame_completion::FrameCompletion;
using frame_hosts::StepResult;
using frame_inputs::FrameInputs;
using frame_inputs::SessionCommandArgs;

// The steps, and the parts of steps, of subsystems not built yet. Each runs
// on the simulation thread with exclusive access to the world; a step
// changes the completion only by setting its flags and counters as its
// subsystem reports them.
class StepNeighbours {
 public:
  virtual ~StepNeighbours() = default;
  // Steps 0 to 10, 12 and 13, in frame order.
  virtual StepResult<> session_commands(Simulation& world, FrameInputs& inputs, const SessionCommandArgs& session,
                                        FrameCompletion& completion) = 0;
  // The production changes and the admission of the queued commands; the
  // driver empties the list and runs the before-logic hook itself.
  virtual StepResult<> admit_commands(Simulation& world, FrameInputs& inputs, const SessionCommandArgs& session,
                                      FrameCompletion& completion) = 0;
  virtual StepResult<> trigger_poll(Simulation& world, FrameInputs& inputs) = 0;
  virtual StepResult<> shroud(Simulation& world, FrameInputs& inputs) = 0;
  virtual StepResult<> lighting(Simulation& world, FrameInputs& inputs) = 0;
  virtual StepResult<> ice_growth(Simulation& world, FrameInputs& inputs) = 0;
  virtual StepResult<> ore_growth(Simulation& world, FrameInputs& inputs) = 0;
  virtual StepResult<> ice_solidify(Simulation& world, FrameInputs& inputs) = 0;
  virtual StepResult<> bomb_list(Simulation& world, FrameInputs& inputs) = 0;
  virtual StepResult<> kamikaze(Simulation& world, FrameInputs& inputs) = 0;
  virtual StepResult<> team_pass(Simulation& world, FrameInputs& inputs) = 0;
  virtual StepResult<> lightning_storm(Simulation& world, FrameInputs& inputs, FrameCompletion& completion) = 0;
  virtual StepResult<> radiation(Simulation& world, FrameInputs& inputs) = 0;
  // The world's latch of entities spawned during the object pass, cleared
  // as it is taken.
  virtual bool take_spawned_during_pass(Simulation& world) = 0;
  // The hosts of the wake and fog steps for this frame.
  virtual sim_frame_upkeep::WakeHost& wake_host(Simulation& world, FrameInputs& inputs) = 0;
  virtual sim_frame_upkeep::FogHost& fog_host(Simulation& world, FrameInputs& inputs) = 0;
  // Steps 17, 18, 20 and 21, in frame order.
  virtual StepResult<> terrain_navigation(Simulation& world, FrameInputs& inputs) = 0;
  virtual StepResult<> local_anims(Simulation& world, FrameInputs& inputs) = 0;
  virtual StepResult<> crate_regen(Simulation& world, FrameInputs& inputs, FrameCompletion& completion) = 0;
  virtual StepResult<> factories(Simulation& world, FrameInputs& inputs) = 0;
};

class WorldLogicSteps final : public frame_hosts::LogicStepHost {
 public:
  WorldLogicSteps(movement_wiring::MovementNeighbours& movement, object_pass_wiring::TurnNeighbours& turns,
                  StepNeighbours& steps, strike_services::StrikeServices& strikes)
      : movement_(movement), turns_(turns), steps_(steps), strikes_(strikes) {}

  StepResult<> run_logic_step(Simulation& world, frame_step::FrameStep step, FrameInputs& inputs,
                              const SessionCommandArgs& session, FrameCompletion& completion) override;
  // The movement plans the object passes have applied so far.
  std::uint64_t applied_movement_plans() const { return applied_movement_plans_; }

 private:
  // The object pass: its frame entity set replaces the inputs' one and its
  // flags, with the spawn latch, are or-ed into the completion.
  StepResult<> object_pass(Simulation& world, FrameInputs& inputs, FrameCompletion& completion);

  movement_wiring::MovementNeighbours& movement_;
  object_pass_wiring::TurnNeighbours& turns_;
  StepNeighbours& steps_;
  strike_services::StrikeServices& strikes_;
  std::uint64_t applied_movement_plans_ = 0;
};

}  // namespace sim::world::frame_wiring
