#pragma once

// The locomotor an object moves with: its kind, power, movement layer, the
// type's movement facts, the kind's runtime and the locomotor stashed
// beneath it during a piggyback.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "rules/locomotor_type.h"
#include "sim/locomotion/runtime_payload.h"
#include "sim/locomotion/tunnel_movement.h"
#include "util/save_codec/forms.h"
#include "util/state_hasher.h"

namespace sim::movement::locomotor {

using locomotion::runtime_payload::LocomotorRuntimePayload;
using locomotion::tunnel_movement::TunnelState;
using rules::locomotor_type::LocomotorKind;
using rules::locomotor_type::MovementZone;
using rules::locomotor_type::SpeedType;

enum class MovementLayer : std::uint8_t { Ground, Bridge, Air, Underground };

struct LocomotorState;

// The owned locomotor stashed beneath the one in force; it owns the rest of
// the chain beneath it. Copies are deep.
class StashedLocomotor {
 public:
  StashedLocomotor();
  explicit StashedLocomotor(LocomotorState state);
  StashedLocomotor(const StashedLocomotor& other);
  StashedLocomotor& operator=(const StashedLocomotor& other);
  StashedLocomotor(StashedLocomotor&&) noexcept;
  StashedLocomotor& operator=(StashedLocomotor&&) noexcept;
  ~StashedLocomotor();

  bool has_value() const { return state_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  const LocomotorState* get() const { return state_.get(); }
  LocomotorState* get() { return state_.get(); }
  const LocomotorState& operator*() const { return *state_; }
  LocomotorState& operator*() { return *state_; }
  const LocomotorState* operator->() const { return state_.get(); }
  LocomotorState* operator->() { return state_.get(); }
  void reset();

  // The saved form's view: none, or the nested state.
  const std::unique_ptr<LocomotorState>& boxed() const { return state_; }
  std::unique_ptr<LocomotorState>& boxed() { return state_; }

  friend bool operator==(const StashedLocomotor& a, const StashedLocomotor& b);

 private:
  std::unique_ptr<LocomotorState> state_;
};

struct LocomotorState {
  LocomotorKind kind = LocomotorKind::Drive;
  // Cleared by a power-off.
  bool powered = true;
  StashedLocomotor piggyback{};
  LocomotorRuntimePayload runtime_payload{};
  MovementLayer layer = MovementLayer::Ground;
  // The type's BalloonHover, speed type and movement zone.
  bool balloon_hover = false;
  SpeedType speed_type = SpeedType::Invalid;
  MovementZone movement_zone = MovementZone::Invalid;

  // The tunnel runtime while the kind is Tunnel with its payload, else null.
  const locomotion::tunnel_movement::TunnelRuntime* tunnel_runtime() const;

  // Layer by layer from the one in force: kind, powered, layer,
  // balloon_hover (unsigned 8-bit), speed_type (its variant index, 64-bit),
  // movement_zone (signed 8-bit), the payload's tag and fold, then 1 before
  // the next stashed layer or 0 after the last.
  void fold_hash(util::state_hasher::StateHasher& h) const;

  friend bool operator==(const LocomotorState&, const LocomotorState&) = default;

  static constexpr std::string_view kSavedName = "LocomotorState";
  template <class V>
  void fields(V& v) {
    v.field("kind", kind);
    v.field("powered", powered);
    v.field("piggyback", piggyback);
    v.field("runtime_payload", runtime_payload);
    v.field("layer", layer);
    v.field("balloon_hover", balloon_hover);
    v.field("speed_type", speed_type);
    v.field("movement_zone", movement_zone);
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

// Saved as an optional nested state.
template <>
struct util::save_codec::ProxyForm<sim::movement::locomotor::StashedLocomotor> {
  using Proxy = std::unique_ptr<sim::movement::locomotor::LocomotorState>;
  static const Proxy& to_proxy(const sim::movement::locomotor::StashedLocomotor& stash) { return stash.boxed(); }
  static void from_proxy(sim::movement::locomotor::StashedLocomotor& stash, Proxy&& read) {
    stash.boxed() = std::move(read);
  }
};
