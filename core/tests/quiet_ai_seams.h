#pragma once

// The AI turn's seams that tests leave quiet: no passive scan acquires and
// no vehicle's death is deferred.

#include <cstdint>

#include "sim/unit_ai/neighbours.h"

namespace quiet_ai_seams {

class QuietScansAndDeaths final : public sim::unit_ai::TargetScans, public sim::unit_ai::UnitDeaths {
 public:
  void passive_acquire_step(sim::world::Simulation&, sim::world::frame_inputs::FrameInputs&, std::uint64_t) override {}
  bool unit_death_count(sim::world::Simulation&, sim::world::frame_inputs::FrameInputs&, std::uint64_t) override {
    return false;
  }
};

}  // namespace quiet_ai_seams
