#pragma once

// A gate building's runtime.

namespace sim::gate_runtime {

struct BuildingGateRuntime {
  friend bool operator==(const BuildingGateRuntime&, const BuildingGateRuntime&) = default;
};

}  // namespace sim::gate_runtime
