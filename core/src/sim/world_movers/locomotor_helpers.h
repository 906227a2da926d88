#pragma once

// Small operations of an object's movement step: whether a freeze rule
// holds the object in place, the outcome of the rocket branch, and the slope
// transition of Drive and Ship objects.

#include <cstdint>
#include <optional>

#include "map/resolved_terrain/grid.h"
#include "sim/entity_store/entity_store.h"
#include "sim/intern/intern.h"

namespace rules::ruleset {
class RuleSet;
}

namespace sim::world::active_locomotor {
struct ActiveLocomotorOutcome;
}

namespace sim::world::locomotor_helpers {

// Whether the object's type freezes it under the Zavido rules; false while
// that extension does not play, for a missing object or an unknown type.
bool frozen_for_movement(const entity_store::EntityStore& store, const intern::StringInterner& interner,
                         std::uint64_t id, const rules::ruleset::RuleSet& rules);

// Always processed, with the rocket host's result byte as the cell flag;
// gone when the object is missing or no longer alive.
active_locomotor::ActiveLocomotorOutcome process_rocket_locomotor(const entity_store::EntityStore& store,
                                                                  std::uint64_t id, std::uint8_t host_result);

// Records the slope type of the cell under a Drive or Ship object (not a
// structure) for this frame; nothing without map cells or outside them.
void sample_ground_locomotor_slope(entity_store::EntityStore& store,
                                   const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain, std::int32_t frame,
                                   std::uint64_t id);

}  // namespace sim::world::locomotor_helpers
