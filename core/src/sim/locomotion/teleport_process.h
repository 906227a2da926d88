#pragma once

// The teleport locomotor's orders on the world: a move-to that resolves a
// landing point (a sub-cell spot for infantry, a cell centre for other
// objects, with fallbacks when the landing is occupied) and arms the warp,
// and the warp-out animation.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "rules/locomotor_type.h"
#include "sim/components/components.h"
#include "sim/game_entity/motion/locomotor.h"
#include "sim/locomotion/teleport_movement.h"
#include "sim/occupancy/raw_occupation.h"
#include "util/error.h"

namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}
namespace map::cell_grid {
class NativeCellIdentity;
}
namespace rules::ruleset::general {
struct GeneralRules;
}
namespace sim::entity_store {
class EntityStore;
}
namespace sim::occupancy {
class OccupancyGrid;
}
namespace sim::pathfinding::zone_map {
class ZoneGrid;
}

namespace sim::locomotion::teleport_process {

using components::DriveCoord;
using movement::locomotor::MovementLayer;
using rules::locomotor_type::MovementZone;
using rules::locomotor_type::SpeedType;

// A type's movement facts.
struct TypeMovement {
  MovementZone zone = MovementZone::Normal;
  SpeedType speed = SpeedType::Foot;
};

// The teleport's neighbours. Every call runs on the simulation thread with
// exclusive access to the world; errors come back as the neighbour's text.
class TeleportHost {
 public:
  virtual ~TeleportHost() = default;

  // Marks (`set`) or clears the object's occupation at the point, by its
  // category's own marks.
  virtual void object_raw_receiver_at(std::uint64_t object, const DriveCoord& point, bool set) = 0;
  virtual bool chrono_warp_latch(std::uint64_t object) = 0;
  virtual bool is_warping_in(std::uint64_t object) = 0;
  // A Unit whose entity-store row carries a link refuses the move.
  virtual bool unit_row_linked(std::uint64_t object) = 0;
  virtual void assign_null_destination(std::uint64_t object) = 0;
  virtual bool infantry_destination_inputs_available(std::uint64_t object) = 0;
  virtual bool mission_ready_to_commence(std::uint64_t object) = 0;
  virtual util::Result<void> commence_mission(std::uint64_t object) = 0;
  virtual std::optional<std::uint8_t> place_infantry_in_native_cell(occupancy::RawCell cell, MovementLayer layer,
                                                                    const DriveCoord& preferred, bool force) = 0;
  // The move code of Can_Enter_Cell for an infantry: 0 when it can enter.
  virtual util::Result<std::int32_t> infantry_can_enter(std::uint64_t object,
                                                        map::cell_grid::NativeCellIdentity cell) = 0;
  virtual util::Result<bool> mover_can_enter(std::uint64_t object, std::int32_t x, std::int32_t y) = 0;
  // None when the object's type cannot be resolved.
  virtual std::optional<TypeMovement> type_movement(std::uint64_t object) = 0;
  // A structure's foundation; 1 x 1 for everything else.
  virtual teleport_movement::FoundationSize foundation_size(std::uint64_t object) = 0;
  // The nearest passable cell around (x, y) in the zone; none when there is
  // none.
  virtual std::optional<std::pair<std::int32_t, std::int32_t>> nearby_passable_cell(std::int32_t x, std::int32_t y,
                                                                                    std::uint32_t zone,
                                                                                    TypeMovement movement,
                                                                                    bool bridge) = 0;
  virtual util::Result<DriveCoord> nav_target_coordinate(std::uint64_t object) = 0;
  virtual util::Result<DriveCoord> foot_navigation_coordinate(std::uint64_t object) = 0;
  virtual util::Result<bool> foot_should_be_on_bridge(std::uint64_t object) = 0;
  // Spawns the animation (its upper-cased name, interned by the world) at
  // the cell, in-cell 16.16 offsets and level.
  virtual util::Result<void> spawn_anim(std::string_view name, std::int16_t cell_x, std::int16_t cell_y,
                                        std::int32_t fraction_x, std::int32_t fraction_y, std::uint8_t level) = 0;
};

struct TeleportWorld {
  entity_store::EntityStore& store;
  occupancy::OccupancyGrid& occupancy;
  const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain = nullptr;
  const pathfinding::zone_map::ZoneGrid* zones = nullptr;
  const rules::ruleset::general::GeneralRules& rules;
  // The rule set is in its extension form.
  bool onyx_form = false;
  // The rules' WarpOut animation name.
  std::string_view warp_out;
  TeleportHost& host;
  std::int32_t frame = 0;
};

// Resolves a landing point for the target and arms the warp to it: false
// when the move is refused or finds no landing point (the object then holds
// its current position and loses its destination).
util::Result<bool> teleport_move_to(TeleportWorld& world, std::uint64_t object, const DriveCoord& target,
                                    bool immediate);

// A sub-cell spot of the identity's cell for the target, at the target's
// ground height (+416 on the upper layer); none when no spot is free.
util::Result<std::optional<DriveCoord>> teleport_place_infantry(TeleportWorld& world,
                                                                map::cell_grid::NativeCellIdentity identity,
                                                                const DriveCoord& target, bool upper, bool force);

// An infantry's landing beside its navigation object: a spot in the nearest
// passable cell there.
util::Result<std::optional<DriveCoord>> teleport_infantry_object_fallback(TeleportWorld& world, std::uint64_t object,
                                                                          bool upper, bool force);

// Spawns the WarpOut animation at the object's point; a failure is logged.
void teleport_warp_out(TeleportWorld& world, std::uint64_t object);

}  // namespace sim::locomotion::teleport_process
