#include "sim/world/scenario_population.h"

#include "map/entities.h"
#include "rules/ruleset/rule_set.h"
#include "sim/world/lifecycle/uninit_context.h"
#include "sim/world/lifecycle/unlimbo.h"
#include "sim/world/movement_wiring.h"
#include "sim/world/simulation.h"
#include "sim/world/world_spawn/map_spawn.h"

namespace sim::world::scenario_population {

util::Result<std::uint32_t> populate_map_objects(Simulation& world, movement_wiring::MovementNeighbours& neighbours,
                                                 const rules::ruleset::RuleSet& rules,
                                                 std::span<const map::entities::MapEntity> entities,
                                                 const world_spawn::generated_init::GeneratedTechnoInitTable* table) {
  frame_inputs::FrameInputs inputs{rules, {}, 0, {}};
  movement_wiring::WorldModuleServices services(world, inputs, neighbours);
  lifecycle::UninitContext context{.rules = &rules, .marks = &services.foot_mark_host()};
  const lifecycle::UnlimboHosts hosts{.crush = &neighbours.crush_host(world), .entry = nullptr};
  const world_spawn::map_spawn::MapSpawnRequest request{.entities = entities, .rules = &rules, .table = table};
  auto spawned = world_spawn::map_spawn::spawn_from_map_with_constructor_inits(world, request, context, hosts);
  if (!spawned) return std::unexpected(util::Error(spawned.error()).context("cannot populate the map's objects"));
  return *spawned;
}

}  // namespace sim::world::scenario_population
