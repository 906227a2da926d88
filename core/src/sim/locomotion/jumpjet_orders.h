#pragma once

// The two orders as the jumpjet locomotor sees them: fly to a point, stop.

#include <cstdint>
#include <optional>

#include "sim/locomotion/jumpjet_flight.h"

namespace sim::movement::locomotor {
struct LocomotorState;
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

// 2 when not moving; otherwise 4, after sending the runtime to the stop
// search's cell when it finds one.
std::int32_t stop_moving(JumpjetRuntime& runtime, JumpjetOrderHost& host);

// The orders on an entity's locomotor: none unless it runs a jumpjet
// runtime; the order runs on a copy that is written back.
std::optional<bool> jumpjet_move_to(movement::locomotor::LocomotorState& locomotor, const DriveCoord& coordinate,
                                    JumpjetOrderHost& host);
std::optional<std::int32_t> jumpjet_stop_moving(movement::locomotor::LocomotorState& locomotor, JumpjetOrderHost& host);

}  // namespace sim::locomotion::jumpjet_movement
