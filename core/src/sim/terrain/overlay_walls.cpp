/*
 * Keeps the walls of the overlay grid consistent with their neighbours, their terrain cells and
 * the neighbour counts as they are hit, reconnected or removed. Coordinates are first resolved to
 * a target, a map cell or the shared dummy, and state is read and written through that target. A
 * hit raises the damage level, may spread, and on destruction clears the piece, revisits the walls
 * around it and then lowers the counts. Lookups off the map restamp the dummy, so the order of
 * lookups and coordinate reads matters throughout. A separate pass assigns owners to walls from a
 * list of candidates.
 */
#include "sim/terrain/overlay_walls.h"

#include <algorithm>
#include <array>

#include "map/resolved_terrain/cell_attributes.h"
#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/native_cell_query.h"
#include "rules/overlay_types.h"
#include "sim/entity_store/consumer_queries.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/rng/sim_rng.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/panic.h"

namespace sim::overlay_grid {

namespace {

// The eight neighbours, from north clockwise.
constexpr std::array<std::pair<std::int32_t, std::int32_t>, 8> kEightNeighbours = {
    {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};
// North, east, south and west, with the connection bit each gives.
struct Side {
  std::int32_t dx;
  std::int32_t dy;
  std::uint8_t bit;
};
// This is also the order of lookups and visits, and so of the reports that follow from them.
constexpr std::array<Side, 4> kSides = {{{0, -1, 1}, {1, 0, 2}, {0, 1, 4}, {-1, 0, 8}}};

std::optional<std::size_t> grid_index(const OverlayGrid& grid, std::int32_t x, std::int32_t y) {
  if (x < 0 || y < 0 || x >= grid.width || y >= grid.height) return std::nullopt;
  return static_cast<std::size_t>(y) * grid.width + static_cast<std::size_t>(x);
}

std::optional<std::size_t> grid_index(const OverlayGrid& grid, CellTarget cell) {
  return grid_index(grid, cell.x, cell.y);
}

// Grid and terrain cells are matched by coordinate, so with different sizes a cell found in one
// could lie outside the other.
void check_shape(const OverlayGrid& grid, const ResolvedTerrainGrid& terrain) {
  if (grid.width != terrain.width || grid.height != terrain.height) {
    util::invariant_failed("runtime overlay lookup must match resolved terrain");
  }
}

// Null covers three cases at once: no overlay, a type the registry does not know, and a type that
// is no wall. Callers use it as their single test for a wall.
const rules::overlay_types::OverlayTypeFlags* wall_flags(const OverlayTypeRegistry& registry, TargetState state) {
  if (!state.present) return nullptr;
  const auto* flags = registry.flags(state.id);
  return flags != nullptr && flags->wall ? flags : nullptr;
}

// Writes a wall's new data: into a cell inside the grid that holds an
// overlay (listed dirty), or into the dummy's overlay state.
void write_wall_data(OverlayGrid& grid, const ResolvedTerrainGrid& terrain, const WallPointerTarget& target,
                     std::uint8_t data) {
  if (const auto* cell = std::get_if<CellTarget>(&target)) {
    const auto index = grid_index(grid, *cell);
    if (!index || !grid.cells[*index].overlay_id) return;
    grid.cells.write(*index).overlay_data = data;
    grid.pending_dirty_cells.push_back(*index);
    return;
  }
  // The handle changes the dummy even through a const terrain, so const here does not mean that
  // nothing in the terrain is altered.
  terrain.shared_cell_dummy_handle().write_overlay_state(data);
}

}  // namespace

std::optional<WallPointerTarget> native_runtime_overlay_cell_lookup(const OverlayGrid& grid,
                                                                    const ResolvedTerrainGrid* terrain, std::int32_t x,
                                                                    std::int32_t y) {
  if (terrain == nullptr) {
    if (!grid_index(grid, x, y)) return std::nullopt;
    // The bounds check has already limited both numbers to the grid's 16-bit size, so the casts
    // lose nothing.
    return CellTarget{static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)};
  }
  check_shape(grid, *terrain);
  // The engine's lookups take 16-bit coordinates.
  const auto identity = terrain->native_cell_identity(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
  // The narrowing above happens before the terrain is asked: x = 65537 becomes 1 and finds the
  // cell at 1, while -1 stays -1. The branch without terrain compares the full 32-bit numbers
  // instead.
  if (identity.is_dummy()) return DummyTarget{};
  return target_from_cell(*terrain, false, static_cast<std::size_t>(*identity.real_index()));
}

WallPointerTarget target_from_cell(const ResolvedTerrainGrid& terrain, bool dummy, std::size_t index) {
  if (dummy) return DummyTarget{};
  const auto* cell = terrain.cells.get(index);
  if (cell == nullptr) util::invariant_failed("a wall target names a stored terrain cell");
  return CellTarget{cell->rx, cell->ry};
}

std::pair<std::int32_t, std::int32_t> target_coord(const ResolvedTerrainGrid* terrain,
                                                   const WallPointerTarget& target) {
  if (const auto* cell = std::get_if<CellTarget>(&target)) return {cell->x, cell->y};
  if (terrain == nullptr) return {0, 0};
  // This is the latest stamp, not a coordinate held by the target. Another lookup off the map
  // changes the answer, so callers that need a fixed point copy it before looking further.
  return terrain->dummy_cell_requested_coord();
}

TargetState target_state(const OverlayGrid& grid, const ResolvedTerrainGrid* terrain, const WallPointerTarget& target) {
  if (const auto* cell = std::get_if<CellTarget>(&target)) {
    const auto index = grid_index(grid, *cell);
    if (!index) return {};
    const OverlayCell& record = grid.cells[*index];
    return {record.overlay_id.has_value(), record.overlay_id.value_or(0), record.overlay_data};
  }
  if (terrain == nullptr) return {};
  const auto [identity, state] = terrain->shared_cell_dummy_handle().overlay_identity_state();
  // The state is still handed back when no overlay is present, unlike a cell outside the grid,
  // which reads as 0.
  if (identity < 0 || identity > 255) return {false, 0, state};
  return {true, static_cast<std::uint8_t>(identity), state};
}

void clear_native_runtime_overlay_target(OverlayGrid& grid, const ResolvedTerrainGrid* terrain,
                                         const WallPointerTarget& target, bool keep_owner) {
  if (const auto* cell = std::get_if<CellTarget>(&target)) {
    const auto index = grid_index(grid, *cell);
    if (!index) return;
    OverlayCell& record = grid.cells.write(*index);
    // The branch that keeps the owner also keeps the rubble type, since it resets just the overlay
    // and its data.
    if (keep_owner) {
      record.overlay_id.reset();
      record.overlay_data = 0;
    } else {
      record = OverlayCell{};
    }
    grid.pending_dirty_cells.push_back(*index);
    return;
  }
  if (terrain != nullptr) {
    terrain->shared_cell_dummy_handle().write_overlay_identity_state(static_cast<std::uint32_t>(-1), 0);
  }
}

// The flags stay null for an empty cell and for an unknown type, and the terrain attributes are
// then applied as for a cell without an overlay. A cell missing from the terrain ends the call
// before the grid is touched.
bool recalc_overlay_passability(OverlayGrid& grid, ResolvedTerrainGrid& terrain, const OverlayTypeRegistry& registry,
                                std::uint16_t x, std::uint16_t y) {
  namespace cells = map::resolved_terrain::cell_attributes;
  const auto* resolved = terrain.cell(x, y);
  if (resolved == nullptr) return false;
  const auto index = grid_index(grid, x, y);
  const rules::overlay_types::OverlayTypeFlags* flags = nullptr;
  if (index && grid.cells[*index].overlay_id) flags = registry.flags(*grid.cells[*index].overlay_id);
  if (flags != nullptr && rules::overlay_types::clears_tiberium_on_slope(*flags, resolved->slope_type)) {
    // Flags are set above only when the index exists, so this check restates that condition before
    // the index is used.
    if (!index) util::invariant_failed("OverlayGrid::clear_cell_silently out of bounds");
    // The record is emptied before the attributes are applied with null flags, so grid and terrain
    // agree. The cell is not added to pending_dirty_cells, and the result is true whatever the
    // attribute call answers.
    grid.cells.write(*index) = OverlayCell{};
    cells::apply_overlay_attributes(terrain, x, y, nullptr, nullptr, registry.cliff_back_rock());
    return true;
  }
  return cells::apply_overlay_attributes(terrain, x, y, flags, flags, registry.cliff_back_rock());
}

// The land byte is sampled on both sides of the recalculation because the changed flag alone does
// not tell whether the land differs. A cell can therefore be listed as changed while land_changed
// stays false.
DeferredRecalc recalculate_deferred_cell(OverlayGrid& grid, ResolvedTerrainGrid& terrain,
                                         const OverlayTypeRegistry& registry, std::uint16_t x, std::uint16_t y) {
  const auto land = [&]() -> std::optional<std::uint8_t> {
    const auto* cell = terrain.cell(x, y);
    return cell != nullptr ? std::optional<std::uint8_t>(cell->land_type) : std::nullopt;
  };
  const auto before = land();
  const bool changed = recalc_overlay_passability(grid, terrain, registry, x, y);
  const auto after = land();
  // The linear search keeps one entry per cell and leaves an earlier entry at its place in the
  // list.
  if (changed && std::ranges::find(grid.deferred_recalc_cells, std::pair{x, y}) == grid.deferred_recalc_cells.end()) {
    grid.deferred_recalc_cells.emplace_back(x, y);
  }
  return {changed, before && after && *before != *after};
}

void increment_retained_wall_neighbor_count(OverlayGrid& grid, const ResolvedTerrainGrid& terrain,
                                            const WallPointerTarget& target) {
  const auto* cell = std::get_if<CellTarget>(&target);
  if (cell == nullptr) {
    // The dummy's count lies outside the grid's plane, so the epoch is not raised on this path.
    terrain.shared_cell_dummy_handle().adjust_neighbor_count(true);
    return;
  }
  const auto index = grid_index(grid, *cell);
  if (!index) return;
  ++grid.retained_neighbor_counts.write(*index);
  ++grid.neighbor_plane_epoch;
}

// Call it once per wall that goes, since nothing here checks whether a wall stood at the target or
// was already subtracted. The epoch rises once for the whole call, before the shape checks, even
// if the neighbours all turn out to be the dummy.
void adjust_retained_wall_neighbor_source_target(OverlayGrid& grid, const ResolvedTerrainGrid& terrain,
                                                 const WallPointerTarget& target) {
  ++grid.neighbor_plane_epoch;
  if (grid.width != terrain.width || grid.height != terrain.height) {
    util::invariant_failed("retained wall-neighbor authority must match resolved terrain");
  }
  if (grid.retained_neighbor_counts.size() != std::size_t{grid.width} * grid.height) {
    util::invariant_failed("retained wall-neighbor authority must match overlay shape");
  }
  // Taken once before the loop: for a dummy target, each lookup off the map moves the stamp, and
  // reading it again would shift the centre.
  const auto [x, y] = target_coord(&terrain, target);
  for (const auto& [dx, dy] : kEightNeighbours) {
    const auto neighbour = native_runtime_overlay_cell_lookup(grid, &terrain, x + dx, y + dy);
    const auto* cell = neighbour ? std::get_if<CellTarget>(&*neighbour) : nullptr;
    const auto index = cell != nullptr ? grid_index(grid, *cell) : std::nullopt;
    if (!index) {
      // Neighbours off the map share one dummy, so a wall in a map corner can lower the dummy's
      // count several times in one call.
      terrain.shared_cell_dummy_handle().adjust_neighbor_count(false);
      continue;
    }
    --grid.retained_neighbor_counts.write(*index);
  }
}

// State and coordinate are read before the neighbour lookups, which may restamp the dummy. The low
// nibble is then rebuilt from nothing and the high nibble kept: data 0x25 with matching walls to
// the north and east gives bits 1 + 2 = 3 and new data 0x23.
WallOutcome recompute_wall_connectivity_target(OverlayGrid& grid, const OverlayTypeRegistry& registry,
                                               const ResolvedTerrainGrid& terrain, const WallPointerTarget& target,
                                               const WallBuildings* walls, bool remove_bare_crushable) {
  const TargetState state = target_state(grid, &terrain, target);
  const auto* flags = wall_flags(registry, state);
  if (flags == nullptr) return WallOutcome::Unchanged;
  const std::uint8_t type = state.id;
  const auto [x, y] = target_coord(&terrain, target);

  std::uint8_t bits = 0;
  for (const Side& side : kSides) {
    const auto neighbour = native_runtime_overlay_cell_lookup(grid, &terrain, x + side.dx, y + side.dy);
    if (!neighbour) continue;
    const TargetState next = target_state(grid, &terrain, *neighbour);
    // Types must be equal, so two different kinds of wall side by side do not connect. A neighbour
    // off the map is compared through the dummy's own overlay.
    if (next.present && next.id == type) {
      bits |= side.bit;
      continue;
    }
    const auto* cell = std::get_if<CellTarget>(&*neighbour);
    // Buildings are asked only after the overlay failed to match, only for these three types, and
    // only on map cells, as the dummy has no cell of its own to look up.
    if (walls != nullptr && (type == 0 || type == 2 || type == 26) && cell != nullptr &&
        walls->connects(cell->x, cell->y, type == 26, side.dx != 0)) {
      bits |= side.bit;
    }
  }
  const std::uint8_t old = state.data;
  const std::uint8_t updated = static_cast<std::uint8_t>(bits | (old & 0xF0));

  // A remnant has no connections. For types 2 and 26 the mask ignores bit 0x10, so 0x20 and 0x30
  // match while 0x10 does not; for type 0 it is 0x10 or 0x20. Other types leave none.
  const bool remnant =
      (type == 2 || type == 26) ? (updated & 0xEF) == 0x20 : type == 0 && (updated == 0x10 || updated == 0x20);
  const bool owner_kept = type == 2 || type == 26;
  const auto remove = [&](bool keep_owner) {
    clear_native_runtime_overlay_target(grid, &terrain, target, keep_owner);
    return WallOutcome::Removed;
  };
  // An undamaged piece without connections survives this branch and goes on to the write below. A
  // type 2 piece at 0x10 shows the difference: it is no remnant, so it goes only with the switch
  // on and the crushable flag set, and then loses its owner too.
  if (std::holds_alternative<CellTarget>(target) && remove_bare_crushable && flags->crushable && bits == 0) {
    if (remnant) return remove(owner_kept);
    if ((old >> 4) != 0) return remove(false);
  } else if (remnant) {
    return remove(owner_kept);
  }

  // Returning early keeps an unchanged wall off the dirty list.
  if (updated == old) return WallOutcome::Unchanged;
  write_wall_data(grid, terrain, target, updated);
  return WallOutcome::Changed;
}

namespace {

// Publishes the target dirty and recomputes its wall's connections with
// the switch given.
CleanupVisit cleanup_visit(OverlayGrid& grid, const OverlayTypeRegistry& registry, const ResolvedTerrainGrid& terrain,
                           const WallPointerTarget& target, WallTransactionHost* host, bool remove_bare_crushable) {
  // The coordinate is copied into the visit now, because the recompute looks up neighbours and may
  // move the dummy's stamp.
  const auto [x, y] = target_coord(&terrain, target);
  CleanupVisit visit{std::holds_alternative<CellTarget>(target), x, y, false, WallOutcome::Unchanged};
  if (host != nullptr) {
    // Both steps go out before the wall test, so a visited target is published even when it holds
    // no wall.
    host->dirty_step(false, x, y);
    host->dirty_step(true, x, y);
  }
  if (wall_flags(registry, target_state(grid, &terrain, target)) == nullptr) return visit;
  visit.held_wall = true;
  visit.outcome = recompute_wall_connectivity_target(
      grid, registry, terrain, target, host != nullptr ? host->wall_buildings() : nullptr, remove_bare_crushable);
  // The host hears of the expiry after the target has been cleared, so a callback that reads the
  // target finds it empty.
  if (visit.outcome == WallOutcome::Removed && host != nullptr) host->pointer_expired(target);
  return visit;
}

// After a cleanup visit of a map cell that held a wall: its passability is
// recalculated, the navigation told when its land changed, and a removed
// wall's neighbours lose its count.
void settle_visited_wall(OverlayGrid& grid, const OverlayTypeRegistry& registry, ResolvedTerrainGrid& terrain,
                         CellTarget cell, WallOutcome outcome, WallTransactionHost* host) {
  // The recalculation must follow the visit: it reads the overlay as the visit left it, so a
  // removed wall no longer shapes the cell's attributes. It runs for an unchanged wall as well.
  const DeferredRecalc recalc = recalculate_deferred_cell(grid, terrain, registry, cell.x, cell.y);
  if (recalc.land_changed && host != nullptr) {
    host->navigation_step(cell.x, cell.y, recalc.changed, outcome != WallOutcome::Removed);
  }
  // The counts are lowered last, and only for a removal, because a wall that merely changed its
  // connections is still a neighbour to the cells around it.
  if (outcome == WallOutcome::Removed) adjust_retained_wall_neighbor_source_target(grid, terrain, cell);
}

}  // namespace

CleanupVisit runtime_wall_cleanup_visit(OverlayGrid& grid, const OverlayTypeRegistry& registry,
                                        const ResolvedTerrainGrid& terrain, const WallPointerTarget& target,
                                        WallTransactionHost& host) {
  return cleanup_visit(grid, registry, terrain, target, &host, false);
}

void refresh_wall_connections(OverlayGrid& grid, const OverlayTypeRegistry& registry, ResolvedTerrainGrid& terrain,
                              const WallPointerTarget& target, WallTransactionHost& host) {
  const auto [x, y] = target_coord(&terrain, target);
  // Each neighbour is looked up just before its visit, so a dummy visited
  // stands for that neighbour's coordinate.
  for (std::size_t i = 0; i <= kSides.size(); ++i) {
    const auto visited = i < kSides.size()
                             ? native_runtime_overlay_cell_lookup(grid, &terrain, x + kSides[i].dx, y + kSides[i].dy)
                             : std::optional<WallPointerTarget>(target);
    if (!visited) continue;
    const CleanupVisit visit = cleanup_visit(grid, registry, terrain, *visited, &host, false);
    const auto* cell = std::get_if<CellTarget>(&*visited);
    // The dummy has no passability to settle, and a cell without a wall needs no recalculation
    // here.
    if (cell == nullptr || !visit.held_wall) continue;
    settle_visited_wall(grid, registry, terrain, *cell, visit.outcome, &host);
  }
}

void damage_wall_recursive(OverlayGrid& grid, const OverlayTypeRegistry& registry, ResolvedTerrainGrid* terrain,
                           WallTransactionHost* host, const WallPointerTarget& target, std::int32_t damage,
                           rng::SimRng& rng, bool remove_bare_crushable, WallDamageResult& result) {
  if (terrain == nullptr)
    util::invariant_failed("retained wall-neighbor authority requires resolved terrain for wall damage");
  const TargetState state = target_state(grid, terrain, target);
  const auto* flags = wall_flags(registry, state);
  if (flags == nullptr) return;
  // Below the wall's strength a hit lands only under the draw.
  if (damage != -1 && damage < flags->strength && rng.next_range_i32_inclusive(0, flags->strength) >= damage) return;

  const auto* cell = std::get_if<CellTarget>(&target);
  // Evaluated on each use, since a dummy target answers with its latest stamp.
  const auto coord = [&] { return target_coord(terrain, target); };
  if (host != nullptr) {
    const auto [x, y] = coord();
    host->dirty_step(false, x, y);
  }
  // Adding 0x10 raises the damage level by one and leaves the connection bits alone: 0x05 becomes
  // 0x15.
  const auto damaged = static_cast<std::uint8_t>(state.data + 0x10);
  if (cell != nullptr) {
    const auto index = grid_index(grid, *cell);
    // The cell is not listed dirty yet; that follows below, either with the surviving piece or
    // through the clearing of a destroyed one.
    if (index && grid.cells[*index].overlay_id) grid.cells.write(*index).overlay_data = damaged;
  } else {
    terrain->shared_cell_dummy_handle().write_overlay_state(damaged);
  }

  const std::int32_t levels = flags->damage_levels;
  // With three levels, a hit that takes 0x15 to 0x25 reaches level 2 and spreads. The neighbours
  // hit must be at level 0 and so rise to level 1 at most, below the level 2 or higher needed
  // here, which keeps the recursion one step deep.
  if (levels >= 3 && (damaged >> 4) == levels - 1) {
    for (const Side& side : kSides) {
      const auto [x, y] = coord();
      const auto neighbour = native_runtime_overlay_cell_lookup(grid, terrain, x + side.dx, y + side.dy);
      if (!neighbour) continue;
      const TargetState next = target_state(grid, terrain, *neighbour);
      if (!next.present || next.id != state.id || (next.data >> 4) != 0) continue;
      // The spread is an ordinary hit: a neighbour stronger than 200 still gets its own draw and
      // may shrug it off.
      damage_wall_recursive(grid, registry, terrain, host, *neighbour, 200, rng, remove_bare_crushable, result);
    }
  }

  // The level is taken from what is now stored. With three levels, 0x31 is destroyed outright,
  // 0x20 is destroyed because it has no connections, and 0x21 stands unless the damage is -1.
  // Below the last level only -1 destroys.
  const TargetState now = target_state(grid, terrain, target);
  const std::int32_t level = now.data >> 4;
  bool destroyed = false;
  if (level >= levels) {
    destroyed = true;
  } else if (level == levels - 1) {
    destroyed = damage == -1 || (now.data & 0x0F) == 0;
  } else {
    destroyed = damage == -1;
  }

  if (!destroyed) {
    // A dummy that survives is neither listed dirty nor reported in the result.
    if (cell == nullptr) return;
    if (const auto index = grid_index(grid, *cell)) grid.pending_dirty_cells.push_back(*index);
    result.changed_cells.emplace_back(cell->x, cell->y);
    return;
  }

  // Clearing comes before the recalculation and the visits around it, which would otherwise still
  // find the wall and connect to it.
  clear_native_runtime_overlay_target(grid, terrain, target, false);
  if (cell != nullptr) {
    result.removed_cells.emplace_back(cell->x, cell->y);
    const DeferredRecalc recalc = recalculate_deferred_cell(grid, *terrain, registry, cell->x, cell->y);
    // Unlike after a cleanup visit, the host is told here without asking whether the land changed.
    if (host != nullptr) host->navigation_step(cell->x, cell->y, recalc.changed, false);
  }
  if (host != nullptr) {
    const auto [x, y] = coord();
    host->dirty_step(true, x, y);
  }

  // The walls around the piece: each neighbour's four sides and then the
  // neighbour itself, each looked up just before its visit so that a dummy
  // visited stands for that cell's coordinate.
  constexpr std::array<std::pair<std::int32_t, std::int32_t>, 4> kReconnect = {{{0, -1}, {-1, 0}, {0, 1}, {1, 0}}};
  // Copied before the lookups begin, so the four neighbours are measured from one point even if
  // the target is the dummy.
  const auto [x, y] = coord();
  for (const auto& [dx, dy] : kReconnect) {
    const auto neighbour = native_runtime_overlay_cell_lookup(grid, terrain, x + dx, y + dy);
    if (!neighbour) continue;
    // Fixed for the same reason: the side lookups below may restamp the dummy. For a piece
    // destroyed at (5, 5), the north neighbour is (5, 4), and its south side leads back to (5, 5),
    // which is published again but holds no wall and is skipped.
    const auto [nx, ny] = target_coord(terrain, *neighbour);
    for (std::size_t i = 0; i <= kSides.size(); ++i) {
      const auto visited = i < kSides.size()
                               ? native_runtime_overlay_cell_lookup(grid, terrain, nx + kSides[i].dx, ny + kSides[i].dy)
                               : native_runtime_overlay_cell_lookup(grid, terrain, nx, ny);
      if (!visited) continue;
      // Cells diagonal to the destroyed piece are reached through two neighbours. The second visit
      // works on the data the first one left, and finds no wall if the first removed it.
      const CleanupVisit visit = cleanup_visit(grid, registry, *terrain, *visited, host, remove_bare_crushable);
      const auto* real = std::get_if<CellTarget>(&*visited);
      if (real == nullptr || !visit.held_wall) continue;
      if (visit.outcome == WallOutcome::Changed) result.changed_cells.emplace_back(real->x, real->y);
      if (visit.outcome == WallOutcome::Removed) result.removed_cells.emplace_back(real->x, real->y);
      settle_visited_wall(grid, registry, *terrain, *real, visit.outcome, host);
    }
  }

  if (host != nullptr) host->pointer_expired(target);
  // This covers the destroyed piece alone; walls removed during the visits had their counts
  // lowered in settle_visited_wall.
  adjust_retained_wall_neighbor_source_target(grid, *terrain, target);
}

WallDamageResult damage_wall_overlay_with_runtime_host(OverlayGrid& grid, const OverlayTypeRegistry& registry,
                                                       ResolvedTerrainGrid* terrain, const WallPointerTarget& target,
                                                       std::int32_t damage, rng::SimRng& rng, WallTransactionHost& host,
                                                       bool remove_bare_crushable) {
  if (terrain == nullptr)
    util::invariant_failed("retained wall-neighbor authority requires resolved terrain for wall damage");
  WallDamageResult result;
  // Neighbours hit by the spread enter changed_cells before the target does, while in
  // removed_cells the target precedes the walls removed in the visits after it. A hit that fails
  // its draw leaves both lists empty.
  damage_wall_recursive(grid, registry, terrain, &host, target, damage, rng, remove_bare_crushable, result);
  return result;
}

// The nearest candidate is searched afresh for each wall, so the cost grows with walls times
// candidates. Owners are worked out without regard to the stored ones, and a wall for which no
// candidate qualifies ends with none.
void reconstruct_map_wall_owners(OverlayGrid& grid, const ResolvedTerrainGrid& terrain,
                                 const OverlayTypeRegistry& registry,
                                 std::span<const entity_store::MapWallOwnerCandidate> candidates) {
  namespace ground_pose = movement::ground_pose;
  const auto query = map::resolved_terrain::native_cell::NativeCellQuery::canonical(terrain);
  for (std::uint16_t y = 0; y < grid.height; ++y) {
    for (std::uint16_t x = 0; x < grid.width; ++x) {
      const std::size_t index = std::size_t{y} * grid.width + x;
      const OverlayCell& record = grid.cells[index];
      if (!record.overlay_id) continue;
      const auto* flags = registry.flags(*record.overlay_id);
      if (flags == nullptr || !flags->wall) continue;
      std::optional<InternedId> owner;
      if (terrain.cell(x, y) != nullptr) {
        // A cell spans 256 units a side: cell (3, 2) has its centre at (896, 640).
        const ground_pose::WorldXy centre{x * 256 + 128, y * 256 + 128};
        // Without a ground height there is no point to measure from, so the owner stays none.
        if (const auto ground = ground_pose::query_ground_height(query, centre)) {
          std::optional<std::int32_t> nearest;
          for (const entity_store::MapWallOwnerCandidate& c : candidates) {
            if (!c.object_alive || !c.cell_marked || !c.wall_owner) continue;
            // The distance includes height and is a whole number from an approximate root, so
            // candidates at slightly different places can tie. The test below then keeps the one
            // listed first.
            const std::int32_t distance =
                util::native_x87::sqrt_approx_length(std::array{c.x - centre.x, c.y - centre.y, c.z - *ground});
            if (nearest && distance >= *nearest) continue;
            nearest = distance;
            owner = InternedId{c.owner};
          }
        }
      }
      // Just a differing owner is written, and the cell is not listed dirty for it.
      if (record.wall_owner != owner) grid.cells.write(index).wall_owner = owner;
    }
  }
}

}  // namespace sim::overlay_grid
