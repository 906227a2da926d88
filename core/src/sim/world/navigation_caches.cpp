/*
 * Brings the path grid, the zone grid and the stored structure cells back in line with the terrain
 * after it, an overlay or a building changed. Single cells go through
 * publish_recalculated_cells_with_presence, which refreshes zone attributes first and the path
 * cell second, and falls back to a dynamic rebuild at the first failure. Zone connectivity is
 * handled apart, by repair_zone_after_recalc for one cell or rebuild_zones_full for the map. The
 * rebuilds prepare new grids beside the old ones and install them at the end, so a refused zone
 * build leaves the old zones in place. At the end of a frame the requests decide between a rebuild
 * and per-cell publication.
 */
#include "sim/world/navigation_caches.h"

#include <algorithm>
#include <string>

#include "map/resolved_terrain/grid.h"
#include "rules/foundation.h"
#include "rules/overlay_types.h"
#include "rules/ruleset/rule_set.h"
#include "sim/pathfinding/core.h"
#include "sim/pathfinding/zone_grid.h"
#include "sim/pathfinding/zone_recalc.h"
#include "sim/terrain/overlay_grid.h"
#include "sim/terrain/overlay_walls.h"
#include "sim/world/dirty_cells.h"
#include "sim/world/frame_completion.h"
#include "sim/world/map_stores.h"
#include "sim/world/simulation.h"
#include "sim/world/world_spawn/construction.h"
#include "util/log.h"
#include "util/panic.h"

