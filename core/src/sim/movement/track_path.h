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

#include "sim/components.h"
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

}  // namespace sim::movement::track_path
