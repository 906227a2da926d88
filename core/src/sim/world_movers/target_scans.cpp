/*
 * Reads the logic list's length, the upper bound for scan indices.
 */
#include "sim/world_movers/target_scans.h"

#include "sim/world/simulation.h"

namespace sim::world::target_scans {

std::size_t logic_entries(const Simulation& world) { return world.logic.size(); }

}  // namespace sim::world::target_scans
