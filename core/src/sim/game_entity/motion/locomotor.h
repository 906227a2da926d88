#pragma once

// The locomotor an object moves with: its kind, power, movement layer, the
// type's movement facts, the kind's runtime and the locomotor stashed
// beneath it during a piggyback.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "rules/locomotor_type.h"
#include "sim/game_entity/motion/fixed16.h"
#include "sim/locomotion/runtime_payload.h"
#include "sim/locomotion/tunnel_movement.h"
#include "util/error.h"
#include "util/native_x87.h"
#include "util/save_codec/forms.h"
#include "util/state_hasher.h"

namespace rules::object_type {
struct ObjectType;
}

namespace sim::movement::locomotor {

using components::DriveCoord;
using locomotion::drive_locomotion::DriveLocomotionRuntime;
using locomotion::drive_locomotion::ShipLocomotionRuntime;
using locomotion::jumpjet_movement::JumpjetFlightParams;
using locomotion::runtime_payload::LocomotorRuntimePayload;
using locomotion::track_process::TrackProgress;
using locomotion::tunnel_movement::TunnelState;
using rules::locomotor_type::LocomotorKind;
using rules::locomotor_type::MovementZone;
using rules::locomotor_type::SpeedType;

enum class MovementLayer : std::uint8_t { Ground, Bridge, Air, Underground };

struct LocomotorState;

// An update of the drive or ship track state of a layer that may be stashed.
namespace track_mutation {
struct Destination {
  std::optional<DriveCoord> value;
};
struct Head {
  std::optional<DriveCoord> value;
};
struct Progress {
  TrackProgress value;
};
struct Valid {
  bool value = false;
};
struct TurnLatched {
  bool value = false;
};
// Drive states only.
struct DriveStraight {
  bool value = false;
};
struct TargetFractionNative {
  util::native_x87::NativeF64Bits value;
};
}  // namespace track_mutation

using TrackStateMutation =
    std::variant<track_mutation::Destination, track_mutation::Head, track_mutation::Progress, track_mutation::Valid,
                 track_mutation::TurnLatched, track_mutation::DriveStraight, track_mutation::TargetFractionNative>;

// The selected drive or ship track state.
using TrackRuntimeRef = std::variant<DriveLocomotionRuntime*, ShipLocomotionRuntime*>;
using ConstTrackRuntimeRef = std::variant<const DriveLocomotionRuntime*, const ShipLocomotionRuntime*>;

// The owned locomotor stashed beneath the one in force; it owns the rest of
// the chain beneath it. Copies are deep.
// The deepest chain of stashed locomotors a save may hold.
inline constexpr std::size_t kMaxPiggybackDepth = 64;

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

  // Selects the track state in this stash chain (the ship one when `ship`)
  // and applies the mutation; answers whether one was selected. A
  // DriveStraight mutation that selects a ship state stops the program.
  bool apply_track_state_mutation(bool ship, const TrackStateMutation& mutation);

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

  // Construction and replacement.

  // A fresh state of the type's locomotor kind, powered, on the air layer
  // for Fly, Jumpjet and Rocket and the ground layer otherwise, its runtime
  // seeded from the type.
  static LocomotorState from_object_type(const rules::object_type::ObjectType& type, std::int32_t frame);
  // When the new type's kind differs from `old_kind`, a fresh state of the
  // new type on the same layer; the old state and its stash are dropped.
  void change_type_binding(LocomotorKind old_kind, const rules::object_type::ObjectType& new_type, std::int32_t frame);
  // Stashes the state in force under a fresh one of the new kind that keeps
  // the layer and the type's movement facts; answers true.
  bool begin_piggyback(LocomotorKind new_kind, std::int32_t frame);
  // As begin_piggyback, then seeds the new runtime from the type (a jumpjet
  // runtime from the given parameters when present).
  bool begin_piggyback_linked(LocomotorKind new_kind, const rules::object_type::ObjectType& type, std::int32_t frame,
                              const std::optional<JumpjetFlightParams>& jumpjet);
  // Puts `top` in force with the previous state (and its chain) beneath it;
  // a stash that `top` carried is dropped.
  void suspend_beneath(LocomotorState top);

  // Queries and updates of the layer in force.

  LocomotorKind active_kind() const { return kind; }
  std::optional<bool> walk_is_moving() const;
  std::optional<std::optional<DriveCoord>> walk_destination() const;
  // A present non-zero coordinate becomes the destination and sets moving;
  // otherwise the destination is cleared, and moving too without a head.
  void set_walk_destination(const std::optional<DriveCoord>& destination);
  // Mechs only: (0, 0, 0) clears the destination, another sets it; moving is
  // set either way.
  void mech_move_to(const DriveCoord& destination);
  // The walk head of a walker or mech, or the hover head.
  std::optional<std::optional<DriveCoord>> step_head() const;
  std::optional<util::native_x87::NativeF64Bits> current_fly_speed() const;
  // (taking_off, landing).
  std::optional<std::pair<bool, bool>> fly_phase_callbacks() const;
  locomotion::rocket_movement::RocketRuntime* rocket_runtime_mut();
  // The tunnel runtime while the kind is Tunnel with its payload, else null.
  const locomotion::tunnel_movement::TunnelRuntime* tunnel_runtime() const;
  const locomotion::jumpjet_movement::JumpjetRuntime* jumpjet_runtime() const;
  // Down the chain: the first teleport runtime with a chrono record.
  const locomotion::teleport_movement::TeleportRuntime* warp_teleport() const;
  // Down the chain: the armed warp of the first teleport runtime with one.
  const locomotion::teleport_movement::TeleportState* teleport_effect_state() const;
  // Down the chain, the first teleport runtime: clears requested; a warp in
  // phase Relocate is removed, any other loses its destination.
  void teleport_process_stop();

