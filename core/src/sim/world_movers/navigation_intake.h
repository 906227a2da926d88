#pragma once

// Intake checks of navigation cells that come from outside the simulation:
// a command's destination, a waypoint, a loaded object's navigation record.
// A cell that the installed map does not resolve to a real cell is refused
// here, so no later NavCom coordinate meets one: the coordinate of a
// retained cell target is a broken invariant for such a cell.

#include <cstdint>
#include <optional>

#include "sim/components/components.h"
#include "util/error.h"

namespace sim::entity_store {
class EntityStore;
}
namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}

namespace sim::world {
class Simulation;
}

namespace sim::world::navigation_intake {

using components::NavTargetRef;

// Ok for an object target, and for any target while no map is installed
// (nothing can be checked then); "navigation cell (x, y) is off the map"
// for a cell that the world's map does not resolve to a real cell.
util::Result<void> admit_target(const Simulation& world, const NavTargetRef& target);

// The destination setters' refusal: true when the target is an off-map
// cell, after a warning that names the object and the cell. The setter then
// leaves the object as it was.
bool refuse_off_map_target(const Simulation& world, std::uint64_t id, const std::optional<NavTargetRef>& target);

// The check of a loaded store against the map it is installed with: the
// first object in ascending id order whose navigation record holds an
// off-map cell (NavCom, auxiliary and set-aside targets, NavQueue, waypoint
// list) fails with "entity record <id>: navigation cell (x, y) is off the
// map". The snapshot restore runs it once both the map and the store are
// read, before the world takes them.
util::Result<void> check_loaded_records(const entity_store::EntityStore& store,
                                        const map::resolved_terrain::grid::ResolvedTerrainGrid& terrain);

}  // namespace sim::world::navigation_intake
