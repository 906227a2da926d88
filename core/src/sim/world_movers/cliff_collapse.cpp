/*
 * Rolls once for a destroyable cliff cell and, when the roll succeeds, carries the collapse
 * through the world. The host changes the terrain first and reports lists of cells, and those
 * lists drive the later steps: lighting, targeting and dirty cells from the changed cells, the
 * rest from their own lists. The rolls here draw from the world's scenario generator, so their
 * number and order are part of the result.
 */
#include "sim/world_movers/cliff_collapse.h"

#include "map/resolved_terrain/cliffs.h"
#include "rules/ruleset/rule_set.h"
#include "sim/world/simulation.h"
#include "util/lepton.h"

namespace sim::world::cliff_collapse {

namespace {
constexpr std::array<std::string_view, 3> kDebrisAnims = {"XGRYMED1", "XGRYMED2", "XGRYSML1"};
}  // namespace

void roll_cliff_collapse(Simulation& world, std::uint16_t x, std::uint16_t y, const rules::ruleset::RuleSet& rules,
                         CliffCollapseHost& host, dirty_cells::DirtyCells& changed_cells) {
  const auto* terrain = world.resolved_terrain_grid();
  if (terrain == nullptr || !map::resolved_terrain::cliffs::is_destroyable_cliff(*terrain, x, y)) return;
  // Drawn only after the cliff test, so other cells use up no random number. With a chance of 25
  // the rolls 0 to 24 collapse the cliff; 0 never does and 100 always does.
  const std::uint32_t roll = world.scenario_rng.next_range_u32_inclusive(0, 99);
  if (static_cast<std::int64_t>(roll) >= rules.combat_damage.collapse_chance) return;
  const auto collapsed = host.collapse_terrain(world, x, y);
  if (!collapsed) return;
  host.queue_lighting_event(kCollapseLightingKind, collapsed->changed);
  if (world.zone_grid && world.resolved_terrain) {
    for (const auto& [cx, cy] : collapsed->zone_refresh) {
      world.zone_grid->refresh_base_cell_attributes_at(*world.resolved_terrain, cx, cy);
    }
  }
  host.rebuild_dynamic_navigation(world);
  for (const auto& [cell, light] : collapsed->changed) {
    host.stop_all_targeting_cell(world, cell);
    changed_cells.mark_cell(cell.first, cell.second);
  }
  std::array<intern::InternedId, 3> names{};
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = world.interner.intern(kDebrisAnims[i]);
  for (const auto& [dx, dy] : collapsed->debris) {
    for (int anim = 0; anim < 2; ++anim) {
      // The four draws keep the order t, u, v, w for each of the two animations.
      const std::uint32_t t = world.scenario_rng.next_range_u32_inclusive(0, 2);
      const std::uint32_t u = world.scenario_rng.next_range_u32_inclusive(0, 16);
      const std::uint32_t v = world.scenario_rng.next_range_u32_inclusive(0, 24);
      const std::int8_t level = map::resolved_terrain::cliffs::collapse_animation_level(
          *world.resolved_terrain_grid(), static_cast<std::int16_t>(dx), static_cast<std::int16_t>(dy));
      const std::uint32_t w = world.scenario_rng.next_range_u32_inclusive(0, 2);
      // The place scatters about the cell's centre: x by 116 to 140 leptons, y by 120 to 136. For
      // dx = 10 and v = 12, x is 2560 + 116 + 12 = 2688, the exact middle.
      const Coord at{std::int32_t{dx} * 256 + 116 + static_cast<std::int32_t>(v),
                     std::int32_t{dy} * 256 + 120 + static_cast<std::int32_t>(u),
                     std::int32_t{level} * util::lepton::kLevelHeight};
      host.spawn_debris_anim(world, names[t], at, kDebrisAnimFlags, static_cast<std::int32_t>(w));
    }
  }
  if (const auto* grid = world.resolved_terrain_grid()) {
    for (const auto& [cx, cy] : collapsed->dynamic) {
      if (const auto* cell = grid->cell(cx, cy)) world.dynamic_terrain_cells.record(*cell);
    }
  }
}

}  // namespace sim::world::cliff_collapse
