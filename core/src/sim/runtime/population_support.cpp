/*
 * Completes a world whose map stores already exist, in two separate calls. One derives the ore
 * growth settings from the map and the session and has the ore role rebuild its queues from them.
 * The other runs the closing steps in a fixed order, and most of its work on overlays and smudges
 * depends on the world having terrain. State owned by other subsystems is reached through the
 * roles passed in.
 */
#include "sim/runtime/population_support.h"

#include <string_view>

#include "map/map_file.h"
#include "map/resolved_terrain/grid.h"
#include "rules/ruleset/rule_set.h"
#include "sim/roles/crates_and_overlays.h"
#include "sim/roles/sight_and_discovery.h"
#include "sim/roles/triggers.h"
#include "sim/runtime/population_steps.h"
#include "sim/terrain/ore_growth.h"
#include "sim/terrain/overlay_grid.h"
#include "sim/terrain/smudge_place.h"
#include "sim/world/map_stores.h"
#include "sim/world/overlay_mark_host.h"
#include "sim/world/simulation.h"
#include "util/log.h"

namespace sim::runtime::population_support {

namespace {

inline constexpr std::string_view kLogTarget = "tilmark_core::sim::runtime";

}  // namespace

util::Result<std::optional<roles::OreQueues::Counts>> initialize_native_tiberium_queues(
    world::Simulation& world, const map::map_file::MapFile& map, const rules::ruleset::RuleSet& rules,
    roles::OreQueues& ore) {
  // Only growth comes from the map; the other two are session flags, which must have their final
  // values before this call.
  const ore_growth::OreGrowthConfig config{.grows = map.basic.tiberium_growth_enabled.value_or(false),
                                           .spreads = world.session.tiberium_spreads_flag,
                                           .tiberium_grows_flag = world.session.tiberium_grows_flag};
  util::log::info(kLogTarget, "OreGrowthConfig: grows={}, spreads={}, tiberium_grows_flag={}", config.grows,
                  config.spreads, config.tiberium_grows_flag);
  // Stored before the rebuild, so that the ore role finds the new configuration in the world it is
  // given.
  world.map_stores->ore_growth_config = config;
  return ore.rebuild_native_tiberium_queues(world, map, rules);
}

util::Result<void> finalize_constructed_scenario(world::Simulation& world, const map::map_file::MapFile& map,
                                                 const rules::ruleset::RuleSet& rules,
                                                 const population_steps::PopulationRoles& roles) {
  const auto overlays = rules.retain_overlay_registry();
  // Onyx lets the map decide whether ore kills into visceroids; a map that
  // does not say keeps the session's.
  if (rules.onyx_plays && map.basic.tiberium_death_to_visceroid)
    world.session.tiberium_death_to_visceroid = *map.basic.tiberium_death_to_visceroid;
  // The seeding runs in every case; only the log line depends on the count.
  if (const std::uint32_t seeded = roles.substrate.seed_terrain_spawners(world, rules); seeded != 0)
    util::log::info(kLogTarget, "Seeded {} ore-spawning terrain objects (TIBTRE)", seeded);
  auto& stores = *world.map_stores;
  const auto* terrain = world.resolved_terrain_grid();
  // A world without terrain skips the wall owners and the smudge grid, but the trigger and fog
  // steps below still run.
  if (terrain != nullptr) {
    // By now the visceroid setting and the spawners are already applied, and this error does not
    // undo them.
    if (!stores.overlay_grid) return std::unexpected(util::Error(kNoOverlayGrid));
    // The map's walls belong to the structures nearest them.
    if (overlays) world::overlay_mark_host::reconstruct_map_wall_owners_on_world(world, rules, *overlays);
    util::log::info(kLogTarget, "Overlay grid initialized: {}x{}, {} entries", stores.overlay_grid->width,
                    stores.overlay_grid->height, map.overlay_entries.size());
    // A grid placed earlier, as place_map_smudges does, is kept. This fallback builds one from the
    // same kind of entries but draws no native ids for them.
    if (!stores.smudge_grid) {
      stores.smudge_grid = smudge_grid::from_map_entries(map.smudges, rules.smudges, *terrain, &*stores.overlay_grid,
                                                         terrain->width, terrain->height);
      util::log::info(kLogTarget, "Smudge grid initialized: {}x{}, {} entries", terrain->width, terrain->height,
                      map.smudges.size());
    }
  }
  // An error here returns before the fog of war is set up.
  TILMARK_TRY_VOID(roles.triggers.finalize_scenario_post_map(world, map, rules));
  roles.fog.initialize_fog_of_war(world, rules);
  return {};
}

}  // namespace sim::runtime::population_support
