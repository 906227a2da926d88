#pragma once

// The runtime of the fly locomotor: its target height, flight phases,
// destination, crash spin and speed fractions.

#include <cstdint>
#include <string_view>

#include "rules/saved_real.h"
#include "sim/components.h"
#include "util/state_hasher.h"

namespace sim::locomotion::fly_height {

using rules::saved_real::Real64;

struct FlyRuntime {
  // Height above the surface, in leptons, that the climb or descent reaches.
  std::int32_t target_height = 0;
  bool taking_off = false;
  bool landing = false;
  // All zero: no destination.
  components::DriveCoord destination;
  bool cruise_mode = false;
  bool moving = false;
  bool landing_effect_latched = false;
  bool airport_bound = false;
  std::int32_t fall_counter = 0;
  bool spinning = false;
  std::int32_t spin_rate = 0;
  // Speed fractions (0 to 1) as double bits.
  Real64 target_speed_bits;
  Real64 current_speed_bits;

  // target_height, the two phase flags, the destination, the four flags,
  // fall_counter, the two speeds and, while spinning, the spin rate.
  void fold_hash(util::state_hasher::StateHasher& h) const;

  friend bool operator==(const FlyRuntime&, const FlyRuntime&) = default;

  static constexpr std::string_view kSavedName = "FlyRuntime";
  template <class V>
  void fields(V& v) {
    v.field("target_height", target_height);
    v.field("taking_off", taking_off);
    v.field("landing", landing);
    v.field("destination", destination);
    v.field("cruise_mode", cruise_mode);
    v.field("moving", moving);
    v.field("landing_effect_latched", landing_effect_latched);
    v.field("airport_bound", airport_bound);
    v.field("fall_counter", fall_counter);
    v.field("spinning", spinning);
    v.field("spin_rate", spin_rate);
    v.field("target_speed_bits", target_speed_bits);
    v.field("current_speed_bits", current_speed_bits);
  }
};

}  // namespace sim::locomotion::fly_height
