/*
 * Keeps three flags of a sinking ship, comparable as a whole, and hands each one to a visitor
 * under a fixed name.
 */
#pragma once

// A sinking ship's state.

#include <string_view>

namespace sim::world::sinking {

struct SinkingState {
  bool active = false;
  bool sound_edge_seen = false;
  bool ice = false;
  friend bool operator==(const SinkingState&, const SinkingState&) = default;

  static constexpr std::string_view kSavedName = "SinkingState";
  template <class V>
  void fields(V& v) {
    v.field("active", active);
    v.field("sound_edge_seen", sound_edge_seen);
    v.field("ice", ice);
  }
};

}  // namespace sim::world::sinking
