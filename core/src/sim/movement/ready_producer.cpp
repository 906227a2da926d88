/*
 * Condenses a mover's locomotor into a small comparable record and answers from it whether the
 * mover is moving. What flags, speed and wide mean depends on the record's kind, so the switch
 * that fills them and the switch in is_moving_now must change together. Fly and Rocket have no
 * record and are answered straight from the locomotor.
 */
#include "sim/movement/ready_producer.h"

#include "sim/game_entity/game_entity.h"
#include "sim/locomotion/track_head.h"
#include "sim/movement/motion_query.h"
#include "util/native_x87.h"

namespace sim::movement::ready_producer {

namespace {

using game_entity::GameEntity;
using rules::locomotor_type::LocomotorKind;
namespace rp = locomotion::runtime_payload;

using util::native_x87::kF64ExponentMask;
using util::native_x87::kF64FractionMask;
using util::native_x87::kF64Sign;

constexpr std::uint64_t kF64One = 0x3FF0000000000000ull;
// The Teleport moving byte and the Jumpjet phase are read without it.
constexpr std::int32_t kBit1 = 0x02;

// The caller must have checked that the entity has a locomotor. Null when the payload does not
// match the locomotor's kind; callers then leave the record at kReadyNone, which counts as not
// moving.
template <class T>
const T* runtime(const GameEntity& e) {
  if (!e.locomotor->runtime_payload.matches(e.locomotor->kind)) return nullptr;
  return e.locomotor->runtime_payload.get_if<T>();
}

// Works on the raw bits of a double. Masking the sign makes -0.0 count as zero; an infinity has an
// empty fraction, so it is neither zero nor NaN.
bool zero_or_nan(std::uint64_t bits) {
  const bool nan = (bits & kF64ExponentMask) == kF64ExponentMask && (bits & kF64FractionMask) != 0;
  return (bits & ~kF64Sign) == 0 || nan;
}

// A head at the origin is treated like a missing one.
bool head_away(const std::optional<components::DriveCoord>& head) {
  return head && (head->x != 0 || head->y != 0 || head->z != 0);
}

}  // namespace

LocomotorReadyState ready_state_for(const GameEntity& entity, const OwnerSpeedHost& speeds, std::int32_t frame) {
  LocomotorReadyState state;
  if (!entity.locomotor) return state;
  const LocomotorKind kind = entity.locomotor->kind;
  switch (kind) {
    case LocomotorKind::Drive:
    case LocomotorKind::Ship: {
      if (!entity.locomotor->runtime_payload.matches(kind)) return state;
      const bool turning = motion_query::body_turning(entity, frame);
      const auto motion = locomotion::track_head::motion_state(entity, kind == LocomotorKind::Ship);
      state.kind = kind == LocomotorKind::Ship ? kReadyShip : kReadyDrive;
      state.flags = {turning, motion.moving, motion.head_set};
      // Skipping the query loses nothing: is_moving_now is already true when turning, and false
      // when either of the other flags is missing.
      if (motion.moving && motion.head_set && !turning) state.speed = speeds.owner_current_speed(entity);
      return state;
    }
    case LocomotorKind::Hover:
      if (const auto* hover = runtime<rp::HoverRuntime>(entity)) {
        state.kind = kReadyHover;
        // Either a destination or a head is enough here; whether the hover has speed is judged
        // later from wide.
        state.flags[0] = hover->destination.has_value() || hover->head.has_value();
        state.wide = hover->speed_current.bits();
      }
      return state;
    case LocomotorKind::Walk:
      if (const auto* walk = runtime<rp::WalkRuntime>(entity)) {
        state.kind = kReadyWalk;
        state.flags = {walk->moving, head_away(walk->head), false};
        // Stored as all or nothing: a small nonzero fraction gives the same bits as a full one,
        // and is_moving_now compares for exactly those bits.
        state.wide = entity.foot_speed.native_applied_fraction() != 0 ? kF64One : 0;
      }
      return state;
    case LocomotorKind::Teleport:
      if (const auto* teleport = runtime<rp::TeleportRuntime>(entity)) {
        state.kind = kReadyTeleport;
        // Masked while filling, so a byte of 3 is stored as 1 and a byte of 2 as 0. is_moving_now
        // then accepts exactly 1.
        state.speed = std::int32_t{teleport->requested} & ~kBit1;
      }
      return state;
    case LocomotorKind::Jumpjet:
      if (const auto* jumpjet = runtime<rp::JumpjetRuntime>(entity)) {
        state.kind = kReadyJumpjet;
        state.speed = static_cast<std::int32_t>(jumpjet->phase);
      }
      return state;
    case LocomotorKind::Tunnel:
      if (const auto* tunnel = runtime<rp::TunnelRuntime>(entity)) {
        state.kind = kReadyTunnel;
        state.speed = static_cast<std::int32_t>(tunnel->state);
      }
      return state;
    case LocomotorKind::Mech:
      if (const auto* walk = runtime<rp::WalkRuntime>(entity)) {
        state.kind = kReadyMech;
        // Mech shares Walk's runtime, but the head only has to exist: unlike Walk, one at the
        // origin still counts. The speed test is folded into the flag, so the record's speed stays
        // 0.
        const bool moving = walk->moving && walk->head && speeds.owner_current_speed(entity) > 0;
        state.flags = {motion_query::body_turning(entity, frame), moving, false};
      }
      return state;
    case LocomotorKind::Fly:
    case LocomotorKind::Rocket:
      return state;
  }
  return state;
}

bool is_moving_now(const GameEntity& entity, const OwnerSpeedHost& speeds, std::int32_t frame) {
  if (!entity.locomotor) return false;
  if (entity.locomotor->kind == LocomotorKind::Fly) {
    const auto speed = entity.locomotor->current_fly_speed();
    // Only the sign is masked, so -0.0 is still, while a NaN counts as moving, unlike for Hover.
    return speed && (speed->bits() & ~kF64Sign) != 0;
  }
  if (entity.locomotor->kind == LocomotorKind::Rocket) {
    const auto* rocket = runtime<rp::RocketRuntime>(entity);
    // Both ends count: states 3, 4 and 5 are moving, 2 and 6 are not.
    return rocket != nullptr && rocket->mission_state >= 3 && rocket->mission_state <= 5;
  }
  const LocomotorReadyState state = ready_state_for(entity, speeds, frame);
  switch (state.kind) {
    case kReadyDrive:
    case kReadyShip:
      // Turning on the spot is enough. Otherwise all three are needed: moving with a head set and
      // speed 5 is true, the same with speed 0 is false.
      return state.flags[0] || (state.flags[1] && state.flags[2] && state.speed > 0);
    case kReadyHover:
      return state.flags[0] && !zero_or_nan(state.wide);
    case kReadyWalk:
      return state.flags[0] && state.wide == kF64One && state.flags[1];
    case kReadyTeleport:
      return state.speed == 1;
    case kReadyJumpjet:
      // The record keeps the raw phase and the mask is applied here. Phases 0 and 2 both read as
      // still, yet their records compare unequal.
      return (state.speed & ~kBit1) != 0;
    case kReadyTunnel:
      return state.speed > 1;
    case kReadyMech:
      return state.flags[0] || state.flags[1];
    default:
      return false;
  }
}

// Differs from is_moving_now only for a Walk locomotor with a matching payload, where the
// animation flag decides alone.
bool is_really_moving_now(const GameEntity& entity, const OwnerSpeedHost& speeds, std::int32_t frame) {
  if (entity.locomotor && entity.locomotor->kind == LocomotorKind::Walk) {
    if (const auto* walk = runtime<rp::WalkRuntime>(entity)) return walk->animation_moving;
  }
  return is_moving_now(entity, speeds, frame);
}

}  // namespace sim::movement::ready_producer
