#pragma once

// Travel through a tube under a low bridge.

#include <string_view>

namespace sim::movement::tube_movement {

struct LowBridgeTubeMovementState {
  friend bool operator==(const LowBridgeTubeMovementState&, const LowBridgeTubeMovementState&) = default;

  static constexpr std::string_view kSavedName = "LowBridgeTubeMovementState";
  template <class V>
  void fields(V&) {}
};

}  // namespace sim::movement::tube_movement
