// Fresh locomotor runtimes and their state-hash folds.

#include "sim/locomotion/runtime_payload.h"

#include "sim/locomotion/runtime_fold.h"
#include "util/overloaded.h"
#include "util/panic.h"

namespace sim::locomotion::runtime_payload {

// Here head goes in before destination, while the hover fold takes destination first. The order is
// part of the hash, so swapping two writes changes the value for an unchanged state.
void WalkRuntime::fold_hash(util::state_hasher::StateHasher& h) const {
  runtime_fold::fold_optional_coord(h, head);
  runtime_fold::fold_optional_coord(h, destination);
  h.write_u8(moving);
  h.write_u8(animation_moving);
}

void HoverRuntime::fold_hash(util::state_hasher::StateHasher& h) const {
  runtime_fold::fold_optional_coord(h, destination);
  runtime_fold::fold_optional_coord(h, head);
  runtime_fold::fold_facing(h, facing);
  // The reals go in as bit patterns, so two values that compare equal but differ in bits, such as
  // 0.0 and -0.0, hash differently.
  h.write_u64(speed_request.bits());
  h.write_u64(speed_current.bits());
  h.write_u64(speed_mult.bits());
  h.write_u64(bob_offset.bits());
  h.write_u8(shove_turning);
  h.write_i32(shove_steps);
  h.write_u8(pushed);
}

// Only the Drive, Ship, Rocket and Tunnel cases use the frame; for the other kinds the result is
// the same whenever it is built.
LocomotorRuntimePayload LocomotorRuntimePayload::for_kind(LocomotorKind kind, std::int32_t frame) {
  switch (kind) {
    case LocomotorKind::Drive:
      return {DriveRuntime::fresh(frame)};
    case LocomotorKind::Ship:
      return {ShipRuntime::fresh(frame)};
    case LocomotorKind::Walk:
    case LocomotorKind::Mech:
      return {WalkRuntime{}};
    case LocomotorKind::Hover:
      return {Owned<HoverRuntime>()};
    case LocomotorKind::Fly:
      return {Owned<FlyRuntime>()};
    case LocomotorKind::Teleport:
      return {Owned<TeleportRuntime>()};
    case LocomotorKind::Rocket: {
      RocketRuntime rocket;
      // Both timers start at the creation frame with a duration of 0, so a new rocket begins with
      // no wait stored in either.
      rocket.mission_timer = timer::CdTimer::started(frame, 0);
      rocket.trailer_timer = timer::CdTimer::started(frame, 0);
      rocket.resubmit_latch = true;
      return {Owned<RocketRuntime>(rocket)};
    }
    case LocomotorKind::Jumpjet:
      return {
          Owned<JumpjetRuntime>(JumpjetRuntime::with_params(jumpjet_movement::JumpjetFlightParams::from_params({})))};
    case LocomotorKind::Tunnel: {
      TunnelRuntime tunnel;
      tunnel.dig_timer = timer::CdTimer::started(frame, 0);
      return {Owned<TunnelRuntime>(tunnel)};
    }
  }
  // The switch has no default, so a compiler that checks enum switches can point out a kind added
  // without a case.
  util::invariant_failed("a locomotor kind has a runtime");
}

// Tests which record is held, not which kind built it: a payload built for Walk also matches Mech.
// The cases must pair kinds with records as for_kind does.
bool LocomotorRuntimePayload::matches(LocomotorKind kind) const {
  switch (kind) {
    case LocomotorKind::Drive:
      return get_if<DriveRuntime>() != nullptr;
    case LocomotorKind::Ship:
      return get_if<ShipRuntime>() != nullptr;
    case LocomotorKind::Walk:
    case LocomotorKind::Mech:
      return get_if<WalkRuntime>() != nullptr;
    case LocomotorKind::Hover:
      return get_if<HoverRuntime>() != nullptr;
    case LocomotorKind::Fly:
      return get_if<FlyRuntime>() != nullptr;
    case LocomotorKind::Teleport:
      return get_if<TeleportRuntime>() != nullptr;
    case LocomotorKind::Rocket:
      return get_if<RocketRuntime>() != nullptr;
    case LocomotorKind::Jumpjet:
      return get_if<JumpjetRuntime>() != nullptr;
    case LocomotorKind::Tunnel:
      return get_if<TunnelRuntime>() != nullptr;
  }
  return false;
}

void LocomotorRuntimePayload::fold_hash(util::state_hasher::StateHasher& h) const {
  // Indexed by variant position, so the entries must follow the order of PayloadVariant:
  // HoverRuntime is at index 4 and gets tag 6, ShipRuntime at index 5 gets tag 8.
  static constexpr std::array<std::uint8_t, 9> kTags = {0, 1, 2, 4, 6, 8, 9, 10, 11};
  h.write_u8(kTags[runtime.index()]);
  // The generic overload takes the Owned alternatives and reaches the record through the pointer;
  // a record held inline needs an overload of its own.
  std::visit(util::overloaded::Overloaded{
                 [&](const DriveRuntime& r) { r.fold_hash(h); },
                 [&](const WalkRuntime& r) { r.fold_hash(h); },
                 [&](const ShipRuntime& r) { r.fold_hash(h); },
                 [&](const auto& held) { held->fold_hash(h); },
             },
             runtime);
}

}  // namespace sim::locomotion::runtime_payload
