#pragma once

// What every step of one frame receives.

#include <cstdint>
#include <set>
#include <span>

#include "sim/world/frame_completion.h"
#include "sim/world/frame_effects.h"

namespace rules::ruleset {
class RuleSet;
}

namespace sim::world::frame_inputs {

struct FrameInputs {
  const rules::ruleset::RuleSet& rules;
  frame_effects::FrameEffects effects;
  std::uint32_t tick_ms = 0;
  // Empty at the start of a frame; replaced by the object pass, read by the
  // wake step.
  std::set<std::uint64_t> frame_entities;
};

struct SessionCommandArgs {
  std::span<const frame_completion::EncodedCommand> commands;
  // When true, step 0 applies none of them.
  bool skip_session_commands = false;
};

}  // namespace sim::world::frame_inputs
