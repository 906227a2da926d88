#pragma once

// A sinking ship's state.

namespace sim::world::sinking {

struct SinkingState {
  bool active = false;
  bool sound_edge_seen = false;
  bool ice = false;
  friend bool operator==(const SinkingState&, const SinkingState&) = default;
};

}  // namespace sim::world::sinking
