/*
 * Gives two single-flag pieces of mover state their own types, so they compare by value and can go
 * through the save codec. OnBridge is handed over as a bare bool, while
 * RuntimeBridgeTransitionState passes its flag under a string key, so renaming that key or the
 * saved type name changes what is stored.
 */
#pragma once

// Bridge standing and the pending change of bridge layer.

#include <string_view>

#include <string_view>

#include "util/save_codec/forms.h"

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

// Saved as its truth value.
template <>
struct util::save_codec::NewtypeForm<sim::movement::movement_bridge::OnBridge> {
  static constexpr std::string_view kName = "OnBridge";
  using Inner = bool;
  static Inner get(const sim::movement::movement_bridge::OnBridge& v) { return v.value; }
  static void set(sim::movement::movement_bridge::OnBridge& v, Inner inner) { v.value = inner; }
};
