#pragma once

// The runtime of the jumpjet locomotor: the order, the flight phase, the
// type's flight parameters and the live flight state.

#include <cstdint>
#include <string_view>

#include "rules/jumpjet_params.h"
#include "rules/saved_real.h"
#include "sim/components/components.h"
#include "sim/game_entity/motion/facing_class.h"
#include "sim/intern/saved_as.h"
#include "util/state_hasher.h"

namespace sim::locomotion::jumpjet_movement {

using rules::saved_real::Real32;
using rules::saved_real::Real64;

struct JumpjetFlightParams {
  std::int32_t turn_rate = 0;
  // Leptons a frame.
  std::int32_t speed = 0;
  // Single bits: climb and descent a frame, fall a frame while crashing.
  Real32 climb_bits;
  Real32 crash_bits;
  // Cruising height in leptons.
  std::int32_t height = 0;
  Real32 accel_bits;
  Real32 wobbles_bits;
  std::int32_t deviation = 0;
  bool no_wobbles = false;

  // A type's jumpjet values: the speed from 16.16 to whole leptons, the
  // height not below 208.
  static JumpjetFlightParams from_params(const rules::jumpjet_params::JumpjetParams& params);

  friend bool operator==(const JumpjetFlightParams&, const JumpjetFlightParams&) = default;

  static constexpr std::string_view kSavedName = "JumpjetFlightParams";
  template <class V>
  void fields(V& v) {
    v.field("turn_rate", turn_rate);
    v.field("speed", speed);
    v.field("climb_bits", climb_bits);
    v.field("crash_bits", crash_bits);
    v.field("height", height);
    v.field("accel_bits", accel_bits);
    v.field("wobbles_bits", wobbles_bits);
    v.field("deviation", deviation);
    v.field("no_wobbles", no_wobbles);
  }
};

struct JumpjetFlight {
  // The direction of flight.
  movement::facing_class::FacingClass facing;
  // Double bits: leptons a frame, radians.
  Real64 current_speed_bits;
  Real64 target_speed_bits;
  // Leptons above the floor.
  std::int32_t target_height = 0;
  Real64 bob_phase_bits;

  friend bool operator==(const JumpjetFlight&, const JumpjetFlight&) = default;

  static constexpr std::string_view kSavedName = "JumpjetFlight";
  template <class V>
  void fields(V& v) {
    v.field("facing", facing);
    v.field("current_speed_bits", current_speed_bits);
    v.field("target_speed_bits", target_speed_bits);
    v.field("target_height", target_height);
    v.field("bob_phase_bits", bob_phase_bits);
  }
};

struct JumpjetRuntime {
  // All zero: none.
  components::DriveCoord destination;
  bool moving = false;
  // 0 grounded, 1 taking off, 2 hovering, 3 flying, 4 landing, 5 crashing,
  // 6 crashed.
  std::uint32_t phase = 0;
  JumpjetFlightParams params;
  JumpjetFlight flight;
  bool landing_latched = false;

  // A fresh runtime with the given parameters: the flight facing at 16384,
  // turning min(turn rate, 127) x 256 a frame, everything else zero.
  static JumpjetRuntime with_params(const JumpjetFlightParams& params);

  // The fields in saved order.
  void fold_hash(util::state_hasher::StateHasher& h) const;

  friend bool operator==(const JumpjetRuntime&, const JumpjetRuntime&) = default;

  static constexpr std::string_view kSavedName = "JumpjetRuntime";
  template <class V>
  void fields(V& v) {
    v.field("destination", destination);
    v.field("moving", moving);
    saved_as::integer_field<std::int32_t>(v, "phase", phase);
    v.field("params", params);
    v.field("flight", flight);
    v.field("landing_latched", landing_latched);
  }
};

}  // namespace sim::locomotion::jumpjet_movement
