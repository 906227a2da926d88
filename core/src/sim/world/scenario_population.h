#pragma once

// Populating a new match's world with its map's objects, before the first
// frame: the map spawning pass with the world's own mark and crush answers.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <variant>

#include "sim/world/world_spawn/generated_init.h"

namespace rules::ruleset {
class RuleSet;
}
namespace map::entities {
struct MapEntity;
}
namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}
namespace sim::world {
class Simulation;
}
namespace sim::world::movement_wiring {
class MovementNeighbours;
}
namespace sim::world::world_spawn::wall_unlimbo {
class WallUnlimboHost;
}
namespace sim::world::lifecycle {
class RevealIdle;
}

namespace sim::world::scenario_population {

// Why a scenario could not be populated; its text is the wrapped error's.
// Only map object placement is populated here yet.
class ScenarioPopulationError {
 public:
  using Kind = std::variant<world_spawn::generated_init::GeneratedTechnoInitError>;
  ScenarioPopulationError(world_spawn::generated_init::GeneratedTechnoInitError error)  // NOLINT
      : kind_(std::move(error)) {}

  const Kind& kind() const { return kind_; }
  std::string message() const;

 private:
  Kind kind_;
};

// Places the map's objects through the spawning pass; the number placed.
// With a generated constructor record its errors come back as they are.
// Without one, only a scenario house without its name can fail (the houses
// come from the launch and the map); any other error is a broken invariant.
// With the wall steps' neighbours, wall buildings and the sites of
// wall-related buildings are settled as they leave limbo. With an idle
// entry every object placed enters idle mode as it is revealed.
std::expected<std::uint32_t, ScenarioPopulationError> project_map_entities(
    Simulation& world, movement_wiring::MovementNeighbours& neighbours,
    std::span<const map::entities::MapEntity> entities, const rules::ruleset::RuleSet& rules,
    const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain,
    const world_spawn::generated_init::GeneratedTechnoInitTable* record = nullptr,
    world_spawn::wall_unlimbo::WallUnlimboHost* walls = nullptr, lifecycle::RevealIdle* idle = nullptr);

}  // namespace sim::world::scenario_population