namespace sim::world::navigation_caches {

namespace {

constexpr std::string_view kLogTarget = "tilmark_core::sim::world::navigation_caches";

using map::resolved_terrain::grid::ResolvedTerrainGrid;
using map::resolved_terrain::terrain_cell::ResolvedTerrainCell;
using pathfinding::core::PathGrid;
using pathfinding::zone_map::BridgeEndpointRecord;
using pathfinding::zone_map::ZoneGrid;

// The records the zone grid is compared against (see the header).
std::vector<BridgeEndpointRecord> bridge_records(const Simulation& world) {
  // The records are copied out, so callers can go on using them while the zone grid they came from
  // is changed or replaced.
  return world.zone_grid ? world.zone_grid->bridge_records() : std::vector<BridgeEndpointRecord>{};
}

// The comparison is by position: the same records in another order count as different.
bool same_records(const ZoneGrid& grid, std::span<const BridgeEndpointRecord> records) {
  return std::ranges::equal(grid.bridge_records(), records);
}

// The unsigned coordinates are reread as signed 16-bit ones, so 65535 is looked up as -1. None
// means the terrain allocates no cell there.
std::optional<Cell> allocated(const ResolvedTerrainGrid& terrain, Cell cell) {
  return terrain.allocated_cell_coord(static_cast<std::int16_t>(cell.first), static_cast<std::int16_t>(cell.second));
}

// A fresh zone grid for the path grid, counting on from `previous`'s
// revision (1 without one); none when the map has more zones than ids.
std::optional<ZoneGrid> build_zones(const Simulation& world, const PathGrid& path, const ResolvedTerrainGrid& terrain,
                                    std::span<const BridgeEndpointRecord> records, const ZoneGrid* previous) {
  auto built = ZoneGrid::build_with_native_map_context(
      path, terrain, records, previous != nullptr ? previous->native_map_size() : std::nullopt, world.playfield_bounds);
  // A failure ends here as a log line and an empty result. Callers test for it and leave the
  // world's present zone grid as it was.
  if (!built) {
    util::log::error(kLogTarget, "Zone rebuild failed: {}", built.error().message());
    return std::nullopt;
  }
  if (previous != nullptr) built->set_revision(previous->revision() + 1);
  return std::move(*built);
}

// The retained-class rebuild of a user load, when it applies.
std::optional<ZoneGrid> rebuild_retained(const Simulation& world, const ResolvedTerrainGrid& terrain,
                                         std::span<const BridgeEndpointRecord> records) {
  const auto& zones = world.zone_grid;
  // Retained classes are only usable for a grid of the terrain's own dimensions. None is answered
  // both when this path does not apply and when it fails, so rebuild_zones_full tries build_zones
  // after either.
  if (!terrain.zone_types_cleared_by_user_load || !zones || zones->width() != terrain.width ||
      zones->height() != terrain.height) {
    return std::nullopt;
  }
  auto rebuilt = zones->rebuild_from_retained_classes_with_native_map_context(terrain, records, std::nullopt,
                                                                              world.playfield_bounds);
  if (!rebuilt) {
    util::log::error(kLogTarget, "Zone rebuild failed: {}", rebuilt.error().message());
    return std::nullopt;
  }
  return std::move(*rebuilt);
}

}  // namespace

util::Result<> publish_current_path_cell(navigation_holders::SharedPathGrid& path_grid,
                                         const ResolvedTerrainGrid& terrain, const ResolvedTerrainCell& cell,
                                         bool presence) {
  const PathGrid* grid = path_grid.get();
  if (grid == nullptr) return {};
  // The dimensions are compared before the cell is looked at, and a mismatch is an error that
  // makes the batch publisher rebuild the whole grid.
  if (grid->width() != terrain.width || grid->height() != terrain.height) return util::fail("{}", kPathDimensions);
  // Testing on the read-only grid first avoids copying a shared grid when the cell would not
  // change.
  if (grid->resolved_cell_is_current(cell, nullptr, presence)) return {};
  // If the grid is shared, make_private installs a new copy, so from here on `grid` may point at
  // the other holders' version and must not be used for the result.
  if (!path_grid.make_private().refresh_resolved_cell(cell, nullptr, presence)) {
    return util::fail("{}", kPathCellRefused);
  }
  return {};
}

util::Result<> publish_recalculated_cell_with_presence(Simulation& world, std::uint16_t x, std::uint16_t y,
                                                       bool presence) {
  const ResolvedTerrainGrid* terrain = world.resolved_terrain_grid();
  const ResolvedTerrainCell* cell = terrain != nullptr ? terrain->cell(x, y) : nullptr;
  if (cell == nullptr) return util::fail("{}", kOutsideTerrain);
  // The refresh changes nothing while the stored attributes are current.
  if (world.zone_grid) world.zone_grid->refresh_base_cell_attributes_at(*terrain, x, y);
  // By now the zone attributes are already refreshed, and a failure here does not undo that. The
  // caller has to treat the error as a reason to rebuild.
  return publish_current_path_cell(world.path_grid, *terrain, *cell, presence);
}

util::Result<> publish_recalculated_cell(Simulation& world, const rules::ruleset::RuleSet& rules, std::uint16_t x,
                                         std::uint16_t y) {
  // This walks every stored entity to answer for one cell. The set holds canonical coordinates, so
  // (x, y) must be canonical too or a building there is not found. For several cells the batch
  // functions do the walk once.
  const bool presence = current_structure_cells(world, rules).contains({x, y});
  return publish_recalculated_cell_with_presence(world, x, y, presence);
}

std::vector<Cell> marked_structure_movement_cells(const Simulation& world, const rules::ruleset::RuleSet& rules,
                                                  const game_entity::GameEntity& entity) {
  if (entity.category != map::entities::EntityCategory::Structure || !entity.lifecycle.cell_marked) return {};
  const auto* type = world_spawn::construction::entity_object_type(world.interner, entity, rules);
  // An entity whose object type is not found still gets a footprint, that of a default Foundation.
  const rules::foundation::Foundation foundation =
      type != nullptr ? type->projected.foundation : rules::foundation::Foundation{};
  std::vector<Cell> cells;
  for (const auto& [dx, dy] : rules::foundation::cell_offsets(foundation)) {
    // The sum is cut to 16 bits, so a result of -1 becomes 65535. The lookup in allocated() turns
    // it back into -1.
    cells.emplace_back(static_cast<std::uint16_t>(entity.position.rx + dx),
                       static_cast<std::uint16_t>(entity.position.ry + dy));
  }
  return cells;
}

CellSet current_structure_cells(const Simulation& world, const rules::ruleset::RuleSet& rules) {
  // Being a set, it merges cells that several buildings cover, and different raw coordinates that
  // lead to the same canonical cell.
  CellSet cells;
  const ResolvedTerrainGrid* terrain = world.resolved_terrain_grid();
  for (const auto item : world.substrate.store.stored()) {
    for (const Cell& cell : marked_structure_movement_cells(world, rules, item.entity)) {
      // Canonical allocated coordinates where the terrain allocates them.
      const auto canonical = terrain != nullptr ? allocated(*terrain, cell) : std::optional<Cell>(cell);
      // A cell the terrain does not allocate is kept under its raw coordinates instead of being
      // dropped.
      cells.insert(canonical.value_or(cell));
    }
  }
  return cells;
}

CellSet structure_blocked_among(const Simulation& world, const rules::ruleset::RuleSet& rules,
                                std::span<const Cell> cells) {
  const ResolvedTerrainGrid* terrain = world.resolved_terrain_grid();
  if (terrain == nullptr) return {};
  CellSet candidates;
  for (const Cell& cell : cells) {
    // Cells without an allocated coordinate drop out here. If none are left, the early return
    // below saves the walk over the entities.
    if (const auto found = allocated(*terrain, cell)) candidates.insert(*found);
  }
  if (candidates.empty()) return {};
  CellSet blocked;
  for (const Cell& cell : current_structure_cells(world, rules)) {
    if (candidates.contains(cell)) blocked.insert(cell);
  }
  return blocked;
}

void publish_recalculated_cells_with_presence(Simulation& world, const rules::ruleset::RuleSet& rules,
                                              std::span<const Cell> cells, const CellSet& blocked) {
  const ResolvedTerrainGrid* terrain = world.resolved_terrain_grid();
  if (terrain == nullptr || cells.empty()) return;
  for (const Cell& cell : cells) {
    const auto at = allocated(*terrain, cell);
    if (!at) continue;
    // The lookup uses the canonical coordinate, so `blocked` must hold canonical cells, as
    // current_structure_cells and structure_blocked_among produce them.
    const bool presence = blocked.contains(*at);
    if (auto published = publish_recalculated_cell_with_presence(world, at->first, at->second, presence); !published) {
      util::log::warn(kLogTarget, "Recalc navigation publication fell back to a rebuild: {}",
                      published.error().message());
      // The rebuild works out the structure cells again from the world and covers the whole map,
      // so the remaining cells need no publication and `blocked` no longer matters. Passing false
      // allows the zones to be kept if nothing differs.
      rebuild_dynamic_navigation_with_mode(world, rules, false);
      return;
    }
    // The stored set follows each published cell. A later structure refresh relies on it to find
    // cells that were closed for a building that has since gone.
    if (presence) {
      world.structure_navigation_cells.insert(*at);
    } else {
      world.structure_navigation_cells.erase(*at);
    }
  }
}

void publish_recalculated_cells(Simulation& world, const rules::ruleset::RuleSet& rules, std::span<const Cell> cells) {
  // With neither grid there is nothing to publish into, so the walk over the buildings is skipped.
  if (cells.empty() || (!world.path_grid && !world.zone_grid)) return;
  publish_recalculated_cells_with_presence(world, rules, cells, structure_blocked_among(world, rules, cells));
}

void publish_cell_and_assign_orphaned_zone(Simulation& world, const rules::ruleset::RuleSet& rules, Cell cell,
                                           const CellSet* blocked) {
  // A given `blocked` set is used as it is and the world is not asked. Otherwise the answer is
  // kept in this local so that it outlives the call below.
  const CellSet asked = blocked != nullptr ? CellSet{} : structure_blocked_among(world, rules, std::span(&cell, 1));
  publish_recalculated_cells_with_presence(world, rules, std::span(&cell, 1), blocked != nullptr ? *blocked : asked);
  // The repair comes after publication, so it sees the refreshed attributes. Flag 0 means the cell
  // may not adopt a neighbour of its own class.
  if (world.resolved_terrain && world.path_grid) repair_zone_after_recalc(world, cell.first, cell.second, 0);
}

void finish_terrain_navigation_changes(Simulation& world, const rules::ruleset::RuleSet& rules, bool publish_only,
                                       std::span<const Cell> changed, dirty_cells::DirtyCells* dirty) {
  std::vector<Cell> due;
  // The list is taken and emptied in one step, so the same cells are not handled again at the end
  // of the frame.
  if (auto& overlays = world.map_stores->overlay_grid) due = std::exchange(overlays->deferred_recalc_cells, {});
  std::vector<Cell> asked = due;
  asked.insert(asked.end(), changed.begin(), changed.end());
  // One walk over the buildings serves both the due and the changed cells, which is why the two
  // lists are joined first.
  const CellSet blocked = structure_blocked_among(world, rules, asked);
  publish_recalculated_cells_with_presence(world, rules, due, blocked);
  const auto mark = [dirty](Cell cell) {
    if (dirty != nullptr) dirty->mark_cell(cell.first, cell.second);
  };
  for (const Cell& cell : changed) {
    const ResolvedTerrainGrid* terrain = world.resolved_terrain_grid();
    if (terrain == nullptr) {
      if (!publish_only) mark(cell);
      continue;
    }
    const bool native =
        terrain->native_fixed_cell_index(static_cast<std::int16_t>(cell.first), static_cast<std::int16_t>(cell.second))
            .has_value();
    // Only cells with a fixed native index are published. The zone repair and the dirty mark below
    // do not depend on that index.
    if (native) publish_recalculated_cells_with_presence(world, rules, std::span(&cell, 1), blocked);
    if (publish_only) continue;
    if (world.path_grid) repair_zone_after_recalc(world, cell.first, cell.second, 0);
    mark(cell);
  }
}

void repair_zone_after_recalc(Simulation& world, std::uint16_t x, std::uint16_t y, std::uint8_t flag) {
  const ResolvedTerrainGrid* terrain = world.resolved_terrain_grid();
  const PathGrid* path = world.path_grid.get();
  if (terrain == nullptr) util::invariant_failed("a zone repair runs on resolved terrain");
  // Taken before the grid may be built below: without a zone grid the list is empty, and the new
  // grid is built with no bridge records.
  const std::vector<BridgeEndpointRecord> records = bridge_records(world);
  if (!world.zone_grid) {
    if (path == nullptr) util::invariant_failed("a zone grid is built from a path grid");
    // After a successful first build control goes on to the cell repair below, so `flag` still
    // takes effect. A failed build was logged and leaves the world without zones.
    world.zone_grid = build_zones(world, *path, *terrain, records, nullptr);
    if (!world.zone_grid) return;
  }
  ZoneGrid& zones = *world.zone_grid;
  // The usual, local case: with equal bridge records only this cell's attributes and zones are
  // touched. It needs no path grid, so a null `path` is only refused further down, where a build
  // reads it.
  if (same_records(zones, records)) {
    zones.refresh_base_cell_attributes_at(*terrain, x, y);
    const auto repaired = pathfinding::zone_incremental::repair_zone_cell(zones, static_cast<std::int16_t>(x),
                                                                          static_cast<std::int16_t>(y), flag != 0,
                                                                          world.playfield_bounds, *terrain, records);
    if (!repaired) util::log::error(kLogTarget, "Zone repair failed: {}", repaired.error().message());
    return;
  }
  if (terrain->zone_types_cleared_by_user_load && zones.width() == terrain->width &&
      zones.height() == terrain->height) {
    zones.refresh_base_cell_attributes_at(*terrain, x, y);
    // If the rebuild fails, the old zone grid stays, with this cell's attributes already
    // refreshed.
    if (auto rebuilt = rebuild_retained(world, *terrain, records)) world.zone_grid = std::move(*rebuilt);
    return;
  }
  if (path == nullptr) util::invariant_failed("a zone grid is built from a path grid");
  if (auto built = build_zones(world, *path, *terrain, records, &zones)) world.zone_grid = std::move(*built);
}

void repair_wall_damage_navigation_authorities(Simulation& world, std::uint16_t x, std::uint16_t y,
                                               std::uint32_t flags) {
  const ResolvedTerrainGrid* terrain = world.resolved_terrain_grid();
  if (terrain == nullptr) util::invariant_failed("a wall repair runs on resolved terrain");
  const PathGrid* path = world.path_grid.get();
  // Only a path grid that fits the terrain can be mended cell by cell. When it fits and bit 0 is
  // clear, the path grid is left alone and only the zones are repaired.
  if (path != nullptr && path->width() == terrain->width && path->height() == terrain->height) {
    if ((flags & kRefreshPathCell) != 0) {
      if (const ResolvedTerrainCell* cell = terrain->cell(x, y)) {
        // The presence is false: the cell is projected from its terrain, without being closed for
        // a building.
        world.path_grid.make_private().refresh_resolved_cell(*cell, nullptr, false);
      }
    }
  } else {
    world.path_grid.replace(PathGrid::from_resolved_terrain_with_bridges(*terrain, nullptr));
  }
  if (!world.path_grid) util::invariant_failed("wall repair installed a path grid");
  // For a kept wall whose passability changed the flags are 1 | 256 = 257: bit 0 refreshed the
  // path cell above, and 257 >> 8 gives zone flag 1, which lets the cell adopt a neighbour's zone.
  repair_zone_after_recalc(world, x, y, static_cast<std::uint8_t>((flags >> kZoneFlagShift) & 0xFF));
}

void rebuild_zones_full(Simulation& world, PathGrid path_grid) {
  const ResolvedTerrainGrid* terrain = world.resolved_terrain_grid();
  if (terrain == nullptr) util::invariant_failed("a zone rebuild runs on resolved terrain");
  const std::vector<BridgeEndpointRecord> records = bridge_records(world);
  std::optional<ZoneGrid> zones = rebuild_retained(world, *terrain, records);
  // The present grid is passed as `previous` so that the revision goes on, for example from 4 to
  // 5, instead of starting again.
  if (!zones) zones = build_zones(world, path_grid, *terrain, records, world.zone_grid ? &*world.zone_grid : nullptr);
  // A map with more zones than ids keeps its old zones.
  if (zones) world.zone_grid = std::move(zones);
  // The path grid is moved away last, because build_zones still reads it above.
  world.path_grid.replace(std::move(path_grid));
}

util::Result<CellSet> rebuild_dynamic_with_mode(Simulation& world, const rules::ruleset::RuleSet& rules, bool full) {
  const ResolvedTerrainGrid* terrain = world.resolved_terrain_grid();
  if (terrain == nullptr) util::invariant_failed("a navigation rebuild runs on resolved terrain");
  // The new path grid is built aside. The old one stays installed for the comparison below and for
  // the case that the pending load is refused.
  PathGrid fresh = PathGrid::from_resolved_terrain_with_bridges(*terrain, nullptr);
  CellSet structures = current_structure_cells(world, rules);
  for (const Cell& cell : structures) {
    // Structure cells may include raw coordinates the terrain does not hold, and those are passed
    // over.
    if (const ResolvedTerrainCell* resolved = terrain->cell(cell.first, cell.second)) {
      (void)fresh.refresh_resolved_cell(*resolved, nullptr, true);
    }
  }
  const std::vector<BridgeEndpointRecord> records = bridge_records(world);
  // A pending load takes precedence over `full`: the zone grid is finished in place and not
  // rebuilt. An error returns before the path grid is replaced.
  if (world.zone_grid && world.zone_grid->native_load_pending()) {
    if (auto finished = world.zone_grid->finish_native_load(*terrain, records, world.playfield_bounds); !finished) {
      return std::unexpected(std::move(finished.error()));
    }
    world.path_grid.replace(std::move(fresh));
    return structures;
  }
  if (full) {
    rebuild_zones_full(world, std::move(fresh));
    return structures;
  }
  const PathGrid* old = world.path_grid.get();
  bool keep = false;
  // The zones are kept only if the bridge records are equal, no path cell differs and the movement
  // classes match the terrain. The class check is waived when a user load cleared the terrain's
  // zone types. A missing old grid, or a diff without a value, counts as a change.
  if (world.zone_grid && same_records(*world.zone_grid, records) && old != nullptr) {
    const auto differing = PathGrid::diff_cells(*old, fresh);
    keep = differing && differing->empty() &&
           (terrain->zone_types_cleared_by_user_load || world.zone_grid->movement_classes_match(*terrain));
  }
  if (keep) {
    world.path_grid.replace(std::move(fresh));
  } else {
    rebuild_zones_full(world, std::move(fresh));
  }
  return structures;
}

bool rebuild_dynamic_navigation_with_mode(Simulation& world, const rules::ruleset::RuleSet& rules, bool full) {
  if (!world.resolved_terrain) return false;
  auto rebuilt = rebuild_dynamic_with_mode(world, rules, full);
  if (!rebuilt) {
    util::log::error(kLogTarget, "Navigation restoration refused: {}", rebuilt.error().message());
    return false;
  }
  // Reached only on success, so after a refusal the stored set still describes the path grid that
  // stayed installed.
  world.structure_navigation_cells = std::move(*rebuilt);
  return true;
}

std::vector<OverlayEntry> finalize_frame_overlays_and_navigation(Simulation& world,
                                                                 const rules::ruleset::RuleSet& rules,
                                                                 NavigationRequests requests) {
  std::vector<OverlayEntry> out;
  std::vector<Cell> due;
  auto& overlays = world.map_stores->overlay_grid;
  const auto registry = rules.retain_overlay_registry();
  if (overlays && world.resolved_terrain && registry) {
    // The grid keeps no separate list of identity changes: its changed
    // cells are the presentation's too.
    const std::vector<std::size_t> changed = std::exchange(overlays->pending_dirty_cells, {});
    due = std::exchange(overlays->deferred_recalc_cells, {});
    // Turns a row-by-row index into a cell: with width 100, index 250 becomes (50, 2).
    const auto cell_of = [&](std::size_t index) {
      return Cell{static_cast<std::uint16_t>(index % overlays->width),
                  static_cast<std::uint16_t>(index / overlays->width)};
    };
    // cell_of divides by the width, so a grid of width 0 must not get this far.
    if (overlays->width != 0) {
      for (const std::size_t index : changed) {
        const Cell cell = cell_of(index);
        // The recalculation stands before the duplicate test on purpose: it has to run for each
        // changed cell, even one already due. Only cells for which it answers true are added.
        if (overlay_grid::recalc_overlay_passability(*overlays, *world.resolved_terrain, *registry, cell.first,
                                                     cell.second) &&
            std::ranges::find(due, cell) == due.end()) {
          due.push_back(cell);
        }
      }
      // A second pass, so the entries are read after all passabilities are recalculated. A changed
      // cell without an overlay gives no entry, and an index listed twice gives two.
      for (const std::size_t index : changed) {
        if (index >= overlays->cells.size()) continue;
        const auto& record = overlays->cells[index];
        if (record.overlay_id) out.push_back({cell_of(index), *record.overlay_id, record.overlay_data});
      }
    }
  }
  if (requests.full_rebuild || requests.rebuild) {
    // One due cell is enough to turn a plain rebuild into a full one, which skips the test for
    // keeping the zones. With no due cells, a bridge change alone may still keep them.
    const bool full = !due.empty() || requests.full_rebuild;
    if (!due.empty() && world.zone_grid && world.resolved_terrain) {
      // No cell is published one by one on this path, so the zone attributes are refreshed here,
      // before the rebuild uses the grid.
      for (const Cell& cell : due)
        world.zone_grid->refresh_base_cell_attributes_at(*world.resolved_terrain, cell.first, cell.second);
    }
    rebuild_dynamic_navigation_with_mode(world, rules, full);
    // Returning here leaves out no structure refresh, because the rebuild gathers the current
    // structure cells itself.
    return out;
  }
  if (requests.structure_refresh) {
    const CellSet current = current_structure_cells(world, rules);
    // A copy, because publishing changes the stored set. The union reaches both sides of a change:
    // with (5, 5) and (6, 5) stored and only (6, 5) current, (5, 5) is opened and removed while
    // (6, 5) stays closed.
    CellSet both = world.structure_navigation_cells;
    both.insert(current.begin(), current.end());
    const std::vector<Cell> cells(both.begin(), both.end());
    publish_recalculated_cells_with_presence(world, rules, cells, current);
  }
  if (!due.empty() && (world.path_grid || world.zone_grid)) {
    // The due cells come after the structure refresh and ask the world again, since `current`
    // exists only when a refresh was requested.
    publish_recalculated_cells_with_presence(world, rules, due, structure_blocked_among(world, rules, due));
  }
  return out;
}

NavigationRequests frame_navigation_requests(const frame_completion::FrameCompletion& completion) {
  // Several flags can be set together. The finalizer then lets either rebuild flag win over the
  // structure refresh.
  return {.full_rebuild = completion.spawned_entities,
          .rebuild = completion.bridge_state_changed,
          .structure_refresh = completion.destroyed_structure};
}

void finish_completed_frame(Simulation& world, const rules::ruleset::RuleSet& rules,
                            const frame_completion::FrameCompletion& completion) {
  world.map_stores->frame_overlay_changes =
      finalize_frame_overlays_and_navigation(world, rules, frame_navigation_requests(completion));
}

}  // namespace sim::world::navigation_caches
