#pragma once

// What the walk locomotor's operations reach of the world: the stores and
// grids they read and write directly, and the neighbouring services they ask
// through `WalkHost`.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "sim/components/components.h"
#include "sim/game_entity/motion/locomotor.h"
#include "sim/occupancy/raw_occupation.h"
#include "util/error.h"

namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}
namespace map::cell_grid {
class NativeCellIdentity;
}
namespace sim::pathfinding::core {
class PathGrid;
}
namespace sim::entity_store {
class EntityStore;
}
namespace sim::occupancy {
class OccupancyGrid;
}

namespace sim::locomotion::walk_world {

using components::DriveCoord;
using movement::locomotor::MovementLayer;

// The stage at which a deferred failed walk resumes; its byte is the
// declaration index.
enum class FailedWalkStage : std::uint8_t { AfterReceiver, Stop };

// The neighbours of the walk. Every call runs on the simulation thread with
// exclusive access to the world; a call may append to the world's call
// follow-up list, and callers observe that only through
// `follow_up_count`. Errors come back as the neighbour's own text.
class WalkHost {
 public:
  virtual ~WalkHost() = default;

  // Mechs choose their head themselves; answers whether a head was marked.
  virtual util::Result<bool> mech_set_head(std::uint64_t walker, const std::optional<DriveCoord>& requested) = 0;
  // Whether the walker has the right of way into a slave deposit.
  virtual bool walk_priority(std::uint64_t walker) = 0;
  // A free spot of the cell for an infantry (the preferred one comes from
  // the offsets of `preferred`); the preferred spot when forced. The only
  // place where the walk draws from the random generator.
  virtual std::optional<std::uint8_t> place_infantry_in_native_cell(occupancy::RawCell cell, MovementLayer layer,
                                                                    const DriveCoord& preferred, bool force) = 0;
  // The crate check of the cell a head lies in.
  virtual util::Result<void> leave_crate_pickup(std::uint64_t walker, std::int32_t cell_x, std::int32_t cell_y) = 0;
  virtual util::Result<void> infantry_pending_deploy_stop_callback(std::uint64_t walker) = 0;

  // The boundary of a completed step.
  virtual void foot_mark_remove_with(std::uint64_t walker) = 0;
  virtual void foot_set_location(std::uint64_t walker, const DriveCoord& coord) = 0;
  // 0 puts the walker on the bridge, 1 takes it off, anything else keeps it.
  virtual std::int32_t resolve_cell_transition_bridge_state(std::int32_t old_x, std::int32_t old_y, std::int32_t new_x,
                                                            std::int32_t new_y, bool on_bridge) = 0;
  virtual void techno_mark_after_object(std::uint64_t walker) = 0;
  virtual void foot_place_down(std::uint64_t walker) = 0;

  // Stopping and failed walks.
  virtual bool type_is_infantry(std::uint64_t walker) = 0;
  virtual util::Result<void> apply_infantry_do_action(std::uint64_t walker, std::int32_t action) = 0;
  // The move code of Can_Enter_Cell: 0 when the cell can be entered.
  virtual util::Result<std::int32_t> infantry_can_enter(std::uint64_t walker, map::cell_grid::NativeCellIdentity cell,
                                                        std::int32_t level, std::uint8_t direction) = 0;
  virtual util::Result<void> locomotor_stop_moving(std::uint64_t walker) = 0;
  // Whether the target is reachable for the walker's zone.
  virtual util::Result<bool> foot_path_zone_precheck(std::uint64_t walker, const DriveCoord& target) = 0;
  virtual util::Result<void> walk_failed_path_receiver(std::uint64_t walker) = 0;
  virtual void assign_null_destination(std::uint64_t walker) = 0;
  virtual void play_foot_path_scold(std::uint64_t walker) = 0;
  virtual util::Result<bool> foot_can_reach_navigation_cell(std::uint64_t walker, const DriveCoord& coord) = 0;
  // The coordinate of the walker's attack target.
  virtual util::Result<DriveCoord> attack_target_coordinate(std::uint64_t walker) = 0;
  virtual util::Result<void> leave_target_represented(std::uint64_t walker) = 0;
  virtual util::Result<DriveCoord> foot_navigation_coordinate(std::uint64_t walker) = 0;

  // The world's call follow-up list.
  virtual std::size_t follow_up_count() const = 0;
  // Appends the failed-walk tail follow-up (kind 31) for the walker.
  virtual void append_failed_walk_tail(std::uint64_t walker, FailedWalkStage stage) = 0;
};

// The world context of one walk call.
struct WalkWorld {
  entity_store::EntityStore& store;
  occupancy::OccupancyGrid& occupancy;
  occupancy::RawCellOccupationGrid& raw;
  const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain = nullptr;
  const pathfinding::core::PathGrid* path_grid = nullptr;
  WalkHost& host;
  std::int32_t frame = 0;
  // The general rules' CloseEnough, in leptons.
  std::int32_t close_enough = 640;
};

}  // namespace sim::locomotion::walk_world
