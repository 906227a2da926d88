#pragma once

// Keeps the world's navigation caches true to the live map: the path grid
// (per-cell passability), the zone grid (connected zones and their
// hierarchy) and the cells the buildings block. A cell whose resolved
// terrain changed is published here: its zone attributes are refreshed,
// its path cell re-projected and its zones repaired; where a cell cannot be
// published the dynamic navigation is rebuilt instead.
//
// The world holds no bridge runtime state yet, so the bridge records the
// caches compare against are the zone grid's own retained ones (none
// without a zone grid); path cells are projected without a bridge state.

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "util/error.h"

namespace rules::ruleset {
class RuleSet;
}
namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}
namespace map::resolved_terrain::terrain_cell {
struct ResolvedTerrainCell;
}
namespace sim::game_entity {
struct GameEntity;
}
namespace sim::pathfinding::core {
class PathGrid;
}
namespace sim::world {
class Simulation;
}
namespace sim::world::dirty_cells {
class DirtyCells;
}
namespace sim::world::frame_completion {
struct FrameCompletion;
}
namespace sim::world::navigation_holders {
class SharedPathGrid;
}

namespace sim::world::navigation_caches {

using Cell = std::pair<std::uint16_t, std::uint16_t>;
using CellSet = std::set<Cell>;

inline constexpr const char* kOutsideTerrain = "Recalc cell is outside terrain";
inline constexpr const char* kPathDimensions = "path dimensions differ from terrain";
inline constexpr const char* kPathCellRefused = "current path cell could not be published";

// --- One cell ---------------------------------------------------------------

// Refreshes the zone grid's attributes of the cell unless they are current,
// then publishes its path cell; `presence` closes it for a building.
util::Result<> publish_recalculated_cell_with_presence(Simulation& world, std::uint16_t x, std::uint16_t y,
                                                       bool presence);
// As above, the presence being whether a building blocks the cell.
util::Result<> publish_recalculated_cell(Simulation& world, const rules::ruleset::RuleSet& rules, std::uint16_t x,
                                         std::uint16_t y);
// Re-projects the path cell unless it is current, copying a shared grid
// first. Without a path grid nothing is done.
util::Result<> publish_current_path_cell(navigation_holders::SharedPathGrid& path_grid,
                                         const map::resolved_terrain::grid::ResolvedTerrainGrid& terrain,
                                         const map::resolved_terrain::terrain_cell::ResolvedTerrainCell& cell,
                                         bool presence);

// --- The cells buildings block ------------------------------------------------

// A building with its cells marked blocks the cells of its foundation
// placed at its cell; any other entity none.
std::vector<Cell> marked_structure_movement_cells(const Simulation& world, const rules::ruleset::RuleSet& rules,
                                                  const game_entity::GameEntity& entity);
// The union over every stored entity.
CellSet current_structure_cells(const Simulation& world, const rules::ruleset::RuleSet& rules);
// The current structure cells among `cells`, compared in allocated
// coordinates; empty without terrain.
CellSet structure_blocked_among(const Simulation& world, const rules::ruleset::RuleSet& rules,
                                std::span<const Cell> cells);

// --- Batches ----------------------------------------------------------------

// Publishes each cell in order, closed when `blocked` holds it, and keeps
// the world's structure cells in step. The first failure is logged as a
// warning, the dynamic navigation is rebuilt incrementally and the rest of
// the cells are left.
void publish_recalculated_cells_with_presence(Simulation& world, const rules::ruleset::RuleSet& rules,
                                              std::span<const Cell> cells, const CellSet& blocked);
void publish_recalculated_cells(Simulation& world, const rules::ruleset::RuleSet& rules, std::span<const Cell> cells);
// Publishes one cell and repairs its zones; `blocked` none asks the world.
void publish_cell_and_assign_orphaned_zone(Simulation& world, const rules::ruleset::RuleSet& rules, Cell cell,
                                           const CellSet* blocked);
// Publishes the overlay grid's cells due for recalculation and the changed
// cells; unless `publish_only`, also repairs the changed cells' zones and
// marks them in `dirty` (when given).
void finish_terrain_navigation_changes(Simulation& world, const rules::ruleset::RuleSet& rules, bool publish_only,
                                       std::span<const Cell> changed, dirty_cells::DirtyCells* dirty);

// --- Zone and wall repairs ------------------------------------------------------

// Repairs the zones at a recalculated cell; `flag` nonzero lets the cell
// adopt a neighbour of its own class. A zone grid whose bridge records
// differ is rebuilt whole; a missing one is built.
void repair_zone_after_recalc(Simulation& world, std::uint16_t x, std::uint16_t y, std::uint8_t flag);

// The flags of the wall repair: bit 0 refreshes the path cell, bits 8 to
// 15 are the zone repair's flag.
inline constexpr std::uint32_t kRefreshPathCell = 1;
inline constexpr std::uint32_t kZoneFlagShift = 8;
// A wall step's flags: the path cell is refreshed when the passability
// changed, and a kept wall joins its neighbours' zones.
constexpr std::uint32_t wall_navigation_flags(bool passability_changed, bool wall_kept) {
  return (passability_changed ? kRefreshPathCell : 0) | (wall_kept ? 1u << kZoneFlagShift : 0);
}
// Repairs the path cell and zones around a wall cell; a path grid that is
// missing or of other dimensions is rebuilt from the terrain.
void repair_wall_damage_navigation_authorities(Simulation& world, std::uint16_t x, std::uint16_t y,
                                               std::uint32_t flags);

// --- Rebuilds -------------------------------------------------------------------

// Installs the path grid and a zone grid rebuilt for it, its revision
// counting on from the old one's.
void rebuild_zones_full(Simulation& world, pathfinding::core::PathGrid path_grid);
// Rebuilds the path grid with the buildings' cells closed and, unless
// nothing changed, the zones; answers the structure cells. A zone grid
// that waits for its load to finish and refuses fails, changing nothing.
util::Result<CellSet> rebuild_dynamic_with_mode(Simulation& world, const rules::ruleset::RuleSet& rules, bool full);
// As above, installing the structure cells; false without terrain or on a
// refusal (logged).
bool rebuild_dynamic_navigation_with_mode(Simulation& world, const rules::ruleset::RuleSet& rules, bool full);

// --- Frame end -------------------------------------------------------------------

// What the frame asked of the navigation, each flag raised during it.
struct NavigationRequests {
  bool full_rebuild = false;
  bool rebuild = false;
  bool structure_refresh = false;
};

struct OverlayEntry {
  Cell cell;
  std::uint8_t overlay_id = 0;
  std::uint8_t overlay_data = 0;
  friend bool operator==(const OverlayEntry&, const OverlayEntry&) = default;
};

// Once when a frame completes: recalculates the passability of the cells
// whose overlay changed, then rebuilds or publishes the navigation as the
// requests and the cells due for recalculation ask. Answers the changed
// cells that hold an overlay, in the order they changed.
std::vector<OverlayEntry> finalize_frame_overlays_and_navigation(Simulation& world,
                                                                 const rules::ruleset::RuleSet& rules,
                                                                 NavigationRequests requests);

// The requests a completed frame's change flags raise: an object spawned
// (a produced object leaving, a building sold down) asks for a full
// rebuild, a bridge change for a rebuild and a destroyed building for a
// structure refresh.
NavigationRequests frame_navigation_requests(const frame_completion::FrameCompletion& completion);
// The frame end of a completed frame: finalizes with the frame's requests
// and keeps the answered overlay entries in the world for the frame's
// output, replacing the last frame's.
void finish_completed_frame(Simulation& world, const rules::ruleset::RuleSet& rules,
                            const frame_completion::FrameCompletion& completion);

}  // namespace sim::world::navigation_caches
