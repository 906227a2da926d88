#pragma once

// The simulation runtime: one world paired with a shared reference to the
// match's immutable rules. The application lends the runtime to the
// simulation thread one frame at a time and keeps a presentation copy of it
// for drawing and picking.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>

#include "sim/intern/intern.h"
#include "sim/world/simulation.h"

namespace rules::ruleset {
class RuleSet;
}

namespace sim::runtime {

class SimRuntime {
 public:
  // The rules must be present.
  SimRuntime(world::Simulation world, std::shared_ptr<const rules::ruleset::RuleSet> rules);

  world::Simulation& world() { return world_; }
  const world::Simulation& world() const { return world_; }
  const rules::ruleset::RuleSet& rules() const { return *rules_; }
  const std::shared_ptr<const rules::ruleset::RuleSet>& shared_rules() const { return rules_; }

  // One frame of the world under the runtime's own rules; the other
  // arguments go to the frame driver unchanged.
  std::expected<world::SimFrameOutput, world::FrameAdvanceError> advance_frame(
      std::span<const world::EncodedCommand> commands, std::uint32_t tick_ms, bool skip_session_commands,
      world::FrameEffects effects);

  // The world's presentation copy, paired with a new reference to these
  // rules. The previous copy's world is consumed; its rules reference is
  // dropped.
  SimRuntime presentation_copy(std::optional<intern::InternedId> viewing_house, std::optional<SimRuntime> previous);

 private:
  world::Simulation world_;
  std::shared_ptr<const rules::ruleset::RuleSet> rules_;
};

}  // namespace sim::runtime
