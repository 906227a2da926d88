#pragma once

// The locomotor an object moves with, as far as the object record reads it.

#include <cstdint>
#include <string_view>

#include <array>
#include <string_view>

#include "util/save_codec/forms.h"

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

  static constexpr std::string_view kSavedName = "LocomotorState";
  template <class V>
  void fields(V& v) {
    v.field("kind", kind);
    v.field("layer", layer);
    v.field("tunnel_state", tunnel_state);
  }
};

// An aircraft's pitch (16.16 fixed point).
struct FlightAttitude {
  std::int32_t pitch = 0;
  friend bool operator==(const FlightAttitude&, const FlightAttitude&) = default;

  static constexpr std::string_view kSavedName = "FlightAttitude";
  template <class V>
  void fields(V& v) {
    v.field("pitch", pitch);
  }
};

}  // namespace sim::movement::locomotor

template <>
struct util::save_codec::EnumForm<sim::movement::locomotor::MovementLayer> {
  static constexpr std::string_view kName = "MovementLayer";
  static constexpr std::array<std::string_view, 4> kVariants = {"Ground", "Bridge", "Air", "Underground"};
};

template <>
struct util::save_codec::EnumForm<sim::movement::locomotor::TunnelState> {
  static constexpr std::string_view kName = "TunnelState";
  static constexpr std::array<std::string_view, 8> kVariants = {"Idle",    "PreDigIn",  "DiggingIn",  "DugIn",
                                                                "Digging", "PreDigOut", "DiggingOut", "DugOut"};
};
