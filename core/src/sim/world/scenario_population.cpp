/*
 * Runs the map spawning pass for a new world and turns its outcome into a count or a wrapped
 * error. The movement services are built first over the world and its neighbours, because the
 * uninit context takes its mark host from them; the crush answers go in separately through the
 * unlimbo hosts. The caller's walls and idle entry are passed on as they come, null included.
 */
#include "sim/world/scenario_population.h"

#include "map/entities.h"
#include "rules/ruleset/rule_set.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/lifecycle/unlimbo.h"
#include "sim/world/simulation.h"
#include "sim/world/world_spawn/map_spawn.h"
#include "sim/world_movers/movement_wiring.h"

namespace sim::world::scenario_population {

std::string ScenarioPopulationError::message() const {
  return std::visit([](const auto& error) { return error.message(); }, kind_);
}

std::expected<std::uint32_t, ScenarioPopulationError> project_map_entities(
    Simulation& world, movement_wiring::MovementNeighbours& neighbours,
    std::span<const map::entities::MapEntity> entities, const rules::ruleset::RuleSet& rules,
    const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain,
    const world_spawn::generated_init::GeneratedTechnoInitTable* record,
    world_spawn::wall_unlimbo::WallUnlimboHost* walls, lifecycle::RevealIdle* idle) {
  frame_inputs::FrameInputs inputs{rules, {}, 0, {}};
  // context.marks points at a host obtained from services, so services has to stay alive until the
  // spawning call has returned.
  movement_wiring::WorldModuleServices services(world, inputs, neighbours);
  lifecycle::UninitContext context{.rules = &rules, .marks = &services.foot_mark_host(), .walls = walls, .idle = idle};
  const lifecycle::UnlimboHosts hosts{.crush = &neighbours.crush_host(world), .entry = nullptr};
  // The world's own terrain is no override.
  const auto* override_terrain = terrain == world.resolved_terrain_grid() ? nullptr : terrain;
  const world_spawn::map_spawn::MapSpawnRequest request{
      .entities = entities, .rules = &rules, .terrain_override = override_terrain, .table = record};
  auto spawned = world_spawn::map_spawn::spawn_from_map_with_constructor_inits(world, request, context, hosts);
  if (spawned) return *spawned;
  // The kind is read here, before the error is moved into the result below.
  const bool unnamed_house =
      std::holds_alternative<world_spawn::generated_init::UnnamedScenarioHouse>(spawned.error().kind());
  // A null record together with any error but the unnamed house stops here; with a record, every
  // error reaches the return.
  if (record == nullptr && !unnamed_house) {
    util::invariant_failed("fresh fixed-map Techno constructor initialization cannot fail");
  }
  return std::unexpected(ScenarioPopulationError(std::move(spawned.error())));
}

}  // namespace sim::world::scenario_population
