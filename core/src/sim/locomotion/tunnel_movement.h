#pragma once

// The runtime of the tunnel locomotor: its dig state, its destination and
// the dig timer.

#include <array>
#include <cstdint>
#include <string_view>

#include "sim/components.h"
#include "sim/timer.h"
#include "util/save_codec/forms.h"
#include "util/state_hasher.h"

namespace sim::locomotion::tunnel_movement {

enum class TunnelState : std::uint8_t { Idle, PreDigIn, DiggingIn, DugIn, Digging, PreDigOut, DiggingOut, DugOut };

struct TunnelRuntime {
  TunnelState state = TunnelState::Idle;
  components::DriveCoord destination;
  timer::CdTimer dig_timer;
  // The frame count against which the dig animation's progress is scaled.
  std::int32_t dig_timer_rate = 0;

  // state (its index as signed 64-bit), destination x, y, z, the dig timer's
  // start and duration, dig_timer_rate (signed 32-bit each).
  void fold_hash(util::state_hasher::StateHasher& h) const;

  friend bool operator==(const TunnelRuntime&, const TunnelRuntime&) = default;

  static constexpr std::string_view kSavedName = "TunnelRuntime";
  template <class V>
  void fields(V& v) {
    v.field("state", state);
    v.field("destination", destination);
    v.field("dig_timer", dig_timer);
    v.field("dig_timer_rate", dig_timer_rate);
  }
};

}  // namespace sim::locomotion::tunnel_movement

template <>
struct util::save_codec::EnumForm<sim::locomotion::tunnel_movement::TunnelState> {
  static constexpr std::string_view kName = "TunnelState";
  static constexpr std::array<std::string_view, 8> kVariants = {"Idle",    "PreDigIn",  "DiggingIn",  "DugIn",
                                                                "Digging", "PreDigOut", "DiggingOut", "DugOut"};
};
