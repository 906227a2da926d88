// Track-end continuation and crush pursuit.

#include "sim/movement/track_continuation.h"

#include "rules/mission_data.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/movement/track_path.h"
#include "sim/movement/track_turn.h"

namespace sim::movement::track_continuation {
namespace {

using game_entity::EntityCategory;
using game_entity::GameEntity;
using rules::locomotor_type::LocomotorKind;

struct Cell {
  std::uint16_t x;
  std::uint16_t y;
  friend bool operator==(Cell, Cell) = default;
};

// The cast wraps, so -256 leptons becomes 65535; that is enough here, where cells are only
// compared for equality.
Cell cell_at(std::int32_t x, std::int32_t y) {
  return {static_cast<std::uint16_t>(x / 256), static_cast<std::uint16_t>(y / 256)};
}

Cell cell_of(const GameEntity& e) {
  const auto xy = ground_pose::position_world_xy(e.position);
  return cell_at(xy.x, xy.y);
}

// Inside a low-bridge tube: a tube state whose id is below 128.
bool in_tube(const GameEntity& e) { return e.low_bridge_tube_state && e.low_bridge_tube_state->tube_id < 128; }

}  // namespace

// Each test that fails hands back the given coordinate unchanged, so the caller can use the result
// without checking whether a pursuit applies.
DriveCoord crush_pursuit_coordinate(const entity_store::EntityStore& store, const TrackContinuationHost& host,
                                    const GameEntity& unit, const DriveCoord& coordinate) {
  const Cell own = cell_of(unit);
  // Pursuit starts only once the unit is in the cell its NavCom resolves to; until then the
  // resolved coordinate leads it.
  if (own != cell_at(coordinate.x, coordinate.y) || unit.category != EntityCategory::Unit) return coordinate;
  if (!rules::mission_data::is_mission(unit.mission.current_or_queued(), rules::mission_data::MissionType::Move)) {
    return coordinate;
  }
  const auto hot = store.hot_of(unit.stable_id);
  if (!hot || !(hot->mover_facts.omni_crusher || hot->mover_facts.regular_crusher)) return coordinate;
  if (!unit.navigation.nav_com) return coordinate;
  const auto* named = std::get_if<components::NavTargetRef::Object>(&unit.navigation.nav_com->value);
  if (named == nullptr) return coordinate;
  const GameEntity* p = store.get(named->id);
  // The null tests stand before the reads that depend on them. An infantry in the unit's own cell
  // is not pursued, since the resolved coordinate already lies in that cell.
  if (p == nullptr || p->category != EntityCategory::Infantry || !p->lifecycle.object_alive || p->lifecycle.in_limbo ||
      p->death.dying || p->fall->falling || in_tube(*p) || p->on_bridge != unit.on_bridge || !p->locomotor ||
      p->locomotor->kind != LocomotorKind::Walk || cell_of(*p) == own || !host.object_crushable_by_unit(unit, *p)) {
    return coordinate;
  }
  const auto at = ground_pose::position_world_coord(p->position);
  return DriveCoord{at.x, at.y, at.z};
}

// Works in a fixed order: rule out a track still in progress, settle the pending order, look for a
// reason to go on, then for a non-ship refresh the destination of an infantry chase.
std::expected<bool, util::Error> begin_track_end_continuation(entity_store::EntityStore& store,
                                                              TrackContinuationHost& host,
                                                              track_path::TrackArmHost& arms, std::uint64_t id,
                                                              bool ship) {
  const GameEntity* e = store.get(id);
  if (e == nullptr || !e->lifecycle.object_alive) return false;
  if (e->locomotor) {
    // A turn index other than kNone means a track is still selected, so there is no track end to
    // continue from.
    if (const auto progress = e->locomotor->track_progress(ship);
        progress && progress->turn_index != locomotion::track_process::TrackProgress::kNone) {
      return false;
    }
  }
  track_path::complete_pending_order(store, arms, id);
  // Completing the order works on the store, so the object is looked up again and may be gone by
  // now.
  e = store.get(id);
  if (e == nullptr) return false;
  // Either movement reported by the arm host or a direction left in the stored path is enough to
  // go on.
  if (!arms.is_moving(*e) && !track_turn::path_has_direction(e->navigation.path_replay)) return false;
  if (e->category == EntityCategory::Unit && e->miner && e->miner->unload_active) return false;
  // The crush refresh below is for the drive runtime only; a ship needs no more than the tests
  // above.
  if (ship) return true;
  if (e->category != EntityCategory::Unit || !e->navigation.nav_com) return true;
  const auto* named = std::get_if<components::NavTargetRef::Object>(&e->navigation.nav_com->value);
  if (named == nullptr) return true;
  const GameEntity* target = store.get(named->id);
  if (target == nullptr || target->category != EntityCategory::Infantry) return true;
  const auto resolved = host.nav_target_coordinate(*e);
  // A failed lookup leaves before the refresh, so the old drive destination stays in place.
  if (!resolved) return std::unexpected(resolved.error());
  host.refresh_drive_destination_coord(id, crush_pursuit_coordinate(store, host, *e, *resolved));
  return true;
}

}  // namespace sim::movement::track_continuation
