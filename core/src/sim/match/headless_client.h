#pragma once

// The client of a world that runs without an application: it plays no
// sound, shows no radar, presents no outcome, plans nothing locally and
// exchanges no network commands. The headless program's frames run over it.

#include "sim/world/frame_effects.h"

namespace sim::match {

class HeadlessClient final : public world::frame_effects::FrameClient {
 public:
  world::frame_effects::SoundBoundary* sound() override { return nullptr; }
  world::frame_effects::TacticalRadarBoundary* tactical_radar() override { return nullptr; }
  world::frame_effects::OutcomeWaitBoundary* outcome_wait() override { return nullptr; }
  world::frame_effects::LocalPlanningBoundary* local_planning() override { return nullptr; }
  world::frame_effects::NetworkCommandBoundary* network_commands() override { return nullptr; }
  void before_logic() override {}
};

}  // namespace sim::match
