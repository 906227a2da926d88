#pragma once

// A mission's countdown: the frame it started at and the frames it runs,
// both unsigned.

#include <cstdint>
#include <string_view>

namespace sim::mission_timer {

struct MissionTimer {
  std::uint32_t start_frame = 0;
  std::uint32_t duration = 0;

  friend bool operator==(const MissionTimer&, const MissionTimer&) = default;

  static constexpr std::string_view kSavedName = "MissionTimer";
  template <class V>
  void fields(V& v) {
    v.field("start_frame", start_frame);
    v.field("duration", duration);
  }
};

}  // namespace sim::mission_timer
