/*
 * Gives gates an empty saved record: it has a name but no fields, so any two compare equal.
 */
#pragma once

// A gate building's runtime.

#include <string_view>

namespace sim::gate_runtime {

struct BuildingGateRuntime {
  friend bool operator==(const BuildingGateRuntime&, const BuildingGateRuntime&) = default;

  static constexpr std::string_view kSavedName = "BuildingGateRuntime";
  template <class V>
  void fields(V&) {}
};

}  // namespace sim::gate_runtime
