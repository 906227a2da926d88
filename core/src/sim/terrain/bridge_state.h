#pragma once

// The run-time state of the map's bridges: their strength, one endpoint
// record per bridge, the size pair the zones take as their source and
// whether bridges can be destroyed.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/pathfinding/bridge_records.h"

namespace sim::bridge_state {

using pathfinding::bridge_records::BridgeEndpointRecord;
using pathfinding::bridge_records::BridgeRecordKind;

struct BridgeRuntimeState {
  std::int32_t bridge_strength = 0;
  // In the order the map keeps them.
  std::vector<BridgeEndpointRecord> endpoint_records;
  std::optional<std::pair<std::int32_t, std::int32_t>> native_zone_source_size;
  bool bridge_destroyable_flag = false;

  friend bool operator==(const BridgeRuntimeState&, const BridgeRuntimeState&) = default;

  static constexpr std::string_view kSavedName = "BridgeRuntimeState";
  template <class V>
  void fields(V& v) {
    v.field("bridge_strength", bridge_strength);
    v.field("endpoint_records", endpoint_records);
    v.field("native_zone_source_size", native_zone_source_size);
    v.field("bridge_destroyable_flag", bridge_destroyable_flag);
  }
};

}  // namespace sim::bridge_state
