/*
 * Puts the NavCom map checks into the forms callers need: a Result for one target, a logged yes or
 * no for the setters, and a scan over a whole store. The setter form is built on the single-target
 * form, so both accept everything while the world has no resolved terrain grid. The scan takes its
 * grid as an argument instead, since it does not go through a world.
 */
#include "sim/world_movers/navigation_intake.h"

#include <string_view>

#include "map/resolved_terrain/grid.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/navcom.h"
#include "sim/world/simulation.h"
#include "util/log.h"

namespace sim::world::navigation_intake {

namespace {

constexpr std::string_view kLogTarget = "tilmark_core::sim::world::navigation_intake";

}  // namespace

util::Result<void> admit_target(const Simulation& world, const NavTargetRef& target) {
  const auto* terrain = world.resolved_terrain_grid();
  if (terrain == nullptr) return {};
  return movement::navcom::check_target_on_map(target, *terrain);
}

bool refuse_off_map_target(const Simulation& world, std::uint64_t id, const std::optional<NavTargetRef>& target) {
  // An empty target has no cell to check, so it passes without a warning.
  if (!target) return false;
  auto admitted = admit_target(world, *target);
  if (admitted) return false;
  // The error goes no further than this log line; the caller learns only that the target was
  // refused.
  util::log::warn(kLogTarget, "Object {} destination refused: {}", id, admitted.error().message());
  return true;
}

util::Result<void> check_loaded_records(const entity_store::EntityStore& store,
                                        const map::resolved_terrain::grid::ResolvedTerrainGrid& terrain) {
  for (const game_entity::GameEntity& object : store.values()) {
    if (auto checked = movement::navcom::check_cells_on_map(object.navigation, terrain); !checked) {
      return util::with_context(std::move(checked), "entity record {}", object.stable_id);
    }
  }
  return {};
}

}  // namespace sim::world::navigation_intake
