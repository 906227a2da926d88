#pragma once

// Travel through a tube under a low bridge.

namespace sim::movement::tube_movement {

struct LowBridgeTubeMovementState {
  friend bool operator==(const LowBridgeTubeMovementState&, const LowBridgeTubeMovementState&) = default;
};

}  // namespace sim::movement::tube_movement
