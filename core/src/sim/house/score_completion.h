#pragma once

// The completion step that freezes the terminal score snapshot: the end of
// the first frame of a multiplayer match whose outcome is requested. The
// snapshot stays for the rest of the match. Overlays and animations are
// handed to the completion that owns them.

#include <cstdint>
#include <span>

#include "sim/house/score.h"
#include "sim/world/frame_hosts.h"

namespace sim::house::score {

class ScoreCompletion final : public world::frame_hosts::CompletionHost {
 public:
  explicit ScoreCompletion(world::frame_hosts::CompletionHost& rest) : rest_(rest) {}

  void finalize_overlays_and_navigation(world::Simulation& world,
                                        world::frame_completion::FrameCompletion& completion) override {
    rest_.finalize_overlays_and_navigation(world, completion);
  }
  void tick_entity_animations(world::Simulation& world, const rules::ruleset::RuleSet& rules) override {
    rest_.tick_entity_animations(world, rules);
  }
  bool take_terminal_score(world::Simulation& world, const rules::ruleset::RuleSet& rules) override;

  const TerminalScore& terminal_score_snapshot() const { return snapshot_; }
  // A restored match's snapshot.
  void restore(TerminalScore snapshot) { snapshot_ = std::move(snapshot); }

 private:
  world::frame_hosts::CompletionHost& rest_;
  TerminalScore snapshot_;
};

}  // namespace sim::house::score
