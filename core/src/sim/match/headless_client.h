#pragma once

// The client of a world that runs without an application: nobody listens or
// looks, so every sound is taken and none played, the radar shows nothing,
// an outcome needs no presenting time, no planning mode is ever on and no
// network commands are exchanged. The headless program's frames run over it.

#include <cstddef>
#include <span>

#include "sim/world/frame_effects.h"

namespace sim::match {

// Takes each frame's events and plays none. The count restarts with each
// frame's list, at the end of its first logic step.
class HeadlessSound final : public world::frame_effects::SoundBoundary {
 public:
  void consume(const world::frame_effects::ClientWorld&, const rules::ruleset::RuleSet&,
               std::span<const world::frame_effects::SimSoundEvent>, std::size_t count) override {
    delivered_ = count;
  }
  std::size_t delivered() const override { return delivered_; }
  void restart() { delivered_ = 0; }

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

class HeadlessClient final : public world::frame_effects::FrameClient {
 public:
  world::frame_effects::SoundBoundary* sound() override { return &sound_; }
  world::frame_effects::TacticalRadarBoundary* tactical_radar() override { return &tactical_radar_; }
  world::frame_effects::OutcomeWaitBoundary* outcome_wait() override { return &outcome_wait_; }
  world::frame_effects::LocalPlanningBoundary* local_planning() override { return &local_planning_; }
  world::frame_effects::NetworkCommandBoundary* network_commands() override { return nullptr; }
  void before_logic() override { sound_.restart(); }

 private:
  HeadlessSound sound_;
  HeadlessTacticalRadar tactical_radar_;
  HeadlessOutcomeWait outcome_wait_;
  HeadlessLocalPlanning local_planning_;
};

}  // namespace sim::match
