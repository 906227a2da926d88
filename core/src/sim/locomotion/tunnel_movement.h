#pragma once

// The runtime of the tunnel locomotor: its dig state, its destination and
// the dig timer.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "sim/components/components.h"
#include "sim/components/timer.h"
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

  // The digging unit's drawing; ordinary floating point, never read by the
  // simulation. p, the dig progress, is (rate - time left) / rate, 1 for a
  // rate of 0.

  // False while dug in, digging or before digging out.
  bool has_shadow() const;
  // The depth adjust to draw with.
  std::int32_t draw_z_adjust(std::int32_t frame, std::uint16_t body_facing, std::int32_t base_adjust) const;
  // The tilt in radians; none while idle.
  std::optional<float> draw_tilt(std::int32_t frame) const;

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

// Whether the two points (x, y) lie farther apart than one cell diagonal,
// by the retail square root against the root of 2 x 256^2.
bool beyond_cell_diagonal(const std::array<std::int32_t, 2>& a, const std::array<std::int32_t, 2>& b);

}  // namespace sim::locomotion::tunnel_movement

template <>
struct util::save_codec::EnumForm<sim::locomotion::tunnel_movement::TunnelState> {
  static constexpr std::string_view kName = "TunnelState";
  static constexpr std::array<std::string_view, 8> kVariants = {"Idle",    "PreDigIn",  "DiggingIn",  "DugIn",
                                                                "Digging", "PreDigOut", "DiggingOut", "DugOut"};
};
