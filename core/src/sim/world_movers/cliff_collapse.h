#pragma once

// The chance that damage collapses a destroyable cliff, and what a collapse
// changes beside the terrain: lighting, navigation, targeting, the changed
// cells, the dynamic terrain cells and the debris animations.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "sim/intern/intern.h"
#include "sim/world/dirty_cells.h"

namespace rules::ruleset {
class RuleSet;
}

namespace sim::world {
class Simulation;
}

namespace sim::world::cliff_collapse {

using Cell = std::pair<std::uint16_t, std::uint16_t>;
using Coord = std::array<std::int32_t, 3>;

// What a collapse of the terrain reports.
struct CollapsedCliff {
  // The changed cells, each with the byte its lighting event carries.
  std::vector<std::pair<Cell, std::uint8_t>> changed;
  std::vector<Cell> debris;
  std::vector<Cell> dynamic;
  std::vector<Cell> zone_refresh;
};

// The lighting event kind of a collapse.
inline constexpr std::uint8_t kCollapseLightingKind = 5;
inline constexpr std::uint32_t kDebrisAnimFlags = 0x600;

// The parts of the world a collapse reaches that the world record does not
// hold itself.
class CliffCollapseHost {
 public:
  virtual ~CliffCollapseHost() = default;
  // Changes the terrain at the cell (given the overlay registry's
  // cliff-back rock, the overlay grid and the debris admission); none when
  // nothing collapsed.
  virtual std::optional<CollapsedCliff> collapse_terrain(Simulation& world, std::uint16_t x, std::uint16_t y) = 0;
  virtual void queue_lighting_event(std::uint8_t kind, std::span<const std::pair<Cell, std::uint8_t>> cells) = 0;
  virtual void rebuild_dynamic_navigation(Simulation& world) = 0;
  // Everything that targets the cell stops targeting it.
  virtual void stop_all_targeting_cell(Simulation& world, Cell cell) = 0;
  // The animation constructor gets value as its own.
  virtual void spawn_debris_anim(Simulation& world, intern::InternedId name, const Coord& at, std::uint32_t flags,
                                 std::int32_t value) = 0;
};

// One roll of the rules' collapse chance at a destroyable cliff cell, then
// the collapse and its consequences in the retail order. The changed cells
// join changed_cells.
void roll_cliff_collapse(Simulation& world, std::uint16_t x, std::uint16_t y, const rules::ruleset::RuleSet& rules,
                         CliffCollapseHost& host, dirty_cells::DirtyCells& changed_cells);

}  // namespace sim::world::cliff_collapse
