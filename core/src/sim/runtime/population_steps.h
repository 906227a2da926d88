#pragma once

// The steps of populating a new match's world from its map that do not
// belong to the overlay sweeps: the start waypoint diagnostic, the
// terrain speed factors, the playfield from the map header, the map's smudges with their load ids,
// and the roles through which the steps whose state other subsystems own
// are asked at their place in the order.

#include <cstdint>
#include <vector>

#include "util/error.h"

namespace map::map_file {
struct MapSmudgeEntry;
}  // namespace map::map_file
namespace map::map_header {
struct MapHeader;
}
namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}
namespace rules::ruleset {
class RuleSet;
}
namespace rules::smudge_type {
class SmudgeTypeRegistry;
}
namespace sim::overlay_grid {
struct OverlayGrid;
}
namespace sim::scenario_session {
struct ScenarioSession;
}
namespace sim::world {
class Simulation;
}
namespace sim::roles {
class FogOfWar;
class MapSubstrateSetup;
class MapTriggers;
class MapTubes;
class OreQueues;
}  // namespace sim::roles

namespace sim::runtime::population_steps {

using map::resolved_terrain::grid::ResolvedTerrainGrid;

// The roles a new match's population asks at their places in its order,
// each answered by the subsystem that owns the state it sets up.
struct PopulationRoles {
  roles::MapTriggers& triggers;
  roles::MapSubstrateSetup& substrate;
  roles::OreQueues& ore;
  roles::FogOfWar& fog;
  roles::MapTubes& tubes;
};

// The multiplayer start waypoints of the session that lie outside its map
// size, in ascending number; each is logged at error level. Nothing else
// happens.
std::vector<std::uint32_t> report_start_waypoints_outside(const scenario_session::ScenarioSession& session);

// The world's four terrain speed factors from the general rules: tracked
// uphill and downhill, then wheeled uphill and downhill.
void install_terrain_speed_rules(world::Simulation& world, const rules::ruleset::RuleSet& rules);

// The playfield bounds from the header's size and local size, the
// playfield height as the map's height, and a revision of 0.
void install_playfield_from_map_header(world::Simulation& world, const map::map_header::MapHeader& header);

// The map's smudges: each entry of a known type, in file order, draws the
// next native load id (an unknown name draws none); then the grid built
// from the entries over the terrain and the overlay grid, both taken out of
// the world, replaces the world's. Fails when the world has no native-id
// cursor to draw from.
util::Result<void> place_map_smudges(world::Simulation& world,
                                     const std::vector<map::map_file::MapSmudgeEntry>& entries,
                                     const rules::smudge_type::SmudgeTypeRegistry& types,
                                     const ResolvedTerrainGrid& terrain, const overlay_grid::OverlayGrid& overlays);

}  // namespace sim::runtime::population_steps
