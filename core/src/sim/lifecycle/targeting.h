#pragma once

// Making every entity that targets an object or a cell let go of it, without
// the listener index: used when an object or cell stops being a valid
// target while the object stays in the world.

#include <cstdint>

#include "sim/game_entity/combat/attack_target.h"

namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}
namespace sim::entity_store {
class EntityStore;
}
namespace sim::world {
class Simulation;
}

namespace sim::world::lifecycle {

// Whether the entity's attack target is the target. With a terrain grid two
// cells are the same when they have the same fixed cell index, or when
// neither has one; otherwise equal ids or equal coordinates.
bool listener_targets(const entity_store::EntityStore& store,
                      const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain, std::uint64_t id,
                      const combat::attack_target::TargetKind& target);

// Every entity, in descending id order, whose attack target is the target
// drops it.
void stop_all_targeting_target(Simulation& world, const combat::attack_target::TargetKind& target);

}  // namespace sim::world::lifecycle
