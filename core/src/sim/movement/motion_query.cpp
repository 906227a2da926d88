/*
 * Answers what an entity's locomotor in force is doing: whether it is powered or moving, where it
 * is headed, whether the body is still turning and whether its ground processing can rest. The
 * queries only read the entity. Power and movement come back as kTrue, kFalse or kNoAnswer, and a
 * destination as an empty optional when the question cannot be answered, or as the zero point when
 * there is nowhere to go. The destination query relies on the movement query for Fly and Jumpjet,
 * and the rest query on the body-turn query.
 */
#include "sim/movement/motion_query.h"

#include "map/resolved_terrain/grid.h"
#include "sim/components/timer.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/locomotion/track_head.h"

namespace sim::movement::motion_query {

namespace {

using components::DriveCoord;
using game_entity::GameEntity;
using rules::locomotor_type::LocomotorKind;
namespace rp = locomotion::runtime_payload;

constexpr std::int32_t kBridgeDeckRise = 416;
constexpr DriveCoord kNowhere{};

// The runtime of type T when the locomotor's payload matches its kind.
template <class T>
const T* runtime(const GameEntity& e) {
  // A payload that does not match the kind is treated like a missing one, which the callers report
  // as kNoAnswer or an empty optional.
  if (!e.locomotor || !e.locomotor->runtime_payload.matches(e.locomotor->kind)) return nullptr;
  return e.locomotor->runtime_payload.get_if<T>();
}

std::uint8_t tri(bool value) { return value ? kTrue : kFalse; }

bool nonzero(const DriveCoord& c) { return c.x != 0 || c.y != 0 || c.z != 0; }

DriveCoord own_point(const GameEntity& e, const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain) {
  const auto [x, y] = ground_pose::position_world_xy(e.position);
  const ground_pose::PoseFacts facts{e.position, e.on_bridge.value, e.category};
  return {x, y, ground_pose::object_world_z_leptons(facts, terrain)};
}

// Whether an unpowered hover floats: an exact height above the surface
// under it. Without terrain the surface is 0 and, as the retail engine
// does, 416 leptons come off the height of a mover that is not on a
// bridge.
bool floats(const GameEntity& e, const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain) {
  if (!e.position.exact_z_leptons) return false;
  // Widened to 64 bits so that subtracting the rise below cannot overflow.
  const std::int64_t z = *e.position.exact_z_leptons;
  // Off a bridge, a height of 500 leaves 84 and floats, while 416 leaves 0 and does not; on a
  // bridge a height of 1 already floats.
  if (terrain == nullptr) return z - (e.on_bridge.value ? 0 : kBridgeDeckRise) > 0;
  const auto surface =
      ground_pose::ground_surface_z_at(ground_pose::position_world_xy(e.position), e.on_bridge.value, terrain, nullptr);
  // Resting exactly on the surface is not floating, and neither is a place where no surface is
  // found.
  return surface && z > *surface;
}

}  // namespace

std::uint8_t is_powered(const GameEntity& entity, const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain) {
  if (!entity.locomotor) return kNoAnswer;
  if (entity.locomotor->powered) return kTrue;
  // A Hover that has lost power still counts as powered while it is above the surface; the other
  // kinds follow the powered flag alone.
  return tri(entity.locomotor->kind == LocomotorKind::Hover && floats(entity, terrain));
}

std::uint8_t is_moving(const GameEntity& entity) {
  if (!entity.locomotor) return kNoAnswer;
  switch (entity.locomotor->kind) {
    case LocomotorKind::Drive:
    case LocomotorKind::Ship: {
      const bool ship = entity.locomotor->kind == LocomotorKind::Ship;
      // Checked here because the track query below does not go through the runtime helper.
      if (!entity.locomotor->runtime_payload.matches(entity.locomotor->kind)) return kNoAnswer;
      return tri(locomotion::track_head::motion_state(entity, ship).moving);
    }
    case LocomotorKind::Hover:
      if (const auto* hover = runtime<rp::HoverRuntime>(entity)) {
        // Either point is enough, so a hover whose destination is gone still moves while it has a
        // head.
        return tri(hover->destination.has_value() || hover->head.has_value());
      }
      return kNoAnswer;
    case LocomotorKind::Fly:
      // A positive pitch counts as moving even with the runtime's flag clear; at zero or below,
      // the flag decides.
      if (const auto* fly = runtime<rp::FlyRuntime>(entity))
        return tri(entity.flight_attitude.pitch > 0 || fly->moving);
      return kNoAnswer;
    case LocomotorKind::Teleport:
      if (const auto* teleport = runtime<rp::TeleportRuntime>(entity)) return tri(teleport->requested);
      return kNoAnswer;
    case LocomotorKind::Jumpjet:
      if (const auto* jumpjet = runtime<rp::JumpjetRuntime>(entity)) return tri(jumpjet->moving);
      return kNoAnswer;
    case LocomotorKind::Rocket:
      // Rocket and Tunnel have no optional here: the all-zero point stands for "no destination".
      if (const auto* rocket = runtime<rp::RocketRuntime>(entity)) return tri(nonzero(rocket->destination));
      return kNoAnswer;
    case LocomotorKind::Tunnel:
      if (const auto* tunnel = runtime<rp::TunnelRuntime>(entity)) return tri(nonzero(tunnel->destination));
      return kNoAnswer;
    case LocomotorKind::Walk:
    case LocomotorKind::Mech:
      if (const auto* walk = runtime<rp::WalkRuntime>(entity)) return tri(walk->moving);
      return kNoAnswer;
  }
  return kNoAnswer;
}

std::optional<DriveCoord> destination(const GameEntity& entity,
                                      const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain) {
  if (!entity.locomotor) return std::nullopt;
  const auto& locomotor = *entity.locomotor;
  switch (locomotor.kind) {
    case LocomotorKind::Drive:
    case LocomotorKind::Ship: {
      if (!locomotor.runtime_payload.matches(locomotor.kind)) return std::nullopt;
      const auto track = locomotor.track_destination(locomotor.kind == LocomotorKind::Ship);
      // Both levels of the nested optional collapse to the zero point; only a mismatched payload
      // gives an empty answer.
      return track ? track->value_or(kNowhere) : kNowhere;
    }
    case LocomotorKind::Hover:
      if (const auto* hover = runtime<rp::HoverRuntime>(entity)) return hover->destination.value_or(kNowhere);
      return std::nullopt;
    case LocomotorKind::Walk:
    case LocomotorKind::Mech: {
      const auto* walk = runtime<rp::WalkRuntime>(entity);
      if (walk == nullptr) return std::nullopt;
      // A destination still stored after the walk has stopped is not reported.
      return walk->moving ? walk->destination.value_or(kNowhere) : kNowhere;
    }
    case LocomotorKind::Fly:
      if (const auto* fly = runtime<rp::FlyRuntime>(entity)) {
        // Goes through is_moving and not the flag, so a positive pitch alone is enough to report
        // the stored destination.
        return is_moving(entity) == kTrue ? fly->destination : kNowhere;
      }
      return std::nullopt;
    case LocomotorKind::Jumpjet:
      if (const auto* jumpjet = runtime<rp::JumpjetRuntime>(entity)) {
        return is_moving(entity) == kTrue ? jumpjet->destination : kNowhere;
      }
      return std::nullopt;
    case LocomotorKind::Teleport: {
      const auto* teleport = runtime<rp::TeleportRuntime>(entity);
      if (teleport == nullptr) return std::nullopt;
      // An idle teleporter reports where it stands, not the zero point. Once a warp is requested,
      // the zero point appears only if no warp destination is set.
      if (!teleport->requested) return own_point(entity, terrain);
      return teleport->warp && teleport->warp->destination ? *teleport->warp->destination : kNowhere;
    }
    case LocomotorKind::Rocket:
      if (const auto* rocket = runtime<rp::RocketRuntime>(entity)) return rocket->destination;
      return std::nullopt;
    case LocomotorKind::Tunnel:
      if (const auto* tunnel = runtime<rp::TunnelRuntime>(entity)) {
        // As with an idle teleporter, no destination means the object's own position.
        return nonzero(tunnel->destination) ? tunnel->destination : own_point(entity, terrain);
      }
      return std::nullopt;
  }
  return std::nullopt;
}

bool body_turning(const GameEntity& entity, std::int32_t frame) {
  const auto& facing = entity.body_facing;
  // The rate is read as signed 16 bits, so 0xFFFF counts as -1 and, like 0, means that no timed
  // turn is running.
  if (static_cast<std::int16_t>(facing.rot_per_frame) <= 0) return false;
  // Without a start frame the whole duration counts as left: a duration of 5 reads as turning at
  // every frame, and 0 as finished.
  const std::int32_t left = facing.start_frame ? timer::CdTimer::started(static_cast<std::int32_t>(*facing.start_frame),
                                                                         facing.duration_frames)
                                                     .time_left(frame)
                                               : facing.duration_frames;
  return left > 0;
}

bool ground_process_rests(const GameEntity& entity, std::int32_t frame) {
  // A stashed locomotor rules out rest, whatever the state of the one in force.
  if (!entity.locomotor || entity.locomotor->piggyback) return false;
  const auto& navigation = entity.navigation;
  const auto& replay = navigation.path_replay;
  // The bounds test must come first. With three directions, a cursor of 3 has no step left; a kEnd
  // entry under the cursor means the same earlier in the list.
  const bool step_left =
      replay.cursor < replay.directions.size() && replay.directions[replay.cursor] != components::FootPathQueue::kEnd;
  // A single one of these is enough to prevent rest; they are shared by all kinds and tested
  // before the kind's own state.
  if (entity.lift->swap_active || navigation.nav_com || navigation.pending_destination_setter || step_left ||
      entity.foot_speed.native_applied_fraction() != 0 || navigation.path_runtime.scold_latch != 0 ||
      body_turning(entity, frame)) {
    return false;
  }
  const auto& locomotor = *entity.locomotor;
  switch (locomotor.kind) {
    case LocomotorKind::Drive:
    case LocomotorKind::Ship: {
      const bool ship = locomotor.kind == LocomotorKind::Ship;
      const auto destination = locomotor.track_destination(ship);
      const auto head = locomotor.track_head(ship);
      // A destination counts as soon as it is present, even an all-zero one, unlike in the queries
      // above that compare against zero.
      return !locomotion::track_head::active_track_family(entity) &&
             !locomotor.track_turn_latched(ship).value_or(false) && !(destination && *destination) && !(head && *head);
    }
    case LocomotorKind::Walk:
    case LocomotorKind::Mech: {
      const auto* walk = locomotor.runtime_payload.get_if<rp::WalkRuntime>();
      // The moving flag is not consulted: a leftover head or destination alone prevents rest,
      // while a payload without a walk runtime rests.
      return walk == nullptr || (!walk->head && !walk->destination);
    }
    // The remaining kinds never report rest here, however idle they are.
    default:
      return false;
  }
}

}  // namespace sim::movement::motion_query
