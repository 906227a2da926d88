#pragma once

// The world's side of a jumpjet's orders: the order host that the
// locomotor's move and stop orders ask for world facts, and the entry points
// the destination setters call, with the outcome bytes they answer.
//
// The locomotor's orders answer less than the entry points do: a move tells
// only whether it turned a landing into a take-off, and a stop answers 4
// whenever it was moving, whether or not it found a landing cell. The
// locomotor keeps those answers; the entry points derive their outcomes from
// what the order did (a refused infantry spot, a zero destination, whether
// the stop search found a cell), so that a stop that found a landing cell
// answers the move toward it and only a stop without one destroys the
// jumpjet.

#include <cstdint>
#include <optional>
#include <string_view>

#include "sim/components/components.h"
#include "sim/locomotion/jumpjet_orders.h"
#include "util/error.h"

namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}
namespace sim::entity_store {
class EntityStore;
}

namespace sim::movement::jumpjet_movement {

using components::DriveCoord;
using components::NavTargetRef;
using locomotion::jumpjet_movement::CellXy;

inline constexpr std::string_view kLogTarget = "tilmark_core::sim::movement::jumpjet_movement";

// Outcome bytes. A move: accepted, accepted with a lift-off (also 3), not
// carried out. A stop: nothing to stop (2), no place to land (4), else the
// outcome of the move toward the landing cell. 255: refused before the
// order began (no map cells, or no jumpjet runtime).
inline constexpr std::uint8_t kMoveAccepted = 0;
inline constexpr std::uint8_t kMoveLiftOff = 1;
inline constexpr std::uint8_t kMoveNotCarriedOut = 2;
inline constexpr std::uint8_t kMoveLiftOffAlso = 3;
inline constexpr std::uint8_t kStopNothingToStop = 2;
inline constexpr std::uint8_t kStopNoLanding = 4;
inline constexpr std::uint8_t kOrderRefused = 255;

// The mission a jumpjet that is not told where to land keeps to.
inline constexpr std::int32_t kMissionEnter = 7;

// The world's operations that the orders reach beyond the entity store and
// the terrain grid. Every call runs on the simulation thread with exclusive
// access to the world.
class JumpjetWorldHost : public locomotion::jumpjet_movement::JumpjetOwnerHost {
 public:
  // A nearby passable cell around the cell for the owner (its SpeedType and
  // MovementZone); `bridge` tells the search whether the cell carries a
  // bridge when the owner cares. None when no cell is found.
  virtual std::optional<CellXy> nearby_passable_cell(std::uint64_t owner, CellXy cell, std::optional<bool> bridge) = 0;
  // The landing search of a stop: a nearby passable cell around the cell with
  // the stop's request record (no zone id, off the bridge, the owner's
  // SpeedType and MovementZone, no requester cell). None when none is found.
  virtual std::optional<CellXy> stop_search_cell(std::uint64_t owner, CellXy cell) = 0;
  // The lepton offset inside the cell of a free infantry sub-location for
  // the owner arriving at the point; none when every spot is taken.
  virtual std::optional<std::pair<std::int32_t, std::int32_t>> free_infantry_spot_offset(std::uint64_t owner,
                                                                                         const DriveCoord& point) = 0;
  // The coordinate a NavCom target stands for, or its error.
  virtual util::Result<DriveCoord> nav_target_coordinate(std::uint64_t owner, const NavTargetRef& target) = 0;
  // Queues the follow-up that destroys the object (damage equal to its own
  // health) and clears its jumpjet destination.
  virtual void queue_destroy_jumpjet(std::uint64_t owner) = 0;
};

// The world of one order call. The terrain is required by the order host;
// without it the orders are refused before they begin.
struct JumpjetOrderWorld {
  entity_store::EntityStore& store;
  const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain = nullptr;
  JumpjetWorldHost& host;
  std::int32_t frame = 0;
  // The general rules' BlockagePathDelay.
  std::int32_t blockage_path_delay = 0;
};

// The order host of one order call for one owner.
class WorldOrderHost final : public locomotion::jumpjet_movement::JumpjetOrderHost {
 public:
  // Stops the program without map cells ("Jumpjet order map admitted").
  WorldOrderHost(JumpjetOrderWorld& world, std::uint64_t owner);

  bool owner_is_unit() const override;
  bool balloon_hover() const override;
  bool mission_is_enter() const override;
  bool cell_has_bridge(CellXy cell) const override;
  std::optional<CellXy> nearby_passable_cell(CellXy cell, std::optional<bool> bridge) const override;
  // A Cell NavCom of the canonical cell holding the point, with the change
  // mark; the auxiliary NavCom and the pending setter are left alone.
  void set_nav_com(const DriveCoord& destination) override;
  // On a bridge cell the deck level x 104, or the given floor + 416 when no
  // deck level is found; none off bridges.
  std::optional<std::int32_t> bridge_deck_z(const DriveCoord& coordinate, std::int32_t floor) const override;
  std::optional<DriveCoord> infantry_destination(const DriveCoord& coordinate) const override;
  void withdraw_landing(const DriveCoord& coordinate) override;
  DriveCoord location() const override;
  // None for no cell and for the cell (0, 0).
  std::optional<CellXy> stop_search(CellXy cell) const override;
  std::int32_t floor_height(const DriveCoord& coordinate) const override;

  // What the order asked for, read by the entry points.
  bool infantry_spot_refused() const { return infantry_refused_; }
  std::optional<bool> stop_search_found() const { return stop_found_; }

 private:
  const game_entity::GameEntity& owner() const;

  JumpjetOrderWorld& world_;
  std::uint64_t owner_;
  mutable bool infantry_refused_ = false;
  mutable std::optional<bool> stop_found_;
};

// The two orders of the locomotor's order machine.
enum class JumpjetOrder : std::uint8_t { Move, Stop };

// The order machine on the owner's jumpjet runtime with this world's order
// host: a move toward the destination, or a stop (the destination unused);
// the outcome byte. 255 without map cells, an owner, a Jumpjet locomotor or
// its runtime. Nothing follows the order here: the lift-off's latch and
// unload, and the destruction of a jumpjet that found no place to land, are
// the entry points'. Pinned: every move and stop runs; no order kind is
// masked out.
std::uint8_t run_jumpjet_order(JumpjetOrderWorld& world, std::uint64_t owner, JumpjetOrder order,
                               const DriveCoord& destination = {});

// A move order: the outcome byte. A lift-off clears the simple-deploy latch
// and ends an Unload mission; an owner that vanishes meanwhile answers 2.
std::uint8_t jumpjet_move_to(JumpjetOrderWorld& world, std::uint64_t owner, const DriveCoord& destination);

// A stop order; true unless it was refused before it began. A stop that
// finds no landing cell destroys the jumpjet (while its health is above 0)
// through the follow-ups.
util::Result<bool> jumpjet_stop_moving(JumpjetOrderWorld& world, std::uint64_t owner, bool skip);

// An infantry jumpjet told to go to the target: publishes it as the NavCom,
// moves toward its coordinate and restarts the path timers; true when the
// order was carried out.
bool jumpjet_foot_destination(JumpjetOrderWorld& world, std::uint64_t owner, const NavTargetRef& target);

}  // namespace sim::movement::jumpjet_movement
