// Drive-track entry admission, movement gates and rest tails.

#include "sim/movement/track_turn.h"

#include <variant>

#include "rules/mission_data.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"

namespace sim::movement::track_turn {
namespace {

using rules::locomotor_type::LocomotorKind;
using rules::mission_data::is_mission;
using rules::mission_data::MissionType;

// Decides for a Drive or Ship mover whether it may run its track, go on moving this frame, or be
// settled at rest. The decisions read the entity's locomotor runtime, stored foot path and
// mission, and reach the rest of the world through host interfaces. Admission takes the entity
// itself, while the gates and rest tails look it up by id and answer false for an unknown one. A
// false answer can still have had an effect, such as a cleared residual or a re-issued move.
bool track_kind(const game_entity::GameEntity& e) {
  return e.locomotor && (e.locomotor->kind == LocomotorKind::Drive || e.locomotor->kind == LocomotorKind::Ship);
}

// The applied fraction is kept clamped to [0, 1], never NaN.
bool positive(std::uint64_t bits) { return bits != 0 && (bits & util::native_x87::kF64Sign) == 0; }

}  // namespace

bool path_has_direction(const FootPathQueue& path) {
  return path.cursor < path.directions.size() && path.directions[path.cursor] != FootPathQueue::kEnd;
}

bool path_at_stop(const FootPathQueue& path) { return path_has_direction(path) && path.directions[path.cursor] == 8; }

bool admit_track_entry(game_entity::GameEntity& entity, bool turret) {
  const bool at_stop = path_at_stop(entity.navigation.path_replay);
  if (!track_kind(entity)) return false;
  auto& loco = *entity.locomotor;
  const bool ship = loco.kind == LocomotorKind::Ship;
  // With a Drive or Ship layer in force the selection is that layer's own
  // runtime, never a stashed one; every field below is read from it.
  const auto selected = loco.selected_track_runtime(ship);
  if (!selected) return false;
  return std::visit(
      [&](auto* s) {
        // Without a running track the refusal leaves the residual as it is.
        if (s->track.turn_index == locomotion::track_process::TrackProgress::kNone) return false;
        // turn_index is not -1 here: a running track.
        if ((s->track_valid || at_stop) && (turret || !s->turn_latched)) return true;
        // A running track is refused here when it is valid but turn_latched is set and there is no
        // turret, or when it is not valid and the path is not at a stop.
        s->track.residual = 0;
        return false;
      },
      *selected);
}

bool track_movement_gates(const entity_store::EntityStore& store, TrackGateHost& host, std::uint64_t id) {
  const game_entity::GameEntity* e = store.get(id);
  if (e == nullptr) return false;
  const bool moving = host.is_moving(*e);
  const std::int32_t mission = e->mission.current_or_queued();
  if (is_mission(mission, MissionType::Unload)) return false;
  if (is_mission(mission, MissionType::Guard) && !moving) return false;
  if (!moving) {
    if (path_has_direction(e->navigation.path_replay)) return true;
    if (e->navigation.nav_com) {
      // The answer stays false even when the move is issued again, so the object does not go on
      // moving in this call.
      if (const auto to = host.nav_target_coordinate(*e)) host.track_move_to(id, *to);
    }
    return false;
  }
  if (is_mission(mission, MissionType::Enter) || !e->in_playfield.value) return true;
  const bool ship = e->locomotor && e->locomotor->kind == LocomotorKind::Ship;
  // A missing destination becomes (0, 0, 0), which lies in cell (0, 0) and so counts as
  // unreachable in the precheck.
  const DriveCoord destination =
      e->locomotor ? e->locomotor->track_destination(ship).value_or(std::nullopt).value_or(DriveCoord{}) : DriveCoord{};
  const auto reachable = host.zone_precheck(*e, destination);
  // The first test is for an error, the second for the answer: a failed precheck lets the object
  // go on, and a plain false drops the destination.
  if (!reachable || *reachable) return true;
  host.track_zone_drop(id);
  return false;
}

bool track_rest_speed_tail(entity_store::EntityStore& store, std::uint64_t id) {
  const game_entity::GameEntity* e = store.get(id);
  if (e == nullptr || !track_kind(*e)) return false;
  const bool ship = e->locomotor->kind == LocomotorKind::Ship;
  if (!positive(e->foot_speed.native_applied_fraction())) return false;
  if (!e->lifecycle.object_alive) return false;
  const auto runtime = e->locomotor->selected_track_runtime(ship);
  if (!runtime) return false;
  const bool resting = std::visit([](const auto* r) { return !r->destination && !r->head_to; }, *runtime);
  if (!resting || path_has_direction(e->navigation.path_replay)) return false;
  store.get_mut(id)->foot_speed.set_speed_fraction_native_bits(0);
  return true;
}

bool track_process_rest_tail(const entity_store::EntityStore& store, PendingOrderHost& host, std::uint64_t id) {
  const game_entity::GameEntity* e = store.get(id);
  if (e == nullptr || !e->lifecycle.object_alive || !track_kind(*e)) return false;
  // Rest is not tested here, so true says just that the call was made.
  host.complete_pending_order(id);
  return true;
}

}  // namespace sim::movement::track_turn
