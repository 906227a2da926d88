#pragma once

// The overlay questions of the movement answered from the world's overlay
// grid and the rules' overlay types. A cell off the grid, or a world
// without a grid, holds no overlay. The reads take no lock: the movement
// batch asks them on its workers while nothing writes the grid.

#include <cstdint>
#include <optional>

#include "sim/pathfinding/passability.h"
#include "sim/roles/crates_and_overlays.h"

namespace rules::ruleset {
class RuleSet;
}

namespace sim::match::world_overlays {

// The overlay type of a cell of the world's grid; none off the grid or
// without one.
std::optional<std::int32_t> overlay_at(const world::Simulation& world, std::int32_t x, std::int32_t y);

// The overlay registry's flags of an overlay type: 1 when the rules list a
// type at the index, else 0.
std::uint32_t overlay_type_flags(const rules::ruleset::RuleSet& rules, std::int32_t overlay);

// The world's grid as the passability tests read it.
class WorldOverlayGrid final : public pathfinding::passability::OverlayGridHost {
 public:
  explicit WorldOverlayGrid(const world::Simulation& world) : world_(world) {}
  std::optional<std::int32_t> overlay_id(std::int32_t x, std::int32_t y) const override {
    return overlay_at(world_, x, y);
  }

 private:
  const world::Simulation& world_;
};

// The overlay answers of the crates-and-overlays role, for one world.
class WorldOverlays : public virtual roles::CratesAndOverlays {
 public:
  WorldOverlays(const world::Simulation& world, const rules::ruleset::RuleSet& rules)
      : world_(world), rules_(rules), grid_(world) {}

  std::optional<std::int32_t> overlay_id(const world::Simulation& world, std::int32_t x, std::int32_t y) const override;
  // The cell's overlay type is listed with Wall.
  bool cell_overlay_is_wall(const world::Simulation& world, std::uint16_t x, std::uint16_t y) const override;
  // 1 when the rules list a type at the index, else 0 (no type).
  std::uint32_t overlay_flags(const world::Simulation& world, std::int32_t overlay) const override;
  const pathfinding::passability::OverlayGridHost* overlay_grid(const world::Simulation& world) const override;
  const pathfinding::passability::OverlayGridHost* overlays() const override;

 private:
  // Stops the program when asked of a world these answers were not built for.
  const world::Simulation& own(const world::Simulation& world) const;

  const world::Simulation& world_;
  const rules::ruleset::RuleSet& rules_;
  WorldOverlayGrid grid_;
};

}  // namespace sim::match::world_overlays