  // Track state of a drive (`ship` false) or ship locomotor, possibly
  // stashed: the first layer of that kind down the chain, when its payload
  // matches and holds a retained state.

  std::optional<ConstTrackRuntimeRef> selected_track_runtime(bool ship) const;
  std::optional<TrackRuntimeRef> selected_track_runtime(bool ship);
  bool has_track_state(bool ship) const { return selected_track_runtime(ship).has_value(); }
  std::optional<std::optional<DriveCoord>> track_destination(bool ship) const;
  std::optional<std::optional<DriveCoord>> track_head(bool ship) const;
  std::optional<TrackProgress> track_progress(bool ship) const;
  std::optional<bool> track_valid(bool ship) const;
  std::optional<bool> track_turn_latched(bool ship) const;
  std::optional<bool> drive_straight() const;
  std::optional<util::native_x87::NativeF64Bits> track_target_fraction_native(bool ship) const;
  // Each answers whether it wrote.
  bool store_track_destination(bool ship, const std::optional<DriveCoord>& destination);
  bool store_track_head(bool ship, const std::optional<DriveCoord>& head);
  bool store_track_progress(bool ship, const TrackProgress& progress);
  bool store_track_valid(bool ship, bool valid);
  bool store_track_turn_latched(bool ship, bool latched);
  bool store_track_target_fraction_native(bool ship, util::native_x87::NativeF64Bits fraction);
  bool store_drive_straight(bool straight);
  // The layer in force only: a Drive or Ship state with its payload gets the
  // reset track state when it has none (answers true); any other, false.
  bool ensure_installed_track_state();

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

// Power-off of a locomotor: the hover and fly power-offs first, else the
// state's powered flag.
class LocomotorPowerHost {
 public:
  virtual ~LocomotorPowerHost() = default;
  // Powers off a hovering entity; whether it handled the entity.
  virtual bool hover_power_off(std::uint64_t id) = 0;
  // The same for flying entities.
  virtual bool fly_power_off(std::uint64_t id) = 0;
  // The entity's locomotor, null when it has none or is not in the store.
  virtual LocomotorState* locomotor_mut(std::uint64_t id) = 0;
};

void locomotor_power_off(LocomotorPowerHost& world, std::uint64_t id);

// Whether an object is moving now, by locomotor family, from the facts the
// movement pass gathers each turn.
namespace ready_state {
struct Track {
  bool body_turning = false;
  bool travelling = false;
  bool head_present = false;
  std::int32_t current_speed = 0;
};
struct Drive : Track {};
struct Ship : Track {};
struct Hover {
  bool has_destination_or_head = false;
  util::native_x87::NativeF64Bits requested_speed;
};
struct Walk {
  bool moving = false;
  bool head_present = false;
  util::native_x87::NativeF64Bits speed_factor;
};
struct Teleport {
  std::uint8_t is_moving = 0;
};
struct Jumpjet {
  std::int32_t flight_state = 0;
};
struct Tunnel {
  TunnelState state = TunnelState::Idle;
};
struct Mech {
  bool body_turning = false;
  bool walking = false;
};
}  // namespace ready_state

struct LocomotorReadyState {
  std::variant<ready_state::Drive, ready_state::Ship, ready_state::Hover, ready_state::Walk, ready_state::Teleport,
               ready_state::Jumpjet, ready_state::Tunnel, ready_state::Mech>
      facts;

  bool is_moving_now() const;
};

// An aircraft's pitch (16.16 fixed point).
struct FlightAttitude {
  std::int32_t pitch = 0;
  friend bool operator==(const FlightAttitude&, const FlightAttitude&) = default;

  // The pitch is saved as its fixed-point record.
  static constexpr std::string_view kSavedName = "FlightAttitude";
  template <class V>
  void fields(V& v) {
    using util::save_codec::VisitKind;
    ground_pose::FixedI32 saved{pitch};
    v.field("pitch", saved);
    if constexpr (V::kKind == VisitKind::Read || V::kKind == VisitKind::JsonRead || V::kKind == VisitKind::Describe) {
      pitch = saved.bits;
    }
  }
};

}  // namespace sim::movement::locomotor

template <>
struct util::save_codec::EnumForm<sim::movement::locomotor::MovementLayer> {
  static constexpr std::string_view kName = "MovementLayer";
  static constexpr std::array<std::string_view, 4> kVariants = {"Ground", "Bridge", "Air", "Underground"};
};

namespace sim::movement::locomotor {
// The saved wrapper of a stashed state, "StashedLocomotor": the state
// itself, with no bytes of its own. It borrows the state it writes and owns
// the state it reads.
struct StashedLayer {
  const LocomotorState* written = nullptr;
  std::unique_ptr<LocomotorState> read;
};
}  // namespace sim::movement::locomotor

template <>
struct util::save_codec::NewtypeForm<sim::movement::locomotor::StashedLayer> {
  static constexpr std::string_view kName = "StashedLocomotor";
  using Inner = sim::movement::locomotor::LocomotorState;
  static const Inner& get(const sim::movement::locomotor::StashedLayer& layer);
  static void set(sim::movement::locomotor::StashedLayer& layer, Inner&& inner);
};

// Saved as an optional wrapped state. A read chain of stashed locomotors
// nests at most kMaxPiggybackDepth deep.
template <>
struct util::save_codec::ProxyForm<sim::movement::locomotor::StashedLocomotor> {
  using Proxy = std::optional<sim::movement::locomotor::StashedLayer>;
  static Proxy to_proxy(const sim::movement::locomotor::StashedLocomotor& stash);
  static util::Result<> from_proxy(sim::movement::locomotor::StashedLocomotor& stash, Proxy&& read);
};
