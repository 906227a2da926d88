#pragma once

// Placing a building where movable objects stand (a scripted placement, the
// restoration of a house's initial technos): every foundation cell is
// cleared by lifting its infantry, vehicles and aircraft into limbo, the
// building is revealed, and the lifted objects are put back, next to the
// building when it was placed, where they stood when it was not. Buildings
// and terrain objects on the foundation are never moved: they make the
// placement fail.

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/game_entity/motion/ground_pose.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}

namespace sim::world::world_spawn::cleared_foundation {

struct Cell {
  std::int16_t x = 0;
  std::int16_t y = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// The ids lifted off the foundation, in lifting order.
using Displaced = std::vector<std::uint64_t>;

// What the placement reaches beyond the world's own records.
class ClearedFoundationHost {
 public:
  virtual ~ClearedFoundationHost() = default;
  // Map substrate: whether a terrain object stands on the cell; the
  // passable cell near the cell for the object's type's SpeedType.
  virtual bool terrain_object_at(const Simulation& world, Cell cell) const = 0;
  virtual std::optional<Cell> nearby_passable_cell(const Simulation& world, std::uint64_t id, Cell cell) const = 0;
  // Lifecycle: the techno limbo, the reveal of a constructed object at a
  // coordinate in mode 3 (whether it was revealed), the uninit.
  virtual void limbo(Simulation& world, std::uint64_t id) = 0;
  virtual bool reveal(Simulation& world, std::uint64_t id, movement::ground_pose::WorldCoord at) = 0;
  virtual void uninit(Simulation& world, std::uint64_t id) = 0;
};

// Empties the cell of movable objects, appending each to `displaced`; false
// when a terrain object, a building or an occupant the store no longer
// holds stands there, or the world has no terrain. A cell off the map is
// clear.
bool clear_mobile_placement_cell(Simulation& world, Cell cell, Displaced& displaced, ClearedFoundationHost& host);

// Puts the lifted objects back, the last lifted first: near their cell
// when `near` is set (a type that does not resolve stays in limbo), else at
// their own coordinate. An object that cannot be revealed is removed.
void restore_displaced_placement_technos(Simulation& world, const Displaced& displaced, bool near,
                                         const rules::ruleset::RuleSet& rules, ClearedFoundationHost& host);

// Whether the building was placed at the coordinate. A foundation that
// cannot be cleared leaves the building to its caller; a building that
// fails its reveal is removed.
bool place_building_with_cleared_foundation(Simulation& world, std::uint64_t building,
                                            movement::ground_pose::WorldCoord at, const rules::ruleset::RuleSet& rules,
                                            ClearedFoundationHost& host);

}  // namespace sim::world::world_spawn::cleared_foundation
