/*
 * Answers overlay questions from two sources: the world's overlay grid gives the type index in a
 * cell, and the rules' overlay list gives the flags of that index. Cell lookups go through
 * overlay_at and type lookups through type_flags, so an empty cell or an unlisted index ends in an
 * empty, false or zero answer instead of an error.
 */
#include "sim/match/world_overlays.h"

#include "rules/overlay_types.h"
#include "rules/ruleset/rule_set.h"
#include "sim/terrain/overlay_grid.h"
#include "sim/world/simulation.h"
#include "util/panic.h"

namespace sim::match::world_overlays {

namespace {

const rules::overlay_types::OverlayTypeFlags* type_flags(const rules::ruleset::RuleSet& rules, std::int32_t overlay) {
  // The range is tested before the cast to a byte, which would wrap: 256 would become 0 and read
  // another type's flags.
  if (overlay < 0 || overlay > 0xFF || !rules.overlays) return nullptr;
  return rules.overlays->flags(static_cast<std::uint8_t>(overlay));
}

}  // namespace

std::optional<std::int32_t> overlay_at(const world::Simulation& world, std::int32_t x, std::int32_t y) {
  const auto* grid = world.overlay_grid();
  if (grid == nullptr || x < 0 || y < 0 || x >= grid->width || y >= grid->height) return std::nullopt;
  // Cells lie row by row: on a grid 10 wide, x 3 and y 2 give index 2 * 10 + 3 = 23.
  const auto& id = grid->cells[static_cast<std::size_t>(y) * grid->width + static_cast<std::size_t>(x)].overlay_id;
  if (!id) return std::nullopt;
  return std::int32_t{*id};
}

const world::Simulation& WorldOverlays::own(const world::Simulation& world) const {
  // Worlds are compared by address, because grid_ reads the world bound at construction and would
  // answer for that one whatever world is passed.
  if (&world != &world_) util::invariant_failed("the overlay answers are asked of the world they were built for");
  return world;
}

std::optional<std::int32_t> WorldOverlays::overlay_id(const world::Simulation& world, std::int32_t x,
                                                      std::int32_t y) const {
  return overlay_at(world, x, y);
}

bool WorldOverlays::cell_overlay_is_wall(const world::Simulation& world, std::uint16_t x, std::uint16_t y) const {
  const auto overlay = overlay_at(world, x, y);
  if (!overlay) return false;
  const auto* flags = type_flags(rules_, *overlay);
  return flags != nullptr && flags->wall;
}

std::uint32_t overlay_type_flags(const rules::ruleset::RuleSet& rules, std::int32_t overlay) {
  return type_flags(rules, overlay) != nullptr ? 1u : 0u;
}

std::uint32_t WorldOverlays::overlay_flags(const world::Simulation&, std::int32_t overlay) const {
  return overlay_type_flags(rules_, overlay);
}

const pathfinding::passability::OverlayGridHost* WorldOverlays::overlay_grid(const world::Simulation& world) const {
  return own(world).overlay_grid() != nullptr ? &grid_ : nullptr;
}

const pathfinding::passability::OverlayGridHost* WorldOverlays::overlays() const {
  return world_.overlay_grid() != nullptr ? &grid_ : nullptr;
}

}  // namespace sim::match::world_overlays
