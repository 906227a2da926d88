#pragma once

// The world's answer to an aircraft's landing-base height.

#include <cstdint>

namespace rules::ruleset {
class RuleSet;
}

namespace sim::world {
class Simulation;
}

namespace sim::world::aircraft_landing_base {

// air_movement::aircraft_landing_base over the world's store, types looked up
// by name in their category.
std::int32_t landing_base(const Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t aircraft);

}  // namespace sim::world::aircraft_landing_base
