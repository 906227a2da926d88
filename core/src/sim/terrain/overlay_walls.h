#pragma once

// The walls of the live overlay grid. Cells are reached as the engine's
// cell lookups reach them: a map cell, or the terrain's shared dummy cell,
// which stands for every coordinate off the map (and is told the coordinate
// asked for). Here live the overlay passability recalculation of a cell,
// the wall neighbour counts and the connection pictures of walls: four
// connection bits in the low nibble of a wall's data (north 1, east 2,
// south 4, west 8) under its damage level in the high nibble.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "sim/terrain/overlay_grid.h"

namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}
namespace rules::overlay_types {
class OverlayTypeRegistry;
}
namespace sim::rng {
class SimRng;
}
namespace sim::entity_store {
struct MapWallOwnerCandidate;
}

namespace sim::overlay_grid {

using map::resolved_terrain::grid::ResolvedTerrainGrid;
using rules::overlay_types::OverlayTypeRegistry;

struct CellTarget {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  friend bool operator==(CellTarget, CellTarget) = default;
};
struct DummyTarget {
  friend bool operator==(DummyTarget, DummyTarget) = default;
};
using WallPointerTarget = std::variant<CellTarget, DummyTarget>;

// The cell the engine's lookup finds at (x, y): a map cell by its own
// stored coordinate, or the dummy (stamped with (x, y)). Without terrain a
// cell inside the grid, else none. The grid must be the terrain's size.
std::optional<WallPointerTarget> native_runtime_overlay_cell_lookup(const OverlayGrid& grid,
                                                                    const ResolvedTerrainGrid* terrain, std::int32_t x,
                                                                    std::int32_t y);

// A terrain cell by store index (real) or the dummy, as a target.
WallPointerTarget target_from_cell(const ResolvedTerrainGrid& terrain, bool dummy, std::size_t index);

// The coordinate a target stands for: its own, or the dummy's last stamp.
std::pair<std::int32_t, std::int32_t> target_coord(const ResolvedTerrainGrid* terrain, const WallPointerTarget& target);

struct TargetState {
  bool present = false;
  std::uint8_t id = 0;
  std::uint8_t data = 0;
  friend bool operator==(TargetState, TargetState) = default;
};
// A cell inside the grid reads its record, one outside reads as empty; the
// dummy reads its own overlay word (present for a type 0 to 255), or as
// empty without terrain.
TargetState target_state(const OverlayGrid& grid, const ResolvedTerrainGrid* terrain, const WallPointerTarget& target);

// Resets the overlay of a target: a cell inside the grid loses its overlay
// and data (and, unless `keep_owner`, its owner and rubble) and is listed
// dirty; the dummy's overlay becomes (-1, 0).
void clear_native_runtime_overlay_target(OverlayGrid& grid, const ResolvedTerrainGrid* terrain,
                                         const WallPointerTarget& target, bool keep_owner);

// Applies the cell's overlay to its terrain attributes; an ore overlay the
// cell's slope does not hold is removed silently first. Whether anything
// changed; false where the terrain has no cell.
bool recalc_overlay_passability(OverlayGrid& grid, ResolvedTerrainGrid& terrain, const OverlayTypeRegistry& registry,
                                std::uint16_t x, std::uint16_t y);

struct DeferredRecalc {
  bool changed = false;
  bool land_changed = false;
};
// recalc_overlay_passability, a changed cell listed once for the later
// recalculation, and whether the cell's land byte changed.
DeferredRecalc recalculate_deferred_cell(OverlayGrid& grid, ResolvedTerrainGrid& terrain,
                                         const OverlayTypeRegistry& registry, std::uint16_t x, std::uint16_t y);

// One more wall beside the target: its count (the dummy's own for the
// dummy) rises by 1, wrapping.
void increment_retained_wall_neighbor_count(OverlayGrid& grid, const ResolvedTerrainGrid& terrain,
                                            const WallPointerTarget& target);
// A wall at the target is gone: each of its eight neighbours' counts falls
// by 1 (the dummy's for a neighbour off the map).
void adjust_retained_wall_neighbor_source_target(OverlayGrid& grid, const ResolvedTerrainGrid& terrain,
                                                 const WallPointerTarget& target);

// Whether a live building on a cell continues a wall: the wall tower and
// the gates of the first side's walls (overlays 0 and 2), or the gates of
// the second side's (overlay 26, `elm_gates`); `gate_one` for an east or
// west neighbour.
class WallBuildings {
 public:
  virtual ~WallBuildings() = default;
  virtual bool connects(std::uint16_t x, std::uint16_t y, bool elm_gates, bool gate_one) const = 0;
};

// What a wall operation reports to its caller.
class WallTransactionHost {
 public:
  virtual ~WallTransactionHost() = default;
  // None: no wall building continues a wall.
  virtual const WallBuildings* wall_buildings() const = 0;
  // Before (false) and after (true) a cell changes.
  virtual void dirty_step(bool after, std::int32_t x, std::int32_t y) = 0;
  // After a cell's passability was recalculated and its land changed.
  virtual void navigation_step(std::uint16_t x, std::uint16_t y, bool passability_changed, bool wall_kept) = 0;
  // A wall piece disappeared.
  virtual void pointer_expired(const WallPointerTarget& target) = 0;
};

enum class WallOutcome : std::uint8_t { Unchanged = 0, Changed = 1, Removed = 2 };

// The connection bits of the wall at the target from its four neighbours
// (and the wall buildings beside it); a bare remnant of a wall type that
// leaves remnants is removed. `remove_bare_crushable` also removes damaged
// crushable pieces left without connections.
WallOutcome recompute_wall_connectivity_target(OverlayGrid& grid, const OverlayTypeRegistry& registry,
                                               const ResolvedTerrainGrid& terrain, const WallPointerTarget& target,
                                               const WallBuildings* walls, bool remove_bare_crushable);

struct CleanupVisit {
  bool real = false;
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool held_wall = false;
  WallOutcome outcome = WallOutcome::Unchanged;
};
// Publishes the target dirty and recomputes its wall's connections.
CleanupVisit runtime_wall_cleanup_visit(OverlayGrid& grid, const OverlayTypeRegistry& registry,
                                        const ResolvedTerrainGrid& terrain, const WallPointerTarget& target,
                                        WallTransactionHost& host);

// Recomputes the walls north, east, south and west of the target and then
// the target's own, recalculating the passability of each visited map cell
// that held a wall.
void refresh_wall_connections(OverlayGrid& grid, const OverlayTypeRegistry& registry, ResolvedTerrainGrid& terrain,
                              const WallPointerTarget& target, WallTransactionHost& host);

// The cells a wall damage left standing with new data, and those whose wall
// went, in the order they were met.
struct WallDamageResult {
  std::vector<std::pair<std::uint16_t, std::uint16_t>> changed_cells;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> removed_cells;
  friend bool operator==(const WallDamageResult&, const WallDamageResult&) = default;
};

// One hit on the wall at the target. Below the wall's strength the hit
// lands only when a draw in 0..=strength falls under it; -1 destroys the
// piece at any level. A piece taken to its last damage level before
// destruction sends 200 to each undamaged neighbour of its type. A
// destroyed piece is cleared (owner too) and the walls around it are
// recomputed. The terrain must be present (a broken invariant otherwise);
// without a host nothing is reported.
void damage_wall_recursive(OverlayGrid& grid, const OverlayTypeRegistry& registry, ResolvedTerrainGrid* terrain,
                           WallTransactionHost* host, const WallPointerTarget& target, std::int32_t damage,
                           rng::SimRng& rng, bool remove_bare_crushable, WallDamageResult& result);

// damage_wall_recursive into a fresh result.
WallDamageResult damage_wall_overlay_with_runtime_host(OverlayGrid& grid, const OverlayTypeRegistry& registry,
                                                       ResolvedTerrainGrid* terrain, const WallPointerTarget& target,
                                                       std::int32_t damage, rng::SimRng& rng, WallTransactionHost& host,
                                                       bool remove_bare_crushable);

// Gives every wall of the grid, row by row, the owner of the nearest
// candidate to its cell's ground centre (the first listed on a tie), or
// none; only a candidate with its three flags set takes part.
void reconstruct_map_wall_owners(OverlayGrid& grid, const ResolvedTerrainGrid& terrain,
                                 const OverlayTypeRegistry& registry,
                                 std::span<const entity_store::MapWallOwnerCandidate> candidates);

}  // namespace sim::overlay_grid
