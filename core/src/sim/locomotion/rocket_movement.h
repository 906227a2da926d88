#pragma once

// The runtime of the rocket locomotor: target, timers, mission state, speed
// and pitch.

#include <cstdint>
#include <string_view>

#include "rules/saved_real.h"
#include "sim/components/components.h"
#include "sim/components/timer.h"
#include "util/state_hasher.h"

namespace sim::locomotion::rocket_movement {

using rules::saved_real::Real32;
using rules::saved_real::Real64;

struct RocketRuntime {
  // All zero: none.
  components::DriveCoord destination;
  // Times the pause, tilt and vertical take-off.
  timer::CdTimer mission_timer;
  // The duration the mission timer was last started with; 0: no timing.
  std::int32_t mission_timer_rate = 0;
  timer::CdTimer trailer_timer;
  // 0 none, 1 pause, 2 tilt, 3 gaining altitude, 4 flight, 5 closing in,
  // 6 vertical take-off.
  std::int32_t mission_state = 0;
  // Leptons a frame, as double bits.
  Real64 current_speed;
  bool resubmit_latch = false;
  bool spawner_is_elite = false;
  // Nose pitch in radians, positive up, as single bits.
  Real32 current_pitch;
  std::int32_t cruise_start_distance = 0;

  // The fields in saved order.
  void fold_hash(util::state_hasher::StateHasher& h) const;

  friend bool operator==(const RocketRuntime&, const RocketRuntime&) = default;

  static constexpr std::string_view kSavedName = "RocketRuntime";
  template <class V>
  void fields(V& v) {
    v.field("destination", destination);
    v.field("mission_timer", mission_timer);
    v.field("mission_timer_rate", mission_timer_rate);
    v.field("trailer_timer", trailer_timer);
    // A loaded trailer timer has run out: its saved duration is dropped.
    if constexpr (V::kKind == util::save_codec::VisitKind::Read || V::kKind == util::save_codec::VisitKind::JsonRead) {
      trailer_timer.duration = 0;
    }
    v.field("mission_state", mission_state);
    v.field("current_speed", current_speed);
    v.field("resubmit_latch", resubmit_latch);
    v.field("spawner_is_elite", spawner_is_elite);
    v.field("current_pitch", current_pitch);
    v.field("cruise_start_distance", cruise_start_distance);
  }
};

}  // namespace sim::locomotion::rocket_movement
