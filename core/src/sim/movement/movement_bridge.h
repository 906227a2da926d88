#pragma once

// Bridge standing and the pending change of bridge layer.

namespace sim::movement::movement_bridge {

struct OnBridge {
  bool value = false;
  friend bool operator==(OnBridge, OnBridge) = default;
};

struct RuntimeBridgeTransitionState {
  bool pending_mismatch = false;
  friend bool operator==(const RuntimeBridgeTransitionState&, const RuntimeBridgeTransitionState&) = default;
};

}  // namespace sim::movement::movement_bridge
