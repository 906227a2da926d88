#pragma once

// The foot entry asked of the live world: the mover's snapshot, the target
// cell's ground layer and the objects standing there are read from the
// world's stores at the moment of the question. Only reads the world.

#include <cstdint>

#include "util/error.h"

namespace rules::ruleset {
class RuleSet;
}  // namespace rules::ruleset
namespace sim::world {
class Simulation;
}  // namespace sim::world

namespace sim::world::object_entry {

// The move code (0 enters, up to 7 refuses) for the unit or infantry
// entering the cell (x, y). Errors: the mover is gone or not a unit or
// infantry, the world has no map cells, the mover's type is missing, the
// cell's speed row is not resolved.
util::Result<std::uint8_t> foot_can_enter_live(const Simulation& world, const rules::ruleset::RuleSet& rules,
                                               std::uint64_t mover, std::int32_t x, std::int32_t y);

}  // namespace sim::world::object_entry
