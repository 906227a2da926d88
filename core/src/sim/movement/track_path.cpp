// Drive-track path operations and the rest arms.

#include "sim/movement/track_path.h"

#include "rules/object_type.h"
#include "sim/entity_store.h"
#include "sim/game_entity.h"
#include "sim/movement/track_turn.h"
#include "util/direction_tables/quantize.h"
#include "util/panic.h"

namespace sim::movement::track_path {
namespace {

using game_entity::GameEntity;
using locomotion::track_process::TrackProgress;
using rules::locomotor_type::LocomotorKind;

std::optional<bool> track_ship(const GameEntity& e) {
  if (!e.locomotor) return std::nullopt;
  if (e.locomotor->kind == LocomotorKind::Drive) return false;
  if (e.locomotor->kind == LocomotorKind::Ship) return true;
  return std::nullopt;
}

}  // namespace

std::expected<std::optional<NextCell>, util::Error> found_track_path_next_cell(const entity_store::EntityStore& store,
                                                                               std::uint64_t id) {
  const GameEntity* e = store.get(id);
  if (e == nullptr) return std::unexpected(util::Error(std::string(kRetiredOwner)));
  const auto& path = e->navigation.path_replay;
  if (!track_turn::path_has_direction(path)) return std::unexpected(util::Error(std::string(kNoHead)));
  const std::uint8_t direction = path.directions[path.cursor];
  if (direction == 8) return std::nullopt;
  const auto xy = ground_pose::position_world_xy(e->position);
  const auto [dx, dy] = components::FootPathQueue::kDirectionOffsets[direction & 7];
  return NextCell{xy.x / 256 + dx, xy.y / 256 + dy, direction};
}

std::optional<DriveCoord> track_destination(const GameEntity& entity) {
  const auto ship = track_ship(entity);
  if (!ship) return std::nullopt;
  return entity.locomotor->track_destination(*ship).value_or(std::nullopt);
}

DriveCoord track_destination_or_null(const GameEntity& entity) {
  return track_destination(entity).value_or(DriveCoord{});
}

void clear_track_head(GameEntity& entity) {
  const auto ship = track_ship(entity);
  if (!ship || !entity.locomotor->track_head(*ship).value_or(std::nullopt)) return;
  entity.locomotor->store_track_head(*ship, std::nullopt);
  entity.locomotor->store_track_valid(*ship, false);
}

std::uint8_t facing_octant(const GameEntity& entity, std::int32_t frame) {
  return util::direction_tables::quantize::dir_from_facing16(entity.body_facing.reached(frame));
}

bool track_owner_alive(const entity_store::EntityStore& store, std::uint64_t id) {
  const GameEntity* e = store.get(id);
  return e != nullptr && e->lifecycle.object_alive;
}

bool teleporter_unit(const GameEntity& entity, const rules::object_type::ObjectType* type) {
  return entity.category == game_entity::EntityCategory::Unit && type != nullptr && type->movement.teleporter;
}

bool unit_setter_receiver(const GameEntity& entity, const rules::object_type::ObjectType* type) {
  if (entity.category != game_entity::EntityCategory::Unit) return false;
  if (entity.locomotor) {
    switch (entity.locomotor->kind) {
      case LocomotorKind::Drive:
      case LocomotorKind::Ship:
      case LocomotorKind::Hover:
      case LocomotorKind::Walk:
      case LocomotorKind::Mech:
      case LocomotorKind::Teleport:
      case LocomotorKind::Tunnel:
        return true;
      case LocomotorKind::Jumpjet:
        if (entity.locomotor->jumpjet_runtime() != nullptr) return true;
        break;
      default:
        break;
    }
  }
  return teleporter_unit(entity, type);
}

void complete_pending_order(entity_store::EntityStore& store, TrackArmHost& host, std::uint64_t id) {
  const GameEntity* e = store.get(id);
  if (e == nullptr || host.steady(id) || !e->navigation.pending_destination_setter) return;
  GameEntity* w = store.get_mut(id);
  w->navigation.pending_destination_setter = false;
  if (!w->navigation.nav_com) return;
  const NavTargetRef target = *w->navigation.nav_com;
  if (!host.class_setter_represents(*w) || !host.destination_available(*w, target)) return;
  host.clear_navcom(id);
  if (!host.preflight_move(id, target)) util::invariant_failed("checked deferred destination setter");
  host.deferred_destination_follow_up(target, id);
}

std::uint8_t foot_can_fire_at_target(const entity_store::EntityStore& store, const TrackArmHost& host,
                                     std::uint64_t id) {
  const GameEntity* e = store.get(id);
  if (e == nullptr || !e->attack_target.target) return 2;
  return host.can_fire_at_target(*e);
}

std::uint8_t drop_unfireable_target(const entity_store::EntityStore& store, TrackArmHost& host, std::uint64_t id) {
  const std::uint8_t answer = foot_can_fire_at_target(store, host, id);
  if (answer != 0) return answer;
  host.retarget_after_stop(id);
  host.team_scan_limit(id);
  if (host.preflight_clear_target(id)) host.clear_target_follow_up(id);
  return answer;
}

std::expected<bool, util::Error> finish_track_path_tail(entity_store::EntityStore& store, TrackArmHost& host,
                                                        std::uint64_t id) {
  const GameEntity* e = store.get(id);
  if (e == nullptr) return std::unexpected(util::Error(std::string(kRetiredOwner)));
  if (!host.is_moving(*e)) drop_unfireable_target(store, host, id);
  e = store.get(id);
  if (e == nullptr) return true;
  const auto ship = track_ship(*e);
  if (!ship) return true;
  GameEntity* w = store.get_mut(id);
  clear_track_head(*w);
  // The track number goes whether or not a head was cleared.
  if (const auto progress = w->locomotor->track_progress(*ship);
      progress && progress->turn_index != TrackProgress::kNone) {
    TrackProgress ended = *progress;
    ended.turn_index = TrackProgress::kNone;
    w->locomotor->store_track_progress(*ship, ended);
  }
  return true;
}

}  // namespace sim::movement::track_path
