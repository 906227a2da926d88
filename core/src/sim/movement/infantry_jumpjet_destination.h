#pragma once

// Whether a jumpjet infantry walks or flies to a new destination: walking
// piggybacks the walk locomotor onto its jumpjet, flying ends any piggyback;
// a walking infantry that is already moving stops at its own cell first,
// with the new target queued behind it.

#include <cstdint>
#include <optional>

#include "sim/components/components.h"
#include "util/error.h"

namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}
namespace sim::entity_store {
class EntityStore;
}

namespace sim::movement::infantry_jumpjet_destination {

using components::DriveCoord;
using components::NavTargetRef;

// A cell with the bridge bit of its flag word.
struct DecisionCell {
  std::int16_t x = 0;
  std::int16_t y = 0;
  bool bridge = false;
  friend bool operator==(DecisionCell, DecisionCell) = default;
};

// Cells closer than this (in the larger axis) are walked when reachable.
inline constexpr std::int32_t kWalkDistance = 2;
// Cells further than this are flown.
inline constexpr std::int32_t kFlyDistance = 3;
// In between, a zone cost above this is flown.
inline constexpr std::int32_t kWalkZoneCost = 7;

// The neighbours of the decision. Every call runs on the simulation thread
// with exclusive access to the world; errors come back as the neighbour's
// own text and are passed on unchanged.
class JumpjetInfantryHost {
 public:
  virtual ~JumpjetInfantryHost() = default;

  // Whether the object is moving now (the motion query of the movement pass).
  virtual bool is_moving(std::uint64_t id) = 0;
  // Sets the object's change mark and puts the target at the front of its
  // navigation list.
  virtual void prepend_nav_list(std::uint64_t id, const NavTargetRef& target) = 0;
  virtual util::Result<DriveCoord> foot_navigation_coordinate(std::uint64_t id) = 0;
  // The target's coordinates; none when they cannot be resolved.
  virtual std::optional<DriveCoord> target_coordinates(const NavTargetRef& target) = 0;
  // The object's height above the ground under it, in leptons.
  virtual std::int32_t current_fly_height(std::uint64_t id) = 0;
  virtual bool owner_is_human(std::uint64_t id) = 0;

  // The zone context's playfield bounds, the map size and the zone grid.
  virtual bool has_playfield_bounds() = 0;
  virtual bool has_map_size() = 0;
  virtual bool has_zone_grid() = 0;
  // Whether `to` is reachable from `from` in the Infantry zone map, from the
  // object's layer to the target cell's; none when the zone grid has no row
  // for the Infantry movement zone.
  virtual std::optional<bool> infantry_can_reach(const DecisionCell& from, const DecisionCell& to,
                                                 bool from_bridge) = 0;
  virtual bool cell_in_playfield(const DecisionCell& cell) = 0;
  // The zone path cost with the Infantry movement zone override, from the
  // object's layer to the target cell's.
  virtual util::Result<std::int32_t> estimate_zone_cost(const DecisionCell& from, const DecisionCell& to,
                                                        bool from_bridge) = 0;

  // The locomotor owner's piggyback end, when admitted; whether one ended.
  virtual bool try_end_piggyback(std::uint64_t id) = 0;
};

// The world of one decision.
struct JumpjetInfantryWorld {
  entity_store::EntityStore& store;
  const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain = nullptr;
  JumpjetInfantryHost& host;
  std::int32_t frame = 0;
};

// The target the destination setter goes on with (none: no immediate
// target), after choosing between walking and flying.
util::Result<std::optional<NavTargetRef>> prepare_jumpjet_infantry_destination(JumpjetInfantryWorld& world,
                                                                               std::uint64_t id,
                                                                               const NavTargetRef& target,
                                                                               bool force_flight);

}  // namespace sim::movement::infantry_jumpjet_destination
