#pragma once

// The two orders as the jumpjet locomotor sees them: fly to a point, stop.

#include <cstdint>
#include <optional>

#include "sim/locomotion/jumpjet_flight.h"

namespace sim::movement::locomotor {
struct LocomotorState;
}
namespace sim::game_entity {
struct GameEntity;
}

namespace sim::locomotion::jumpjet_movement {

using components::DriveCoord;
using jumpjet_flight::CellXy;

// The world as a jumpjet's orders see it.
class JumpjetOrderHost {
 public:
  virtual ~JumpjetOrderHost() = default;
  virtual bool owner_is_unit() const = 0;
  virtual bool balloon_hover() const = 0;
  // The owner's mission or queued mission is Enter.
  virtual bool mission_is_enter() const = 0;
  // The cell carries a high bridge (cell flag 0x100).
  virtual bool cell_has_bridge(CellXy cell) const = 0;
  // The nearest passable cell from a cell; the bridge fact is given for
  // owners that care about it.
  virtual std::optional<CellXy> nearby_passable_cell(CellXy cell, std::optional<bool> bridge) const = 0;
  virtual void set_nav_com(const DriveCoord& destination) = 0;
  virtual std::optional<std::int32_t> bridge_deck_z(const DriveCoord& coordinate, std::int32_t floor) const = 0;
  // None for a zero answer.
  virtual std::optional<DriveCoord> infantry_destination(const DriveCoord& coordinate) const = 0;
  virtual void withdraw_landing(const DriveCoord& coordinate) = 0;
  virtual DriveCoord location() const = 0;
  virtual std::optional<CellXy> stop_search(CellXy cell) const = 0;
  // The supported ground at a point, 0 without one.
  virtual std::int32_t floor_height(const DriveCoord& coordinate) const = 0;
};

// Answers whether a landing was turned back into a take-off.
bool move_to(JumpjetRuntime& runtime, const DriveCoord& coordinate, JumpjetOrderHost& host);

// 2 when not moving; otherwise 4, after withdrawing a latched landing claim
// (in any phase) and sending the runtime to the stop search's cell when it
// finds one.
std::int32_t stop_moving(JumpjetRuntime& runtime, JumpjetOrderHost& host);

// The orders on an entity's locomotor: none unless it runs a jumpjet
// runtime; the order runs on a copy that is written back.
std::optional<bool> jumpjet_move_to(movement::locomotor::LocomotorState& locomotor, const DriveCoord& coordinate,
                                    JumpjetOrderHost& host);
std::optional<std::int32_t> jumpjet_stop_moving(movement::locomotor::LocomotorState& locomotor, JumpjetOrderHost& host);

// The hand-over of an object's jumpjet runtime between its locomotor and the
// world's cruise step: the runtime of a Jumpjet locomotor holding its
// payload, else none.

std::optional<JumpjetRuntime> installed_jumpjet_runtime(const game_entity::GameEntity& object);
// Copies the object's runtime into the record when it has one; otherwise
// the record stays as it was.
void reclaim_owner_runtime(const game_entity::GameEntity& object, JumpjetRuntime& record);
// Writes the record back as the object's runtime when it has one.
void reinstall_jumpjet_runtime(game_entity::GameEntity& object, const JumpjetRuntime& record);

// The mission a lift-off completes.
inline constexpr std::int32_t kMissionUnload = 16;
// The mission numbers in use.
inline constexpr std::int32_t kMissionCount = 32;

// What a lift-off and the release of a jumpjet's occupation ask of the
// world.
class JumpjetOwnerHost {
 public:
  virtual ~JumpjetOwnerHost() = default;
  // Completes the object's Unload mission the way a jumpjet move does.
  virtual void complete_unload_by_jumpjet_move(std::uint64_t id) = 0;
  // Releases the object's raw occupation at the point.
  virtual void release_raw_receiver_at(std::uint64_t id, const DriveCoord& at) = 0;
};

// A lift-off ends the owner's Unload mission (the current one, else the
// queued one).
void jumpjet_lift_ends_unload(const game_entity::GameEntity& owner, JumpjetOwnerHost& host);

// Before a jumpjet goes into limbo: the occupation it holds is released at
// its own location while grounded (phase 0), else at its destination when
// it had claimed a landing there; the claim is cleared.
void release_jumpjet_occupation_before_foot_limbo(game_entity::GameEntity& object, JumpjetOwnerHost& host);

}  // namespace sim::locomotion::jumpjet_movement
