// The locomotor owner's warps, piggybacks and occupation marks.

#include "sim/movement/locomotor_owner.h"

#include <string_view>

#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/entity_pose.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "util/log.h"

namespace sim::movement::locomotor_owner {
namespace {

using locomotion::drive_locomotion::DriveRuntime;
using locomotion::jumpjet_movement::JumpjetRuntime;
using locomotion::runtime_payload::WalkRuntime;
using locomotion::teleport_movement::TeleportRuntime;
using locomotion::track_process::TrackProgress;
using locomotor::LocomotorState;
using rules::locomotor_type::LocomotorKind;

constexpr std::string_view kLogTarget = "tilmark::sim::movement::locomotor_owner";
constexpr std::uint8_t kWarpIdle = 0;
constexpr std::uint8_t kWarpDone = 2;

bool warped_out_flag(const GameEntity& e) { return e.being_warped_out.value_or(false); }

const TeleportRuntime* active_teleport(const LocomotorState& state) {
  // For the locomotor in force, the kind must agree with the payload; the walks over stashed
  // layers look at the payload alone.
  return state.kind == LocomotorKind::Teleport ? state.runtime_payload.get_if<TeleportRuntime>() : nullptr;
}

bool drive_holds_no_track(const DriveRuntime& drive) {
  // Both a runtime that retains no track state and one whose row is kNone count as free of a
  // track.
  return !drive.retained || drive.retained->track.turn_index == TrackProgress::kNone;
}

void reset_drop_credit(GameEntity& e) {
  if (!e.seldom) return;
  e.seldom->drop_credit.manipulated_by.reset();
  e.seldom->drop_credit.warped_by_house.reset();
}

DriveCoord location(const GameEntity& e, const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain) {
  const auto at = ground_pose::object_location(entity_pose::pose_facts(e), terrain);
  return {at.x, at.y, at.z};
}

}  // namespace

// Works in three stages: a running countdown answers first, then the chrono states from the active
// layer downward, and the entity's own flag settles whatever they leave open.
bool owner_is_warping(const GameEntity& object) {
  if (!object.locomotor) return warped_out_flag(object);
  const LocomotorState& active = *object.locomotor;
  const TeleportRuntime* teleport = active_teleport(active);

  const locomotion::teleport_movement::TeleportState* countdown = nullptr;
  // An armed warp on the active teleporter ends the search even if its countdown has stopped, so a
  // stashed countdown is then never consulted.
  if (teleport != nullptr && teleport->warp) {
    countdown = &*teleport->warp;
  } else {
    for (const LocomotorState* s = active.piggyback.get(); s != nullptr; s = s->piggyback.get()) {
      const auto* stashed = s->runtime_payload.get_if<TeleportRuntime>();
      if (stashed != nullptr && stashed->warp) {
        countdown = &*stashed->warp;
        break;
      }
    }
  }
  // A stopped countdown does not mean "not warping"; it only passes the question on to the chrono
  // states.
  if (countdown != nullptr && countdown->warp_in_active()) return true;

  if (teleport != nullptr && teleport->chrono) {
    // On the active teleporter, state 0 goes straight to the flag without a look at the stash,
    // state 1 means warping, and state 2 falls through to the stashed layers.
    if (teleport->chrono->state == kWarpIdle) return warped_out_flag(object);
    if (teleport->chrono->state != kWarpDone) return true;
  }
  for (const LocomotorState* s = active.piggyback.get(); s != nullptr; s = s->piggyback.get()) {
    const auto* stashed = s->runtime_payload.get_if<TeleportRuntime>();
    // Done layers and layers without a chrono record are skipped, but an idle one stops the walk.
    // Stashed states 2 then 1 give true; 0 then 1 stop at the first, and the flag decides.
    if (stashed == nullptr || !stashed->chrono || stashed->chrono->state == kWarpDone) continue;
    if (stashed->chrono->state != kWarpIdle) return true;
    break;
  }
  return warped_out_flag(object);
}

// The tests by kind can only admit early. One that fails falls through to the walk test at the
// end, so a refusal is not final until that has run too.
bool piggyback_end_admitted(const GameEntity& object, LocomotorOwnerHost& host) {
  if (!object.locomotor) return false;
  const LocomotorState& active = *object.locomotor;
  if (!active.piggyback) return false;
  // An object without a lift reads the shared default lift.
  const bool swapping = object.lift->swap_active;

  if (active.kind == LocomotorKind::Drive) {
    const auto* drive = active.runtime_payload.get_if<DriveRuntime>();
    // The host is asked about movement only once the runtime is known to hold no track.
    if (drive != nullptr && drive_holds_no_track(*drive) && !host.is_moving(object.stable_id) && !swapping) {
      return true;
    }
  } else if (const auto* teleport = active_teleport(active)) {
    if (teleport->chrono && !teleport->chrono->warped_out && teleport->chrono->state == kWarpDone && !swapping) {
      return true;
    }
  } else if (active.kind == LocomotorKind::Jumpjet) {
    const auto* jumpjet = active.runtime_payload.get_if<JumpjetRuntime>();
    // A jumpjet that has stopped may end without a lift of its own, or with one that is not
    // swapping; a swapping lift blocks it until may_end is set.
    if (jumpjet != nullptr && !jumpjet->moving && (!object.lift.is_present() || !swapping || object.lift->may_end)) {
      return true;
    }
  }
  // This goes by payload type and not by kind, so it serves whichever kind carries a WalkRuntime.
  // Both the movement and its animation must have stopped.
  const auto* walk = active.runtime_payload.get_if<WalkRuntime>();
  if (!swapping && walk != nullptr && !walk->moving) return !walk->animation_moving;
  return false;
}

PiggybackEnd end_piggyback(GameEntity& object, const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain) {
  // Taken before the locomotor or lift is touched, so the height written back below is the one the
  // object had on entry.
  const std::int32_t height = location(object, terrain).z;
  if (!object.locomotor) return {};
  LocomotorState& active = *object.locomotor;
  PiggybackEnd result;
  // These resets come before the check for a stash, so they take effect even when nothing is
  // stashed and the result says that nothing ended.
  if (active.kind == LocomotorKind::Teleport) {
    reset_drop_credit(object);
  } else if (active.kind == LocomotorKind::Jumpjet) {
    // Must be read before swap_active is cleared on the next line, or the caller would lose the
    // fact that the lift was swapping.
    if (object.lift.is_present()) result.lift_swapping = object.lift->swap_active || object.lift->may_end;
    object.lift.write().swap_active = false;
    reset_drop_credit(object);
  }
  if (!active.piggyback) return result;
  const auto layer = active.layer;
  // The stashed state is owned by the state it replaces. Moving it to a local first keeps it alive
  // while active is overwritten; a direct assignment would destroy its own source partway through.
  // Deeper stashes move along with it.
  LocomotorState restored = std::move(*active.piggyback);
  active = std::move(restored);
  // The stash carries a layer value of its own, which must not override the one in force until
  // now.
  active.layer = layer;
  object.position.exact_z_leptons = height;
  result.ended = true;
  return result;
}

bool try_end_piggyback(OwnerWorld& world, std::uint64_t id) {
  const GameEntity* e = world.store.get(id);
  // Admission is judged on a const lookup, and mutable access is taken only once the piggyback may
  // end.
  if (e == nullptr || !piggyback_end_admitted(*e, world.host)) return false;
  return end_admitted_piggyback(world, id);
}

// Admission is not checked here; the caller must have established it.
bool end_admitted_piggyback(OwnerWorld& world, std::uint64_t id) {
  GameEntity* e = world.store.get_mut(id);
  if (e == nullptr) return false;
  const PiggybackEnd end = end_piggyback(*e, world.terrain);
  // The comparison with false matters: an owner_is_human of none, for a house that does not exist,
  // compares unequal, so no mission is queued. Negating the optional would treat that case as a
  // computer player.
  if (end.lift_swapping && world.host.owner_is_human(id) == false && world.host.type_is_resource_gatherer(id)) {
    world.host.queue_mission(id, kMissionHarvest, world.frame);
  }
  return end.ended;
}

bool begin_drive_for_teleporter(OwnerWorld& world, std::uint64_t id) {
  GameEntity* e = world.store.get_mut(id);
  if (e == nullptr || !e->locomotor) return false;
  // The bottom of the chain decides whether this object is a teleporter, whatever is laid over it
  // now.
  const LocomotorState* innermost = &*e->locomotor;
  while (innermost->piggyback) innermost = innermost->piggyback.get();
  if (innermost->kind != LocomotorKind::Teleport) return false;
  // A Drive already in force is kept, so repeated calls do not stack further layers.
  if (e->locomotor->kind == LocomotorKind::Drive) return true;
  // Ending is attempted, not required: when it is refused, the Drive goes over whatever is in
  // force and the chain grows by one.
  if (piggyback_end_admitted(*e, world.host)) {
    end_piggyback(*e, world.terrain);
    e = world.store.get_mut(id);
    if (e == nullptr || !e->locomotor) return false;
  }
  const LocomotorState& active = *e->locomotor;
  LocomotorState drive;
  drive.kind = LocomotorKind::Drive;
  drive.powered = true;
  drive.runtime_payload =
      locomotion::runtime_payload::LocomotorRuntimePayload::for_kind(LocomotorKind::Drive, world.frame);
  // A default-built state has Invalid speed type and movement zone, so the facts come from the
  // active state, and must be read before it is suspended.
  drive.balloon_hover = active.balloon_hover;
  drive.layer = active.layer;
  drive.speed_type = active.speed_type;
  drive.movement_zone = active.movement_zone;
  e->locomotor->suspend_beneath(std::move(drive));
  return true;
}

void locomotor_mark_all_occupation_bits(OwnerWorld& world, std::uint64_t id, bool mark) {
  const GameEntity* e = world.store.get(id);
  if (e == nullptr) return;
  const std::optional<LocomotorKind> kind =
      e->locomotor ? std::optional<LocomotorKind>(e->locomotor->kind) : std::nullopt;
  // An object without a locomotor takes the Walk path: clearing releases the occupations below,
  // while marking returns without a log entry.
  switch (kind.value_or(LocomotorKind::Walk)) {
    case LocomotorKind::Drive:
      world.host.track_apply_occupation(id, false, mark);
      return;
    case LocomotorKind::Ship:
      world.host.track_apply_occupation(id, true, mark);
      return;
    case LocomotorKind::Hover:
    case LocomotorKind::Mech: {
      if (mark) return;
      const auto head = e->locomotor->step_head();
      // The head counts only if both optional levels are filled and the point is not all zero;
      // otherwise the bits are cleared at the object's own location.
      const bool has_head = head && *head && **head != DriveCoord{};
      world.host.clear_raw_receiver_at(id, has_head ? **head : location(*e, world.terrain));
      return;
    }
    case LocomotorKind::Fly:
    case LocomotorKind::Rocket:
      return;
    default:
      break;
  }
  if (mark) {
    if (kind)
      util::log::debug(kLogTarget, "object {}: occupation marks of locomotor kind {} not handled", id,
                       static_cast<int>(*kind));
    return;
  }
  // All three are released whatever the kind, so Walk, Teleport, Jumpjet and Tunnel share this
  // path.
  world.host.release_walk_occupation(id);
  world.host.release_teleport_occupation(id);
  world.host.release_jumpjet_occupation(id);
}

std::vector<CellXy> locomotor_occupation_cleared(OwnerWorld& world, std::uint64_t id) {
  const GameEntity* e = world.store.get(id);
  if (e == nullptr || !e->locomotor) return {};
  if (e->locomotor->kind == LocomotorKind::Drive) return world.host.track_occupation_cleared(id, false);
  if (e->locomotor->kind == LocomotorKind::Ship) return world.host.track_occupation_cleared(id, true);
  return {};
}

}  // namespace sim::movement::locomotor_owner
