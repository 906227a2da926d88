// The teleport runtime's state-hash fold, arming, relocation and stop.

#include "sim/locomotion/teleport_movement.h"

#include <algorithm>

#include "map/bridge_facts.h"
#include "map/resolved_terrain/grid.h"
#include "rules/ruleset/general.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/entity_pose.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/locomotion/runtime_fold.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/panic.h"
#include "util/wrapping.h"

namespace sim::locomotion::teleport_movement {
namespace {

using components::DriveCoord;
using game_entity::GameEntity;
using rules::locomotor_type::LocomotorKind;

// Both the kind and the payload must be teleport, and only the front locomotor is looked at, not
// those it carries piggyback.
TeleportRuntime* teleport_runtime(GameEntity& object) {
  if (!object.locomotor || object.locomotor->kind != LocomotorKind::Teleport) return nullptr;
  return object.locomotor->runtime_payload.get_if<TeleportRuntime>();
}
const TeleportRuntime* teleport_runtime(const GameEntity& object) {
  if (!object.locomotor || object.locomotor->kind != LocomotorKind::Teleport) return nullptr;
  return object.locomotor->runtime_payload.get_if<TeleportRuntime>();
}

}  // namespace

std::int32_t warp_delay(std::int32_t distance, const rules::ruleset::general::GeneralRules& rules, bool immediate) {
  if (immediate) return 0;
  std::int32_t delay = rules.chrono_minimum_delay;
  // With a factor of 48 and a minimum of 16, a jump of 2400 leptons waits 50, while one of 480
  // gives 10 and is raised to 16. A factor of zero or less gives 0, so the minimum applies and
  // nothing is divided by zero.
  if (rules.chrono_trigger && distance >= rules.chrono_range_minimum) {
    const std::int32_t factor = rules.chrono_distance_factor;
    const std::int32_t q = factor > 0 ? distance / factor : 0;
    delay = std::max(q, rules.chrono_minimum_delay);
  }
  // Guards against a negative minimum in the rules.
  return std::max(delay, 0);
}

bool arm_teleport(GameEntity& object, const DriveCoord& destination,
                  const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain,
                  const rules::ruleset::general::GeneralRules& rules, bool immediate, FoundationSize foundation) {
  // The facts are a local copy, so putting in the foundation size moves the point measured from
  // without changing the object.
  movement::ground_pose::PoseFacts facts = movement::entity_pose::pose_facts(object);
  facts.foundation_width = static_cast<std::uint8_t>(foundation.width);
  facts.foundation_height = static_cast<std::uint8_t>(foundation.height);
  const auto source = movement::ground_pose::object_center_xy(facts);
  const std::int32_t z = movement::ground_pose::object_world_z_leptons(facts, terrain);
  // The length is taken in three dimensions, so a difference in height lengthens the delay too.
  // The subtractions wrap instead of overflowing.
  const std::int32_t distance = util::native_x87::sqrt_approx_length(
      std::array<std::int32_t, 3>{util::wrapping::sub(source.x, destination.x),
                                  util::wrapping::sub(source.y, destination.y), util::wrapping::sub(z, destination.z)});
  const std::int32_t delay = warp_delay(distance, rules, immediate);

  TeleportRuntime* runtime = teleport_runtime(object);
  if (runtime == nullptr) return false;
  runtime->resolved = destination;
  runtime->requested = true;
  // The timer is stopped and only carries the delay in its duration; process_teleport starts a
  // real one after the move. A warp already held, even one waiting out its delay, is replaced.
  runtime->warp = TeleportState{destination, timer::CdTimer{timer::CdTimer::kStopped, delay}, TeleportPhase::Relocate};
  return true;
}

bool process_teleport(entity_store::EntityStore& store, const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain,
                      std::int32_t frame, std::uint64_t id) {
  const GameEntity* seen = store.get(id);
  if (seen == nullptr) return false;
  const TeleportRuntime* held = teleport_runtime(*seen);
  if (held == nullptr || !held->warp) return false;
  // A waiting warp is reported before anything is taken for change, so this call leaves the object
  // as it is.
  if (held->warp->phase == TeleportPhase::ChronoDelay) return true;

  GameEntity& object = *store.get_mut(id);
  // Has to be asked before the reset below, because the test reads the warp that the reset
  // removes.
  const bool reached = warp_destination_reached(object);
  TeleportRuntime& runtime = *teleport_runtime(object);
  const TeleportState warp = *runtime.warp;
  runtime.warp.reset();
  // An object already at its destination skips both the move and the delay.
  if (reached) {
    runtime.requested = false;
    return false;
  }
  if (warp.phase == TeleportPhase::ChronoDelay) util::invariant_failed("delay handled by the shared TimerCheck");
  if (!warp.destination) util::invariant_failed("armed Teleport has destination XYZ");
  const DriveCoord destination = *warp.destination;
  object.position.put_world_xy({destination.x, destination.y});
  if (terrain != nullptr) {
    // Leptons to cells: x 2600 is in cell 10.
    const auto cx = static_cast<std::int16_t>(destination.x / 256);
    const auto cy = static_cast<std::int16_t>(destination.y / 256);
    const auto [level, flags] = terrain->cellclass_projection_view(cx, cy);
    const bool on_bridge = (flags & map::bridge_facts::kStructuralBridgeFlag) != 0;
    object.on_bridge.value = on_bridge;
    std::int32_t cell_level = level;
    if (on_bridge) {
      const auto deck = terrain->corrected_high_bridge_deck_level(cx, cy);
      // Without a corrected deck level the deck is taken as four levels above the cell, so a cell
      // at level 2 gives 6.
      cell_level = deck ? std::int32_t{*deck} : cell_level + 4;
    }
    object.position.z = static_cast<std::uint8_t>(cell_level);
  }
  // Without terrain the bridge standing and level stay as they were.
  object.position.set_height(object.on_bridge.value, 0, terrain, nullptr);
  object.locomotor->layer =
      object.on_bridge.value ? movement::locomotor::MovementLayer::Bridge : movement::locomotor::MovementLayer::Ground;
  // A zero delay, as from an immediate jump, leaves no warp behind and the teleport is over.
  // Otherwise the wait starts at this frame.
  if (warp.delay_timer.duration != 0) {
    runtime.warp = TeleportState{warp.destination, timer::CdTimer::started(frame, warp.delay_timer.duration),
                                 TeleportPhase::ChronoDelay};
  }
  // False even when a delay has just begun; the next call finds the ChronoDelay phase and answers
  // true.
  return false;
}

bool warp_destination_reached(const GameEntity& object) {
  const TeleportRuntime* runtime = teleport_runtime(object);
  if (runtime == nullptr || !runtime->warp || runtime->warp->phase != TeleportPhase::Relocate ||
      !runtime->warp->destination) {
    return false;
  }
  // The match is exact in x, y and z, so an object at the right spot but another height still has
  // to relocate.
  const auto here = movement::ground_pose::position_world_coord(object.position);
  return *runtime->warp->destination == DriveCoord{here.x, here.y, here.z};
}

void teleport_stop_moving(GameEntity& object) {
  if (teleport_runtime(object) != nullptr) object.locomotor->teleport_process_stop();
}

// The order and width of the writes are part of the hash, so changing either changes the hash of
// every teleport runtime. A 1 or 0 goes before the warp and the chrono record to tell a missing
// one from one with default values.
void TeleportRuntime::fold_hash(util::state_hasher::StateHasher& h) const {
  runtime_fold::fold_optional_coord(h, resolved);
  h.write_u8(requested);
  h.write_i64(warp ? 1 : 0);
  if (warp) {
    h.write_i64(static_cast<std::int64_t>(warp->phase));
    runtime_fold::fold_optional_coord(h, warp->destination);
    runtime_fold::fold_timer(h, warp->delay_timer);
  }
  h.write_i64(chrono ? 1 : 0);
  if (!chrono) return;
  h.write_u8(chrono->state);
  runtime_fold::fold_timer(h, chrono->timer);
  runtime_fold::fold_coord(h, chrono->destination);
  h.write_u8(chrono->latched);
  // A derived value: 1 only for a latched record in state 1 or 2.
  h.write_u8((chrono->state == 1 || chrono->state == 2) && chrono->latched ? 1 : 0);
  h.write_u8(chrono->warping_in);
  // Written only when set, so a record with no pending state hashes as if the field did not exist.
  // The tag keeps the extra byte distinct from whatever is folded next.
  if (chrono->pending_state != 0) {
    util::state_hasher::write_tag(h, "chrono-pending-v376");
    h.write_u8(chrono->pending_state);
  }
}

}  // namespace sim::locomotion::teleport_movement
