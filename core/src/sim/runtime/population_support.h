#pragma once

// Completing a new match's populated world: the native ore queues with
// their growth configuration, and the finalization after the map (the
// map's say over visceroids, ore-spawning terrain objects, wall owners, the
// smudge grid when none stands, the post-map step and the fog of war).

#include <cstdint>
#include <optional>

#include "sim/roles/tiberium_and_ice.h"
#include "util/error.h"

namespace map::map_file {
struct MapFile;
}
namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}
namespace sim::runtime::population_steps {
struct PopulationRoles;
}

namespace sim::runtime::population_support {

// The text of a finalization that finds the terrain without its overlay
// grid.
inline constexpr const char* kNoOverlayGrid = "post-map initialization has no populated cell overlay grid";

// Stores the ore growth configuration (growth as the map's [Basic]
// TiberiumGrowthEnabled says, no growth when it does not say; spreading and
// the faster growth as the session's flags) and logs it, then has ore
// growth rebuild its native queues; their counts when it did.
util::Result<std::optional<roles::OreQueues::Counts>> initialize_native_tiberium_queues(
    world::Simulation& world, const map::map_file::MapFile& map, const rules::ruleset::RuleSet& rules,
    roles::OreQueues& ore);

// The finalization after the map, in order; ends at the first error with
// the earlier steps done.
util::Result<void> finalize_constructed_scenario(world::Simulation& world, const map::map_file::MapFile& map,
                                                 const rules::ruleset::RuleSet& rules,
                                                 const population_steps::PopulationRoles& roles);

}  // namespace sim::runtime::population_support
