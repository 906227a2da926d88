#pragma once

// The health a map gives its objects: a value out of 256 scaled to the
// type's strength in the retail engine's 53-bit chopped x87 arithmetic.

#include <cstdint>

#include "map/entities.h"

namespace sim::entity_store {
class EntityStore;
}

namespace sim::world::world_spawn::authored_health {

// The health an object of the category and strength starts with for the
// map's health value: a structure's value counts at most 256; a result
// above strength − 3 is the strength; infantry have at least 1 below 2,
// units and aircraft 1 for 0, structures no floor.
std::int32_t scaled(map::entities::EntityCategory category, std::int32_t map_health, std::int32_t strength);

// Writes the scaled health into the stored object; false when the id is
// not stored.
bool apply(entity_store::EntityStore& store, std::uint64_t id, std::int32_t map_health, std::int32_t strength);

}  // namespace sim::world::world_spawn::authored_health
