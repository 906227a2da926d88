// Drive-track path operations and the rest arms.

#include "sim/movement/track_path.h"

#include <cstdlib>

#include "rules/object_type.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/movement/track_turn.h"
#include "util/direction_tables/native_angle.h"
#include "util/direction_tables/quantize.h"
#include "util/log.h"
#include "util/panic.h"

namespace sim::movement::track_path {
namespace {

using game_entity::GameEntity;
using locomotion::track_process::TrackProgress;
using rules::locomotor_type::LocomotorKind;

// The answer doubles as the runtime selector for the locomotor's track accessors: false for Drive,
// true for Ship. A value also proves that the locomotor is set, so callers test it before they
// dereference the locomotor.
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
  // This test must come before the read at the cursor, which has no bounds check of its own. A
  // path with nothing left is an error, while a step of 8 is a valid path with no next cell.
  if (!track_turn::path_has_direction(path)) return std::unexpected(util::Error(std::string(kNoHead)));
  const std::uint8_t direction = path.directions[path.cursor];
  // Tested before the mask below, because 8 & 7 is 0 and the step would otherwise be taken as
  // direction 0.
  if (direction == 8) return std::nullopt;
  const auto xy = ground_pose::position_world_xy(e->position);
  const auto [dx, dy] = components::FootPathQueue::kDirectionOffsets[direction & 7];
  // A cell is 256 leptons wide, so the division turns the world position into a cell. For example,
  // a world x of 2700 lies in cell 10, and a step with dx 1 gives 11.
  return NextCell{xy.x / 256 + dx, xy.y / 256 + dy, direction};
}

std::optional<DriveCoord> track_destination(const GameEntity& entity) {
  const auto ship = track_ship(entity);
  if (!ship) return std::nullopt;
  // The accessor's answer is nested: it can fail to answer, or answer that no destination is set.
  // Both collapse into none here.
  return entity.locomotor->track_destination(*ship).value_or(std::nullopt);
}

// Callers cannot tell a missing destination from a stored one that equals the default coordinate.
// Use track_destination where that difference matters.
DriveCoord track_destination_or_null(const GameEntity& entity) {
  return track_destination(entity).value_or(DriveCoord{});
}

void clear_track_head(GameEntity& entity) {
  const auto ship = track_ship(entity);
  // Without a head nothing is written at all, so track_valid keeps whatever value it had.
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

// Whether a unit counts is decided by its locomotor kind first. A unit with no locomotor, or with
// a kind not accepted here, can still qualify through its teleporter type.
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
        // The kind alone is not enough for a Jumpjet. Without its runtime it falls through to the
        // teleporter test.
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
  // A steady mover returns with the setter still pending, so a later call can complete it.
  if (e == nullptr || !e->navigation.pending_destination_setter || host.steady(id)) return;
  GameEntity* w = store.get_mut(id);
  // Cleared before the NavCom and the target are checked, so an order that turns out to be
  // unusable is dropped and not retried on the next call.
  w->navigation.pending_destination_setter = false;
  if (!w->navigation.nav_com) return;
  // Copied, not referenced: clear_navcom below empties the NavCom this comes from, and the target
  // is still needed for the preflight and the follow-up.
  const NavTargetRef target = *w->navigation.nav_com;
  if (!host.class_setter_represents(*w) || !host.destination_available(*w, target)) return;
  host.clear_navcom(id);
  // The target has already passed the class and availability checks, so a refusal here is treated
  // as a broken invariant and not as an ordinary failure.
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
  // An object without a target answers 2 and leaves here too, so the retarget flag and the team's
  // scan are touched only after a definite 0.
  if (answer != 0) return answer;
  host.retarget_after_stop(id);
  host.team_scan_limit(id);
  // The preflight guards the follow-up alone. The retarget flag and scan limit above stay in
  // effect even when the clear order is refused.
  if (host.preflight_clear_target(id)) host.clear_target_follow_up(id);
  return answer;
}

std::expected<bool, util::Error> finish_track_path_tail(entity_store::EntityStore& store, TrackArmHost& host,
                                                        std::uint64_t id) {
  const GameEntity* e = store.get(id);
  if (e == nullptr) return std::unexpected(util::Error(std::string(kRetiredOwner)));
  if (!host.is_moving(*e)) drop_unfireable_target(store, host, id);
  // Dropping the target runs several host calls that may change the store, so the object is looked
  // up again. If it is gone by now the path simply counts as finished, unlike the error for an
  // object missing at the start.
  e = store.get(id);
  if (e == nullptr) return true;
  const auto ship = track_ship(*e);
  if (!ship) return true;
  GameEntity* w = store.get_mut(id);
  clear_track_head(*w);
  // The track number goes whether or not a head was cleared.
  if (const auto progress = w->locomotor->track_progress(*ship);
      progress && progress->turn_index != TrackProgress::kNone) {
    // The whole progress is copied and stored back with only the track number changed, so its
    // other fields survive and the write still goes through the routed accessor.
    TrackProgress ended = *progress;
    ended.turn_index = TrackProgress::kNone;
    w->locomotor->store_track_progress(*ship, ended);
  }
  return true;
}

}  // namespace sim::movement::track_path

