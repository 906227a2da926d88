#pragma once

// Populating a new match's world with its map's objects, before the first
// frame: the map spawning pass with the world's own mark and crush answers.

#include <cstdint>
#include <span>

#include "util/error.h"

namespace rules::ruleset {
class RuleSet;
}
namespace map::entities {
struct MapEntity;
}
namespace sim::world {
class Simulation;
}
namespace sim::world::movement_wiring {
class MovementNeighbours;
}
namespace sim::world::world_spawn::generated_init {
class GeneratedTechnoInitTable;
}

namespace sim::world::scenario_population {

// Spawns the map's objects; the number placed. An error of the pass comes
// back with the context "cannot populate the map's objects".
util::Result<std::uint32_t> populate_map_objects(
    Simulation& world, movement_wiring::MovementNeighbours& neighbours, const rules::ruleset::RuleSet& rules,
    std::span<const map::entities::MapEntity> entities,
    const world_spawn::generated_init::GeneratedTechnoInitTable* table = nullptr);

}  // namespace sim::world::scenario_population
