#pragma once

// The runtime of a locomotor kind, one variant per runtime record, and the
// walk and hover runtimes that live with it.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "rules/locomotor_type.h"
#include "rules/saved_real.h"
#include "sim/components/components.h"
#include "sim/game_entity/motion/facing_class.h"
#include "sim/locomotion/drive_locomotion.h"
#include "sim/locomotion/fly_height.h"
#include "sim/locomotion/jumpjet_movement.h"
#include "sim/locomotion/owned.h"
#include "sim/locomotion/rocket_movement.h"
#include "sim/locomotion/teleport_movement.h"
#include "sim/locomotion/tunnel_movement.h"
#include "util/save_codec/forms.h"
#include "util/state_hasher.h"

namespace sim::locomotion::runtime_payload {

using components::DriveCoord;
using rules::locomotor_type::LocomotorKind;
using rules::saved_real::Real64;

// The runtime that infantry and mechs share.
struct WalkRuntime {
  // The point the walker is stepping to now.
  std::optional<DriveCoord> head;
  // Where the walk ends.
  std::optional<DriveCoord> destination;
  bool moving = false;
  bool animation_moving = false;

  // head, destination, then moving and animation_moving (unsigned 8-bit).
  void fold_hash(util::state_hasher::StateHasher& h) const;

  friend bool operator==(const WalkRuntime&, const WalkRuntime&) = default;

  static constexpr std::string_view kSavedName = "WalkRuntime";
  template <class V>
  void fields(V& v) {
    v.field("head", head);
    v.field("destination", destination);
    v.field("moving", moving);
    v.field("animation_moving", animation_moving);
  }
};

struct HoverRuntime {
  static constexpr std::uint64_t kOne = 0x3FF0000000000000ull;

  std::optional<DriveCoord> destination;
  std::optional<DriveCoord> head;
  movement::facing_class::FacingClass facing;
  Real64 speed_request;
  Real64 speed_current;
  Real64 speed_mult = Real64::from_bits(kOne);
  Real64 bob_offset;
  bool shove_turning = false;
  std::int32_t shove_steps = 0;
  bool pushed = false;

  // destination, head, the facing, the four reals' bits (unsigned 64-bit),
  // shove_turning, shove_steps, pushed.
  void fold_hash(util::state_hasher::StateHasher& h) const;

  friend bool operator==(const HoverRuntime&, const HoverRuntime&) = default;

  static constexpr std::string_view kSavedName = "HoverRuntime";
  template <class V>
  void fields(V& v) {
    v.field("destination", destination);
    v.field("head", head);
    v.field("facing", facing);
    v.field("speed_request", speed_request);
    v.field("speed_current", speed_current);
    v.field("speed_mult", speed_mult);
    v.field("bob_offset", bob_offset);
    v.field("shove_turning", shove_turning);
    v.field("shove_steps", shove_steps);
    v.field("pushed", pushed);
  }
};

using drive_locomotion::DriveRuntime;
using drive_locomotion::ShipRuntime;
using fly_height::FlyRuntime;
using jumpjet_movement::JumpjetRuntime;
using owned::Owned;
using rocket_movement::RocketRuntime;
using teleport_movement::TeleportRuntime;
using tunnel_movement::TunnelRuntime;

// Variant order is the saved index; the drive, walk and ship runtimes are
// held inline, the others in allocations of their own.
using PayloadVariant =
    std::variant<DriveRuntime, WalkRuntime, Owned<TeleportRuntime>, Owned<RocketRuntime>, Owned<HoverRuntime>,
                 ShipRuntime, Owned<FlyRuntime>, Owned<JumpjetRuntime>, Owned<TunnelRuntime>>;

template <class T>
inline constexpr bool kHeldInline =
    std::is_same_v<T, DriveRuntime> || std::is_same_v<T, WalkRuntime> || std::is_same_v<T, ShipRuntime>;

struct LocomotorRuntimePayload {
  PayloadVariant runtime{};

  // A fresh runtime for the kind; Walk and Mech share the walk runtime.
  static LocomotorRuntimePayload for_kind(LocomotorKind kind, std::int32_t frame);

  // The runtime of type T (for the owned ones, the record itself), or null.
  template <class T>
  const T* get_if() const {
    if constexpr (kHeldInline<T>) {
      return std::get_if<T>(&runtime);
    } else {
      const auto* held = std::get_if<Owned<T>>(&runtime);
      return held != nullptr ? &**held : nullptr;
    }
  }
  template <class T>
  T* get_if() {
    return const_cast<T*>(std::as_const(*this).get_if<T>());
  }

  // Whether the payload is the one that the kind runs on.
  bool matches(LocomotorKind kind) const;

  // The payload's tag byte (Drive 0, Walk 1, Teleport 2, Rocket 4, Hover 6,
  // Ship 8, Fly 9, Jumpjet 10, Tunnel 11), then the runtime's fold.
  void fold_hash(util::state_hasher::StateHasher& h) const;

  friend bool operator==(const LocomotorRuntimePayload&, const LocomotorRuntimePayload&) = default;
};

}  // namespace sim::locomotion::runtime_payload

template <>
struct util::save_codec::VariantForm<sim::locomotion::runtime_payload::PayloadVariant> {
  static constexpr std::string_view kName = "LocomotorRuntimePayload";
  static constexpr std::array<VariantInfo, 9> kVariants = {{
      {"Drive", VariantKind::Newtype},
      {"Walk", VariantKind::Newtype},
      {"Teleport", VariantKind::Newtype},
      {"Rocket", VariantKind::Newtype},
      {"Hover", VariantKind::Newtype},
      {"Ship", VariantKind::Newtype},
      {"Fly", VariantKind::Newtype},
      {"Jumpjet", VariantKind::Newtype},
      {"Tunnel", VariantKind::Newtype},
  }};
};

// Saved as its variant index and the runtime record.
template <>
struct util::save_codec::ProxyForm<sim::locomotion::runtime_payload::LocomotorRuntimePayload> {
  using Proxy = sim::locomotion::runtime_payload::PayloadVariant;
  static const Proxy& to_proxy(const sim::locomotion::runtime_payload::LocomotorRuntimePayload& payload) {
    return payload.runtime;
  }
  static void from_proxy(sim::locomotion::runtime_payload::LocomotorRuntimePayload& payload, Proxy&& read) {
    payload.runtime = std::move(read);
  }
};
