#pragma once

// Burrowing routes: whether a subterranean unit's move goes ahead as a
// burrowing move unchanged, and otherwise the short route of intermediate
// cells (off a bridge, to a cell that allows digging, to surface near a
// target that does not) written into its NavQueue.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "rules/locomotor_type.h"
#include "sim/components/components.h"
#include "util/error.h"

namespace sim::movement::burrowing {

using components::DriveCoord;
using components::NavTargetRef;
using rules::locomotor_type::LocomotorKind;
using rules::locomotor_type::MovementZone;
using rules::locomotor_type::SpeedType;

struct Cell {
  std::int16_t x = 0;
  std::int16_t y = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// A nearby passable cell request, in the searcher's field order.
struct NearbyRequest {
  std::optional<std::uint32_t> zone;
  bool on_bridge = false;
  SpeedType speed_type = SpeedType::Track;
  MovementZone zone_class = MovementZone::Normal;
  std::optional<Cell> requester;
  std::array<std::uint8_t, 2> values{1, 1};
  std::array<bool, 2> switches{true, true};
  bool burrow = false;
  std::array<std::uint8_t, 2> trailing{0, 0};
  friend bool operator==(const NearbyRequest&, const NearbyRequest&) = default;
};

// The high-bridge record holding a cell.
struct HighBridge {
  std::uint32_t index = 0;
  bool flag = false;
};

// The planner's neighbours. Every call runs on the simulation thread with
// exclusive access to the world; nothing here writes except the navigation
// calls.
class BurrowingHost {
 public:
  virtual ~BurrowingHost() = default;

  // The unit is in the entity store with a position.
  virtual bool unit_present(std::uint64_t unit) = 0;
  // The type's movement zone; none when the type does not resolve.
  virtual std::optional<MovementZone> type_movement_zone(std::uint64_t unit) = 0;
  // The kind of the locomotor in force; none without a locomotor.
  virtual std::optional<LocomotorKind> locomotor_kind(std::uint64_t unit) = 0;
  virtual bool is_moving(std::uint64_t unit) = 0;
  virtual bool on_bridge(std::uint64_t unit) = 0;
  virtual bool foot_should_be_on_bridge(std::uint64_t unit) = 0;
  // The navigation coordinate; none for a unit without a position.
  virtual std::optional<DriveCoord> navigation_coordinate(std::uint64_t unit) = 0;
  // Height above the surface: 0 without an exact height, else the exact
  // height less the surface under the unit (less 416 on a bridge when that
  // query fails).
  virtual std::int32_t height(std::uint64_t unit) = 0;
  // The target's coordinates; none when they cannot be resolved.
  virtual std::optional<DriveCoord> target_coords(const NavTargetRef& target) = 0;

  // The terrain grid exists. The next three need it.
  virtual bool has_terrain() = 0;
  virtual Cell navigation_cell(std::uint64_t unit) = 0;
  virtual std::uint16_t cell_flags(Cell cell) = 0;
  virtual bool cell_allows_burrowing(Cell cell) = 0;
  // The canonical cell of the cell's coordinate; the cell itself without
  // one.
  virtual Cell canonical_cell(Cell cell) = 0;

  // The zone grid (with its bridge records) exists. The next three need it.
  virtual bool has_zone_grid() = 0;
  virtual std::optional<HighBridge> high_bridge_record(Cell cell) = 0;
  // The ground cell where the bridge route from `from` toward `to` leaves
  // the bridge, or the resolver's error.
  virtual util::Result<Cell> bridge_endpoint(Cell from, Cell to) = 0;
  // The cell's zone id in the zone class; none when there is none.
  virtual std::optional<std::uint32_t> zone_id(Cell cell, MovementZone zone_class, bool on_bridge) = 0;
  virtual bool has_playfield_bounds() = 0;
  virtual bool has_map_size() = 0;
  // 0 not reachable, 1 reachable, 2 the zone class's topology is missing.
  virtual std::uint8_t can_reach_normal(Cell source, Cell target, bool source_bridge, bool target_bridge) = 0;
  virtual bool cell_in_playfield(Cell cell) = 0;
  // The zone path cost from source (layer 0) to target (its bridge bit as
  // layer) with the MovementZone Normal and no memo.
  virtual util::Result<std::int32_t> estimate_zone_cost(Cell source, Cell target) = 0;
  // The nearest passable cell around `around`, or none.
  virtual std::optional<Cell> nearby_passable_cell(Cell around, const NearbyRequest& request) = 0;

  // Navigation writes; each keeps the unit's unread-change mark set.
  virtual void set_change_mark(std::uint64_t unit) = 0;
  virtual void prepend_nav_list(std::uint64_t unit, const NavTargetRef& target) = 0;
  virtual void clear_nav_queue(std::uint64_t unit) = 0;
  // Creates the navigation overflow in its default state when absent.
  virtual void ensure_nav_overflow(std::uint64_t unit) = 0;
  virtual void append_nav_queue(std::uint64_t unit, const NavTargetRef& target) = 0;
  virtual std::optional<NavTargetRef> pop_nav_queue_front(std::uint64_t unit) = 0;
};

// The target the setter goes on with and whether the move burrows as given.
struct SetterAnswer {
  std::optional<NavTargetRef> target;
  bool burrow = false;
  friend bool operator==(const SetterAnswer&, const SetterAnswer&) = default;
};

util::Result<SetterAnswer> burrowing_setter_destination(BurrowingHost& host, std::uint64_t unit,
                                                        const std::optional<NavTargetRef>& target, bool incoming);
// Empties the NavQueue, then fills it with the route and the final target
// and answers the first leg; none when no destination is found.
util::Result<std::optional<NavTargetRef>> burrowing_plan_destination(BurrowingHost& host, std::uint64_t unit,
                                                                     const NavTargetRef& target);
util::Result<bool> needs_burrowing_route(BurrowingHost& host, Cell source, Cell target, std::uint64_t unit);

}  // namespace sim::movement::burrowing
