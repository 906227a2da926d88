#pragma once

// The cells a bounce contact walks, read from the world: the terrain grid's
// extent, the terrain objects' cell lists, the ground occupant lists, the
// rules' foundations and the world's voxel animation damage overrides.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "sim/strikes/sim_combat_commit.h"

namespace sim::match::world_bounce_cells {

using world::Simulation;
using world::sim_combat_commit::CellRef;

// One walk at a time: the object after another is taken from the ground
// list of the cell last asked for its first object, since an object (a
// building over its foundation) may stand in several lists. An object no
// longer in that list (removed by its damage) ends the walk, as does a walk
// not begun.
class WorldBounceCells final : public world::sim_combat_commit::BounceWorldHost {
 public:
  explicit WorldBounceCells(const rules::ruleset::RuleSet& rules) : rules_(rules) {}

  // None off the terrain grid, and on a world without one.
  std::optional<CellRef> map_coord_cell(const Simulation& world, std::int32_t x, std::int32_t y) const override;
  // The live terrain objects of the cell's list, head first.
  std::vector<std::uint64_t> terrain_objects_at(const Simulation& world, CellRef cell) const override;
  std::optional<std::uint64_t> first_cell_object(const Simulation& world, CellRef cell) const override;
  std::optional<std::uint64_t> next_cell_object(const Simulation& world, std::uint64_t after) const override;
  // 1 by 1 for an object the store lacks or whose type the rules lack.
  std::pair<std::int32_t, std::int32_t> foundation(const Simulation& world, std::uint64_t id) const override;
  std::optional<std::int32_t> voxel_anim_damage_override(const Simulation& world, std::uint32_t type) const override;

 private:
  const rules::ruleset::RuleSet& rules_;
  // The cell of the walk under way.
  mutable std::optional<CellRef> walking_;
};

}  // namespace sim::match::world_bounce_cells
