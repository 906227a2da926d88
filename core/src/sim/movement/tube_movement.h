#pragma once

// Travel through a tube under a low bridge.

#include <cstdint>
#include <string_view>

#include "sim/components.h"

namespace sim::movement::tube_movement {

struct LowBridgeTubeMovementState {
  // The tube's index in the grid's tube list.
  std::uint16_t tube_id = 0;
  // The index of the next tube point.
  std::uint8_t cursor = 0;
  components::DriveCoord target;

  friend bool operator==(const LowBridgeTubeMovementState&, const LowBridgeTubeMovementState&) = default;

  static constexpr std::string_view kSavedName = "LowBridgeTubeMovementState";
  template <class V>
  void fields(V& v) {
    v.field("tube_id", tube_id);
    v.field("cursor", cursor);
    v.field("target", target);
  }
};

}  // namespace sim::movement::tube_movement
