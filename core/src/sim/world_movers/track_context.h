#pragma once

// What one Drive or Ship movement turn hands down from the movement step to
// the track arming and back: the mover, the frame's inputs, and three flags.

#include <cstdint>

#include "sim/world/frame_inputs.h"

namespace sim::world::track_context {

struct TrackMoveContext {
  std::uint64_t actor = 0;
  frame_inputs::FrameInputs& inputs;
  // Set when the object turn starts the movement step; clear when arming
  // re-enters it.
  bool entry = true;
  // Set when a second-stage answer re-enters the movement step.
  bool second_stage = false;
  // Carried through unchanged: while set, arming neither installs nor
  // changes the locomotor's track state and skips the accept's occupancy
  // test.
  bool plan = false;

  // The context of a re-entry from arming: entry and second stage clear.
  TrackMoveContext reentry() const {
    TrackMoveContext next{actor, inputs};
    next.entry = false;
    next.second_stage = false;
    next.plan = plan;
    return next;
  }
};

}  // namespace sim::world::track_context
