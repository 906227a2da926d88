#pragma once

// A gate building's runtime.

#include <string_view>

#include "sim/subsystem_records/mission_timer.h"

namespace sim::gate_runtime {

struct BuildingGateRuntime {
  // How long the gate stays open.
  mission_timer::MissionTimer hold_timer;

  friend bool operator==(const BuildingGateRuntime&, const BuildingGateRuntime&) = default;

  static constexpr std::string_view kSavedName = "BuildingGateRuntime";
  template <class V>
  void fields(V& v) {
    v.field("hold_timer", hold_timer);
  }
};

}  // namespace sim::gate_runtime