namespace sim::movement::track_path {
namespace {

using game_entity::EntityCategory;
using game_entity::GameEntity;
using rules::locomotor_type::LocomotorKind;
using rules::mission_data::is_mission;
using rules::mission_data::MissionType;

constexpr std::string_view kLogTarget = "tilmark_core::sim::movement::track_path";

// Whether the facing toward the point lies within a quarter turn of the
// body, inclusive.
bool within_quarter_turn(std::uint16_t body, const ground_pose::Position& from, ground_pose::WorldXy to) {
  // Subtracting as unsigned makes extreme coordinates wrap, where a signed subtraction could
  // overflow with undefined behaviour.
  const std::int32_t dx = static_cast<std::int32_t>(static_cast<std::uint32_t>(to.x) -
                                                    static_cast<std::uint32_t>(ground_pose::position_world_xy(from).x));
  const std::int32_t dy = static_cast<std::int32_t>(static_cast<std::uint32_t>(to.y) -
                                                    static_cast<std::uint32_t>(ground_pose::position_world_xy(from).y));
  const auto facing = static_cast<std::uint16_t>(util::direction_tables::native_angle::facing16_from_delta(dx, dy));
  // The 16-bit wrap gives the shortest signed turn across zero. With body 61440 and facing 4096
  // the difference is 8192, which is within 16384. A point straight behind gives -32768 and is
  // rejected.
  const auto diff = static_cast<std::int16_t>(static_cast<std::uint16_t>(facing - body));
  return std::abs(static_cast<std::int32_t>(diff)) <= 16384;
}

}  // namespace

void track_zone_drop(NullDestinationHost& host, std::uint64_t id) { host.zone_drop_follow_up(id); }

void track_navcom_stop(entity_store::EntityStore& store, NullDestinationHost& host, std::uint64_t id) {
  if (!store.contains(id)) return;
  if (host.nav_queue_empty(id)) {
    assign_null_destination(store, host, id);
    return;
  }
  // Only the current goal goes. The null destination is avoided here because for a unit it can
  // also empty the NavQueue, which still has entries.
  host.clear_navcom(id);
  host.idle_follow_up(id);
}

void assign_null_destination(entity_store::EntityStore& store, NullDestinationHost& host, std::uint64_t id) {
  const GameEntity* e = store.get(id);
  if (e == nullptr) return;
  switch (e->category) {
    case EntityCategory::Unit:
      set_unit_null_destination(store, host, id);
      return;
    case EntityCategory::Infantry:
      host.set_infantry_null_destination(id);
      return;
    case EntityCategory::Structure:
      host.set_building_destination_none(id);
      return;
    default:
      host.foot_null_destination(id);
      return;
  }
}

// The order of the arms matters. Holding to fire and having nothing to clear both leave before any
// state changes, a pinned unit loses only its NavCom, and a factory exit ends the work before the
// foot null destination is reached.
void set_unit_null_destination(entity_store::EntityStore& store, NullDestinationHost& host, std::uint64_t id) {
  const GameEntity* e = store.get(id);
  if (e == nullptr) return;
  const rules::object_type::ObjectType* type = host.type_of(*e);
  // Hold position to fire.
  if (e->navigation.nav_com && e->attack_target.target && type != nullptr && type->movement.balloon_hover) {
    bool holds = host.nav_com_names_attack_target(*e);
    if (!holds) {
      if (const auto point = host.attack_target_point(*e)) {
        holds = within_quarter_turn(e->body_facing.reached(host.frame()), e->position, *point);
      }
    }
    if (holds) {
      // An Attack that is already current or queued is left alone, so the mission is not assigned
      // again on repeated calls.
      if (!is_mission(e->mission.current_or_queued(), MissionType::Attack)) {
        host.mission_assign_exact(id, MissionType::Attack);
      }
      return;
    }
  }
  // The force flag lets a unit without a NavCom through once. It is reset straight after, so the
  // next call without a NavCom does nothing.
  if (!e->navigation.nav_com && !host.setter_force_reassign(id)) return;
  host.set_setter_force_reassign(id, false);
  if (host.deploy_pinned(*e)) {
    host.clear_navcom(id);
    return;
  }
  // With no cell given the arm cannot take its docking branch and returns false, so the result is
  // ignored. Its use here is to start a Drive for a teleporter that is on another locomotor.
  if (teleporter_unit(*e, type)) unit_teleporter_arm(store, host, id, std::nullopt);
  host.clear_destination_path_head(id);
  if (unit_factory_exit_arm(store, host, id, std::nullopt).took_over) return;
  host.clear_nav_queue(id);
  unit_destination_power_on(store, host, id);
  host.foot_null_destination(id);
}

bool unit_teleporter_arm(entity_store::EntityStore& store, NullDestinationHost& host, std::uint64_t id,
                         const std::optional<Cell>& cell) {
  const GameEntity* e = store.get(id);
  if (e == nullptr || !teleporter_unit(*e, host.type_of(*e))) return false;
  if (host.chrono_warp_latched(*e) || host.lift_has_source(*e) || e->lift->swap_active || !e->locomotor) return false;
  const LocomotorKind kind = e->locomotor->kind;
  // Docking needs both a radio contact and a cell. Lacking either, or with an unsuitable dock or
  // an object on the ground at the cell, control drops to the Drive switch at the end.
  if (const auto contact = host.first_radio_contact(id); contact && cell) {
    const GameEntity* dock = store.get(*contact);
    const rules::object_type::ObjectType* dock_type = dock != nullptr ? host.type_of(*dock) : nullptr;
    if (dock != nullptr && dock->category == EntityCategory::Structure && dock_type != nullptr &&
        dock_type->building_services.dock_unload && !host.object_on_ground_at(cell->first, cell->second)) {
      // A unit already on its Teleport locomotor, or one whose piggyback has just been ended,
      // returns false: no Enter is queued and no Drive is begun.
      if (kind == LocomotorKind::Teleport) return false;
      if (host.try_end_piggyback(id)) return false;
      // A failed stop is only logged. The unit is still sent to Enter.
      if (const auto stopped = host.locomotor_stop_moving(id); !stopped) {
        util::log::warn(kLogTarget, "Teleporter {} could not stop: {}", id, stopped.error().message());
      }
      // Lets a later null destination pass the NavCom test in set_unit_null_destination even if
      // the unit has no NavCom by then.
      host.set_setter_force_reassign(id, true);
      host.mission_assign_exact(id, std::nullopt);
      host.mission_queue_exact(id, MissionType::Enter);
      return true;
    }
  }
  if (kind != LocomotorKind::Drive) host.begin_drive_for_teleporter(id);
  return false;
}

FactoryExit unit_factory_exit_arm(entity_store::EntityStore& store, NullDestinationHost& host, std::uint64_t id,
                                  const std::optional<NavTargetRef>& cell) {
  const GameEntity* e = store.get(id);
  if (e == nullptr) return {};
  const auto contact = host.first_radio_contact(id);
  const GameEntity* factory = contact ? store.get(*contact) : nullptr;
  if (factory == nullptr || !host.is_weapons_factory(*factory) || is_mission(e->mission.current, MissionType::Enter)) {
    return {};
  }
  const std::int32_t offset = host.alternate_scan() ? 5 : 4;
  // Only the offset of 4 has this branch. The message is sent and the arm reports that it did not
  // take over, so the caller carries on with its own steps.
  if (offset == 4 && host.lift_has_source(*e)) {
    host.transmit(id, *contact, 3);
    return {};
  }
  // A factory at (20, 30) gives the exit cell (24, 31) with offset 4, or (25, 31) with offset 5.
  const std::int32_t exit_x = std::int32_t{factory->position.rx} + offset;
  const std::int32_t exit_y = std::int32_t{factory->position.ry} + 1;
  const auto* named_cell = cell ? std::get_if<NavTargetRef::Cell>(&cell->value) : nullptr;
  // An absent target or one that names an object counts as not being the exit cell. The stored
  // navigation is then emptied and the target handed back as the answer. A target equal to the
  // exit cell leaves both lists alone and gives no answer.
  if (named_cell == nullptr || named_cell->rx != exit_x || named_cell->ry != exit_y) {
    if (!store.contains(id)) util::invariant_failed("same setter actor");
    host.clear_nav_queue(id);
    host.clear_nav_list(id);
    return {true, cell};
  }
  return {true, std::nullopt};
}

void unit_destination_power_on(entity_store::EntityStore& store, const NullDestinationHost& host, std::uint64_t id) {
  const GameEntity* e = store.get(id);
  // The cell query comes last, so it is made only for a unit whose locomotor exists and is
  // unpowered.
  if (e == nullptr || !e->locomotor || e->locomotor->powered || !host.repair_or_bunker_cell(*e)) return;
  store.get_mut(id)->locomotor->powered = true;
}

DockAnswer unit_dock_arm(const entity_store::EntityStore& store, NullDestinationHost& host, std::uint64_t id,
                         std::uint64_t dock_id, const std::optional<NavTargetRef>& nav_target) {
  const GameEntity* e = store.get(id);
  const GameEntity* dock = store.get(dock_id);
  if (e == nullptr || dock == nullptr || e->category != EntityCategory::Unit) return {};
  const rules::object_type::ObjectType* type = host.type_of(*e);
  const rules::object_type::ObjectType* dock_type = host.type_of(*dock);
  if (type == nullptr || dock_type == nullptr ||
      !(type->building_services.harvester || type->building_services.weeder) ||
      !host.harvester_can_dock_at(*type, *dock_type) ||
      is_mission(e->mission.current_or_queued(), MissionType::Unload)) {
    return {};
  }
  // The dock is called only when it is not the unit's first contact and has no radio contact
  // itself.
  if (host.first_radio_contact(id) != dock_id && !host.has_radio_contact(dock_id)) {
    // Read before the transmission, so the tests below judge the mission the unit had when it
    // called.
    const std::int32_t mission = e->mission.current_or_queued();
    // The transmission comes first in the condition, so it is sent even for a unit on Harvest or
    // Enter. Only an answer of 1 with some other mission queues Enter. Testing the mission first
    // would suppress the message.
    if (host.transmit(id, dock_id, 2) == 1 && !is_mission(mission, MissionType::Harvest) &&
        !is_mission(mission, MissionType::Enter)) {
      host.mission_queue_exact(id, MissionType::Enter);
      return {2, std::nullopt};
    }
  }
  const auto* named = nav_target ? std::get_if<NavTargetRef::Object>(&nav_target->value) : nullptr;
  if (named != nullptr) {
    const GameEntity* target = store.get(named->id);
    // The contact is asked for again because the transmission above may have changed it. A unit
    // already in contact with the named structure needs no waiting cell and gets code 0.
    if (target != nullptr && target->category == EntityCategory::Structure &&
        host.first_radio_contact(id) != named->id) {
      // Without a locomotor the search is made with the Invalid zone. A found cell is returned
      // with code 1, and finding none gives code 2.
      const auto near = host.nearby_wheel_cell(
          *dock, e->locomotor ? e->locomotor->movement_zone : rules::locomotor_type::MovementZone::Invalid);
      if (near) return {1, near};
      return {2, std::nullopt};
    }
  }
  return {};
}

}  // namespace sim::movement::track_path
