#pragma once

// The tilt of a drive or ship unit crossing from one ramp to another,
// smoothed over a few frames.

#include <cstdint>
#include <string_view>

#include "util/state_hasher.h"

namespace sim::locomotion::slope_transition {

struct SlopeTransitionState {
  std::uint8_t previous_slope = 0;
  std::uint8_t current_slope = 0;
  // -1 when not started.
  std::int32_t start_frame = -1;
  std::uint8_t transition_total = 0;

  // previous_slope, current_slope (unsigned 8-bit), start_frame (signed
  // 32-bit), transition_total (unsigned 8-bit).
  void fold_hash(util::state_hasher::StateHasher& h) const {
    h.write_u8(previous_slope);
    h.write_u8(current_slope);
    h.write_i32(start_frame);
    h.write_u8(transition_total);
  }

  friend bool operator==(const SlopeTransitionState&, const SlopeTransitionState&) = default;

  static constexpr std::string_view kSavedName = "SlopeTransitionState";
  template <class V>
  void fields(V& v) {
    v.field("previous_slope", previous_slope);
    v.field("current_slope", current_slope);
    v.field("start_frame", start_frame);
    v.field("transition_total", transition_total);
  }
};

}  // namespace sim::locomotion::slope_transition
