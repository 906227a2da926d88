#pragma once

// The in-out result of one object AI visit: a stop, or four activity flags
// that the steps only ever raise.

#include <cstdint>
#include <optional>
#include <string>

#include "sim/diagnostics/frame_error.h"
#include "sim/object_pass/object_turn.h"

namespace sim::world {
class Simulation;
}

namespace sim::unit_ai {

struct VisitReport {
  std::optional<world::frame_error::FrameAdvanceError> stop;
  bool first_activity = false;
  bool second_activity = false;
  bool owner_changed = false;
  bool fall_activity = false;

  // Installs a stop for the object at the world's frame; an earlier stop
  // is released.
  void set_stop(const world::Simulation& world, std::uint64_t id, std::string cause);

  // The object turn's three change flags. The receiver result's bit 0
  // (second activity) is the destroyed-structure flag and its bit 8 (first
  // activity) the bridge flag, as the structure tail's fire commit ORs
  // them; a landing fall raises the bridge flag too.
  world::object_turn::ChangeFlags change_flags() const {
    return {second_activity, first_activity || fall_activity, owner_changed};
  }
};

}  // namespace sim::unit_ai
