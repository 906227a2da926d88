#pragma once

// The frame's commands applied to the world: each envelope the frame was
// handed is decoded and admitted to the do-list, and the do-list's due
// commands are dispatched house by house, each order given to the objects
// of the house that sent it. Commands due on a later frame wait there for
// it. An envelope that carries a native record is admitted as that record,
// which speaks for the house of its sender byte; it must come from that
// very house. An envelope that fails to decode, carries a record of another
// house or finds the do-list full is dropped and counted; a command the
// world refuses (one that orders an object its house does not own, say) is
// dropped and counted by its refusal code. Peer and replay input never
// stops the frame.
//
// The do-list is the world's `pending_commands`, saved with the world.

#include <array>
#include <cstdint>
#include <string>

#include "sim/command/command_effects.h"
#include "sim/command/control_groups.h"
#include "sim/command/order_neighbours.h"
#include "sim/command/stop_neighbours.h"
#include "sim/command_queue/do_list.h"
#include "sim/roles/commands.h"

namespace sim::world::movement_wiring {
class MovementNeighbours;
}

namespace sim::mission::retasking {
class RetaskingNeighbours;
}

namespace sim::command::due_commands {

using roles::FrameCompletion;
using roles::FrameInputs;
using roles::SessionCommandArgs;
using roles::Simulation;
using roles::StepResult;

// Refused commands by their refusal code.
using RefusalCounts = std::array<std::uint64_t, 256>;

class DueCommands final : public roles::Commands {
 public:
  // The neighbours are read through the pointer at each frame, so a match
  // that swaps its movement roles keeps them in step.
  // Orders retask through the retasking's radio and teams; the pending
  // effects make the changes of the kinds not built here.
  DueCommands(world::movement_wiring::MovementNeighbours* const& neighbours, StopNeighbours& stop,
              OrderNeighbours& orders, mission::retasking::RetaskingNeighbours& retasking,
              command_effects::PendingEffects& pending)
      : neighbours_(neighbours), retasking_(&retasking), stop_(&stop), orders_(&orders), pending_(&pending) {}

  StepResult<> session_commands(Simulation& world, FrameInputs& inputs, const SessionCommandArgs& session,
                                FrameCompletion& completion) override;
  StepResult<> admit_commands(Simulation& world, FrameInputs& inputs, const SessionCommandArgs& session,
                              FrameCompletion& completion) override;
  void clear_planning_token(Simulation& world, std::uint64_t id) override;

  // What stop orders ask of the subsystems around them.
  void set_stop_neighbours(StopNeighbours& stop) { stop_ = &stop; }
  // What orders ask of the subsystems around them.
  void set_order_neighbours(OrderNeighbours& orders) { orders_ = &orders; }
  // Replaces the subsystems that make the changes of kinds not built here;
  // without them those kinds are refused.
  void set_pending_effects(command_effects::PendingEffects* pending) { pending_ = pending; }

  // The local view's control groups, which the assignments change.
  const control_groups::ControlGroups& control_groups() const { return groups_; }

  // Envelopes dropped since the match began, refused ones among them.
  std::uint64_t dropped() const { return dropped_; }
  // Commands refused with the code since the match began.
  std::uint64_t refused(std::uint8_t code) const { return refusals_[code]; }
  // Why the last refused record or stopped dispatch was refused; empty
  // when none was.
  const std::string& last_refusal() const { return last_refusal_; }

 private:
  world::movement_wiring::MovementNeighbours* const& neighbours_;
  mission::retasking::RetaskingNeighbours* retasking_;
  StopNeighbours* stop_;
  OrderNeighbours* orders_;
  command_effects::PendingEffects* pending_;
  control_groups::ControlGroups groups_;
  std::uint64_t dropped_ = 0;
  RefusalCounts refusals_{};
  std::string last_refusal_;
};

}  // namespace sim::command::due_commands
