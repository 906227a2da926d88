#pragma once

// Drive-track paths and destination arms: the next cell of a stored path,
// the track destination and head, the facing octant, and what happens when a
// drive-track mover rests or ends its path (pending orders, unfireable
// targets). Objects are found by id; a missing one means nothing to do.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>

#include "rules/locomotor_type.h"
#include "rules/mission_data.h"
#include "sim/components/components.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "util/error.h"

namespace rules::object_type {
struct ObjectType;
}
namespace sim::game_entity {
struct GameEntity;
}
namespace sim::entity_store {
class EntityStore;
}

namespace sim::movement::track_path {

using components::DriveCoord;
using components::NavTargetRef;

inline constexpr std::string_view kRetiredOwner = "retired Drive/Ship path owner";
inline constexpr std::string_view kNoHead = "Find_Path route left no Foot+5E0 head";

struct NextCell {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint8_t direction = 0;
  friend bool operator==(const NextCell&, const NextCell&) = default;
};

// The cell the direction at the path's cursor leads to from the object's
// cell, with the direction; none for a step of 8. Errors: the object is
// missing, or no direction is left before the end mark.
std::expected<std::optional<NextCell>, util::Error> found_track_path_next_cell(const entity_store::EntityStore& store,
                                                                               std::uint64_t id);

// The selected runtime's destination; none for other kinds.
std::optional<DriveCoord> track_destination(const game_entity::GameEntity& entity);
DriveCoord track_destination_or_null(const game_entity::GameEntity& entity);
// For a Drive or Ship object whose runtime has a head: clears it, then
// track_valid (both routed).
void clear_track_head(game_entity::GameEntity& entity);
// The body facing at the frame as one of eight directions.
std::uint8_t facing_octant(const game_entity::GameEntity& entity, std::int32_t frame);
bool track_owner_alive(const entity_store::EntityStore& store, std::uint64_t id);
bool teleporter_unit(const game_entity::GameEntity& entity, const rules::object_type::ObjectType* type);
bool unit_setter_receiver(const game_entity::GameEntity& entity, const rules::object_type::ObjectType* type);

// What completing a pending order and dropping a target ask of the world.
class TrackArmHost {
 public:
  virtual ~TrackArmHost() = default;
  // Bit 0 of the object's visit flags in its per-slot visit record.
  virtual bool steady(std::uint64_t id) const = 0;
  // The mission authority: whether the object's class sets destinations.
  virtual bool class_setter_represents(const game_entity::GameEntity& entity) const = 0;
  // Whether the NavCom target is available as a destination.
  virtual bool destination_available(const game_entity::GameEntity& entity, const NavTargetRef& target) const = 0;
  // Clears nav_com_aux and the NavCom (marking the unread change).
  virtual void clear_navcom(std::uint64_t id) = 0;
  // Preflights a move order toward the target; whether it would succeed.
  virtual bool preflight_move(std::uint64_t id, const NavTargetRef& target) = 0;
  // Appends the deferred-destination follow-up (kind 65).
  virtual void deferred_destination_follow_up(const NavTargetRef& target, std::uint64_t id) = 0;
  // The motion query's is_moving.
  virtual bool is_moving(const game_entity::GameEntity& entity) const = 0;
  // The in-range fire test for an object with an attack target: 0 false,
  // 1 true, 2 no answer.
  virtual std::uint8_t can_fire_at_target(const game_entity::GameEntity& entity) const = 0;
  // Sets foot_retarget_after_stop.
  virtual void retarget_after_stop(std::uint64_t id) = 0;
  // Limits the target scan of the object's team, when it has one.
  virtual void team_scan_limit(std::uint64_t id) = 0;
  // Preflights a clear-target order; whether it would succeed.
  virtual bool preflight_clear_target(std::uint64_t id) = 0;
  // Appends the target follow-up with no target (kind 64).
  virtual void clear_target_follow_up(std::uint64_t id) = 0;
};

// When the mover is not steady: takes and clears its pending destination
// setter, and when it was set re-issues the NavCom as a deferred order.
void complete_pending_order(entity_store::EntityStore& store, TrackArmHost& host, std::uint64_t id);
// foot_can_fire_at_target: 2 without object or target.
std::uint8_t foot_can_fire_at_target(const entity_store::EntityStore& store, const TrackArmHost& host,
                                     std::uint64_t id);
// Any answer but 0 is returned; 0 drops the target.
std::uint8_t drop_unfireable_target(const entity_store::EntityStore& store, TrackArmHost& host, std::uint64_t id);
// The end of a track path: a standing mover drops an unfireable target;
// then the head and validity are cleared and the track number set to -1.
std::expected<bool, util::Error> finish_track_path_tail(entity_store::EntityStore& store, TrackArmHost& host,
                                                        std::uint64_t id);

// What the null-destination arms ask of the world: navigation lists and
// follow-ups, missions, radio and the other subsystems they reach.
class NullDestinationHost {
 public:
  virtual ~NullDestinationHost() = default;
  virtual std::int32_t frame() const = 0;
  virtual const rules::object_type::ObjectType* type_of(const game_entity::GameEntity& entity) const = 0;
  // Navigation.
  virtual bool nav_queue_empty(std::uint64_t id) const = 0;
  // Clears nav_com_aux and the NavCom (marking the unread change).
  virtual void clear_navcom(std::uint64_t id) = 0;
  virtual void clear_nav_queue(std::uint64_t id) = 0;
  virtual void clear_nav_list(std::uint64_t id) = 0;
  virtual void clear_destination_path_head(std::uint64_t id) = 0;
  // The idle follow-up (kind 17) and the zone-drop follow-up (kind 53).
  virtual void idle_follow_up(std::uint64_t id) = 0;
  virtual void zone_drop_follow_up(std::uint64_t id) = 0;
  // The null destinations of the other categories.
  virtual void set_infantry_null_destination(std::uint64_t id) = 0;
  virtual void set_building_destination_none(std::uint64_t id) = 0;
  virtual void foot_null_destination(std::uint64_t id) = 0;
  // setter_force_reassign.
  virtual bool setter_force_reassign(std::uint64_t id) const = 0;
  virtual void set_setter_force_reassign(std::uint64_t id, bool value) = 0;
  // Deployed in a way that pins the unit (its deploy states and steps).
  virtual bool deploy_pinned(const game_entity::GameEntity& entity) const = 0;
  // Whether the NavCom names the attack target itself (the same cell; the
  // same object, or the first ground object of the NavCom cell).
  virtual bool nav_com_names_attack_target(const game_entity::GameEntity& entity) const = 0;
  // The attack target resolved to a lepton point.
  virtual std::optional<ground_pose::WorldXy> attack_target_point(const game_entity::GameEntity& entity) const = 0;
  // Missions: assign exactly (none for no mission) and queue exactly.
  virtual void mission_assign_exact(std::uint64_t id, std::optional<rules::mission_data::MissionType> mission) = 0;
  virtual void mission_queue_exact(std::uint64_t id, rules::mission_data::MissionType mission) = 0;
  // Radio: the first contact, whether the object has any, and a message's
  // answer.
  virtual std::optional<std::uint64_t> first_radio_contact(std::uint64_t id) const = 0;
  virtual bool has_radio_contact(std::uint64_t id) const = 0;
  virtual std::uint8_t transmit(std::uint64_t from, std::uint64_t to, std::uint8_t message) = 0;
  // Factories and docks.
  virtual bool is_weapons_factory(const game_entity::GameEntity& entity) const = 0;
  virtual bool alternate_scan() const = 0;
  virtual bool harvester_can_dock_at(const rules::object_type::ObjectType& unit,
                                     const rules::object_type::ObjectType& dock) const = 0;
  virtual std::optional<std::pair<std::int32_t, std::int32_t>> nearby_wheel_cell(
      const game_entity::GameEntity& dock, rules::locomotor_type::MovementZone zone) = 0;
  // The object's locomotor lift has a source.
  virtual bool lift_has_source(const game_entity::GameEntity& entity) const = 0;
  // Teleporters.
  virtual bool chrono_warp_latched(const game_entity::GameEntity& entity) const = 0;
  virtual bool object_on_ground_at(std::int32_t x, std::int32_t y) const = 0;
  // Whether it ended a running piggyback.
  virtual bool try_end_piggyback(std::uint64_t id) = 0;
  virtual std::expected<void, util::Error> locomotor_stop_moving(std::uint64_t id) = 0;
  virtual void begin_drive_for_teleporter(std::uint64_t id) = 0;
  // A regular map cell under the object without native flag bit 8 holding
  // a UnitRepair or Bunker structure (the object itself skipped); false
  // without the terrain grid.
  virtual bool repair_or_bunker_cell(const game_entity::GameEntity& entity) const = 0;
};

using Cell = std::pair<std::int32_t, std::int32_t>;

// The zone-drop follow-up for an unreachable destination.
void track_zone_drop(NullDestinationHost& host, std::uint64_t id);
// With an empty NavQueue the null destination; otherwise the NavCom goes
// and the idle follow-up is appended.
void track_navcom_stop(entity_store::EntityStore& store, NullDestinationHost& host, std::uint64_t id);
// By category: units, infantry, structures, then the foot null destination.
void assign_null_destination(entity_store::EntityStore& store, NullDestinationHost& host, std::uint64_t id);
void set_unit_null_destination(entity_store::EntityStore& store, NullDestinationHost& host, std::uint64_t id);
// Whether it queued a teleporter entry.
bool unit_teleporter_arm(entity_store::EntityStore& store, NullDestinationHost& host, std::uint64_t id,
                         const std::optional<Cell>& cell);

struct FactoryExit {
  // The arm applied: a weapons factory contact, not entering, no radio
  // message sent.
  bool took_over = false;
  std::optional<NavTargetRef> answer;
  friend bool operator==(const FactoryExit&, const FactoryExit&) = default;
};
FactoryExit unit_factory_exit_arm(entity_store::EntityStore& store, NullDestinationHost& host, std::uint64_t id,
                                  const std::optional<NavTargetRef>& cell);
// Powers a not yet powered locomotor on over a repair depot or bunker.
void unit_destination_power_on(entity_store::EntityStore& store, const NullDestinationHost& host, std::uint64_t id);

struct DockAnswer {
  // 0 nothing to do, 1 move to `cell`, 2 handled or no cell.
  std::uint8_t code = 0;
  std::optional<Cell> cell;
  friend bool operator==(const DockAnswer&, const DockAnswer&) = default;
};
DockAnswer unit_dock_arm(const entity_store::EntityStore& store, NullDestinationHost& host, std::uint64_t id,
                         std::uint64_t dock, const std::optional<NavTargetRef>& nav_target);

}  // namespace sim::movement::track_path
