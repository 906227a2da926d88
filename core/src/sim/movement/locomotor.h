#pragma once

// The locomotor an object moves with, as far as the object record reads it.

#include <cstdint>

#include "rules/locomotor_type.h"

namespace sim::movement::locomotor {

using rules::locomotor_type::LocomotorKind;

enum class MovementLayer : std::uint8_t { Ground, Bridge, Air, Underground };

enum class TunnelState : std::uint8_t { Idle, PreDigIn, DiggingIn, DugIn, Digging, PreDigOut, DiggingOut, DugOut };

struct LocomotorState {
  LocomotorKind kind = LocomotorKind::Drive;
  MovementLayer layer = MovementLayer::Ground;
  // The tunnel runtime's state; read only for the tunnel locomotor.
  TunnelState tunnel_state = TunnelState::Idle;

  friend bool operator==(const LocomotorState&, const LocomotorState&) = default;
};

// An aircraft's pitch (16.16 fixed point).
struct FlightAttitude {
  std::int32_t pitch = 0;
  friend bool operator==(const FlightAttitude&, const FlightAttitude&) = default;
};

}  // namespace sim::movement::locomotor
