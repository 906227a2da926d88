#pragma once

// Bridge standing and the pending change of bridge layer.

#include <string_view>

namespace sim::movement::movement_bridge {

struct OnBridge {
  bool value = false;
  friend bool operator==(OnBridge, OnBridge) = default;
};

struct RuntimeBridgeTransitionState {
  bool pending_mismatch = false;
  friend bool operator==(const RuntimeBridgeTransitionState&, const RuntimeBridgeTransitionState&) = default;

  static constexpr std::string_view kSavedName = "RuntimeBridgeTransitionState";
  template <class V>
  void fields(V& v) {
    v.field("pending_mismatch", pending_mismatch);
  }
};

}  // namespace sim::movement::movement_bridge
