#pragma once

// What a stop order asks of the subsystems around it: the ground pose's
// flat-cell event, the rule set's switch for releasing a held locomotor,
// the spawn and slave managers, and the passengers of an open-topped
// transport. Calls run on the simulation thread with exclusive access to
// the world; an id is one the caller has just found stored.

#include <cstdint>

#include "sim/roles/forward.h"

namespace rules::ruleset {
class RuleSet;
}

namespace sim::command {

class StopNeighbours {
 public:
  virtual ~StopNeighbours() = default;

  // Whether the object is hidden on a flat cell by an event; a stop then
  // leaves it as it is.
  virtual bool hidden_on_flat_cell_event(const roles::Simulation& world, std::uint64_t id) const = 0;
  // Whether a stop releases the locomotor that an object holds another
  // object with.
  virtual bool stop_releases_held_locomotor(const rules::ruleset::RuleSet& rules) const = 0;
  // Clears the targets of the object's spawned children.
  virtual void clear_all_spawn_targets(roles::Simulation& world, std::uint64_t id) = 0;
  // The passengers of an open-topped transport take its target, here none;
  // may leave follow-ups.
  virtual void open_topped_passengers_take_no_target(roles::Simulation& world, roles::FrameInputs& inputs,
                                                     std::uint64_t id) = 0;
  // Resets the slave manager of a stopped unit; may leave follow-ups.
  virtual void reset_slave_manager(roles::Simulation& world, std::uint64_t id) = 0;
};

}  // namespace sim::command
