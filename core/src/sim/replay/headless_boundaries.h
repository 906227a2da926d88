#pragma once

// The client boundaries of the headless program: nobody listens or looks,
// so every sound is taken and none played, the radar shows nothing, an
// outcome needs no presenting time and no planning mode is ever on. One set
// serves one frame (the sound count restarts with each frame's list).

#include <cstddef>
#include <span>

#include "sim/world/frame_effects.h"

namespace sim::replay::headless_boundaries {

class HeadlessSound final : public world::frame_effects::SoundBoundary {
 public:
  void consume(const world::frame_effects::ClientWorld&, const rules::ruleset::RuleSet&,
               std::span<const world::frame_effects::SimSoundEvent>, std::size_t count) override {
    delivered_ = count;
  }
  std::size_t delivered() const override { return delivered_; }

 private:
  std::size_t delivered_ = 0;
};

class HeadlessTacticalRadar final : public world::frame_effects::TacticalRadarBoundary {
 public:
  void set_available(const world::frame_effects::ClientWorld&, const rules::ruleset::RuleSet&, bool) override {}
};

class HeadlessOutcomeWait final : public world::frame_effects::OutcomeWaitBoundary {
 public:
  bool wait_complete(world::frame_effects::HouseOutcomeKind) override { return true; }
};

class HeadlessLocalPlanning final : public world::frame_effects::LocalPlanningBoundary {
 public:
  bool planning_active() const override { return false; }
};

struct HeadlessBoundaries {
  HeadlessSound sound;
  HeadlessTacticalRadar tactical_radar;
  HeadlessOutcomeWait outcome_wait;
  HeadlessLocalPlanning local_planning;

  // Lends the boundaries to one frame's effects.
  void lend(world::frame_effects::FrameEffects& effects) {
    effects.sound_override = &sound;
    effects.tactical_radar_override = &tactical_radar;
    effects.outcome_wait_override = &outcome_wait;
    effects.local_planning_override = &local_planning;
  }
};

}  // namespace sim::replay::headless_boundaries
