/*
 * Keeps walls joined to their neighbours: the low four bits of a wall's data record its connected
 * sides, the high four are carried through, and walls reduced to certain values are removed. A
 * target is either a real cell of the grid or the terrain's shared dummy cell, which takes the
 * place of coordinates that resolve to no real cell. A refresh visits the four side neighbours and
 * then the target; for each real wall cell it recomputes the bits, recalculates the terrain
 * attributes and, after a removal, lowers the neighbour counts around it. Wall writes and clears
 * on real cells join the grid's dirty list.
 */
#include "sim/overlay_walls.h"

#include <algorithm>
#include <array>

#include "map/resolved_terrain/cell_attributes.h"
#include "map/resolved_terrain/grid.h"
#include "rules/overlay_types.h"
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
  // The values are ORed together, so a wall joined to the north and east holds 1 | 2 = 3 in its
  // low four bits.
  std::uint8_t bit;
};
constexpr std::array<Side, 4> kSides = {{{0, -1, 1}, {1, 0, 2}, {0, 1, 4}, {-1, 0, 8}}};

// Row-major position of a cell, or none outside the grid, so callers must test the result before
// indexing. With a width of 10, (3, 2) gives 2 * 10 + 3 = 23.
std::optional<std::size_t> grid_index(const OverlayGrid& grid, std::int32_t x, std::int32_t y) {
  if (x < 0 || y < 0 || x >= grid.width || y >= grid.height) return std::nullopt;
  return static_cast<std::size_t>(y) * grid.width + static_cast<std::size_t>(x);
}

std::optional<std::size_t> grid_index(const OverlayGrid& grid, CellTarget cell) {
  return grid_index(grid, cell.x, cell.y);
}

// Targets get their coordinates from the terrain while their overlay is read from the grid. With
// different sizes a real terrain cell could fall outside the grid.
void check_shape(const OverlayGrid& grid, const ResolvedTerrainGrid& terrain) {
  if (grid.width != terrain.width || grid.height != terrain.height) {
    util::invariant_failed("runtime overlay lookup must match resolved terrain");
  }
}

// Null stands for three cases alike: no overlay, an id without flags in the registry, and a type
// that is not a wall. One null test is therefore enough for callers.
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
  terrain.shared_cell_dummy_handle().write_overlay_state(data);
}

}  // namespace

// Without terrain the grid bounds decide, and an outside coordinate gives none. With terrain the
// result is always a target, the dummy taking the place of none. The narrowing to 16 bits wraps,
// so x = 65536 is looked up as 0.
std::optional<WallPointerTarget> native_runtime_overlay_cell_lookup(const OverlayGrid& grid,
                                                                    const ResolvedTerrainGrid* terrain, std::int32_t x,
                                                                    std::int32_t y) {
  if (terrain == nullptr) {
    if (!grid_index(grid, x, y)) return std::nullopt;
    return CellTarget{static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)};
  }
  check_shape(grid, *terrain);
  // The engine's lookups take 16-bit coordinates.
  const auto identity = terrain->native_cell_identity(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
  if (identity.is_dummy()) return DummyTarget{};
  return target_from_cell(*terrain, false, static_cast<std::size_t>(*identity.real_index()));
}

// The coordinates come from the stored cell itself and are not derived from the index. For the
// dummy the index is ignored.
WallPointerTarget target_from_cell(const ResolvedTerrainGrid& terrain, bool dummy, std::size_t index) {
  if (dummy) return DummyTarget{};
  const auto* cell = terrain.cells.get(index);
  if (cell == nullptr) util::invariant_failed("a wall target names a stored terrain cell");
  return CellTarget{cell->rx, cell->ry};
}

// The dummy has no fixed position: it reports the coordinate last requested through it, which a
// later lookup can change. Callers that look up neighbours read the coordinate once beforehand.
std::pair<std::int32_t, std::int32_t> target_coord(const ResolvedTerrainGrid* terrain,
                                                   const WallPointerTarget& target) {
  if (const auto* cell = std::get_if<CellTarget>(&target)) return {cell->x, cell->y};
  if (terrain == nullptr) return {0, 0};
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
  // Only 0 to 255 can be an overlay id, so the -1 written by a clear reads back as no overlay. The
  // data value is passed on even then.
  if (identity < 0 || identity > 255) return {false, 0, state};
  return {true, static_cast<std::uint8_t>(identity), state};
}

void clear_native_runtime_overlay_target(OverlayGrid& grid, const ResolvedTerrainGrid* terrain,
                                         const WallPointerTarget& target, bool keep_owner) {
  if (const auto* cell = std::get_if<CellTarget>(&target)) {
    const auto index = grid_index(grid, *cell);
    if (!index) return;
    OverlayCell& record = grid.cells.write(*index);
    // Keeping the owner resets just the id and the data, so the record's other fields survive;
    // otherwise the whole record returns to its defaults. Both ways list the cell dirty, even if
    // it held no overlay.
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

bool recalc_overlay_passability(OverlayGrid& grid, ResolvedTerrainGrid& terrain, const OverlayTypeRegistry& registry,
                                std::uint16_t x, std::uint16_t y) {
  namespace cells = map::resolved_terrain::cell_attributes;
  const auto* resolved = terrain.cell(x, y);
  if (resolved == nullptr) return false;
  const auto index = grid_index(grid, x, y);
  const rules::overlay_types::OverlayTypeFlags* flags = nullptr;
  if (index && grid.cells[*index].overlay_id) flags = registry.flags(*grid.cells[*index].overlay_id);
  // An overlay that the slope rules out is dropped first, and the attributes are then applied as
  // for an empty cell. The result is true whatever that call reports, because the overlay itself
  // is gone. Unlike a clear through a target, this does not list the cell dirty.
  if (flags != nullptr && rules::overlay_types::clears_tiberium_on_slope(*flags, resolved->slope_type)) {
    if (!index) util::invariant_failed("OverlayGrid::clear_cell_silently out of bounds");
    grid.cells.write(*index) = OverlayCell{};
    cells::apply_overlay_attributes(terrain, x, y, nullptr, nullptr, registry.cliff_back_rock());
    return true;
  }
  return cells::apply_overlay_attributes(terrain, x, y, flags, flags, registry.cliff_back_rock());
}

DeferredRecalc recalculate_deferred_cell(OverlayGrid& grid, ResolvedTerrainGrid& terrain,
                                         const OverlayTypeRegistry& registry, std::uint16_t x, std::uint16_t y) {
  const auto land = [&]() -> std::optional<std::uint8_t> {
    const auto* cell = terrain.cell(x, y);
    return cell != nullptr ? std::optional<std::uint8_t>(cell->land_type) : std::nullopt;
  };
  // The land type is sampled on both sides of the recalculation, because attributes can change
  // while the land type stays the same. Such a cell gives `changed` true and the land flag false.
  const auto before = land();
  const bool changed = recalc_overlay_passability(grid, terrain, registry, x, y);
  const auto after = land();
  // The list holds a cell once: a later recalculation of the same cell finds it here and adds
  // nothing.
  if (changed && std::ranges::find(grid.deferred_recalc_cells, std::pair{x, y}) == grid.deferred_recalc_cells.end()) {
    grid.deferred_recalc_cells.emplace_back(x, y);
  }
  return {changed, before && after && *before != *after};
}

// Adds one to the count of the target itself, whereas the function below lowers the counts of the
// eight cells around its target. Here the epoch moves only when a grid count does.
void increment_retained_wall_neighbor_count(OverlayGrid& grid, const ResolvedTerrainGrid& terrain,
                                            const WallPointerTarget& target) {
  const auto* cell = std::get_if<CellTarget>(&target);
  if (cell == nullptr) {
    terrain.shared_cell_dummy_handle().adjust_neighbor_count(true);
    return;
  }
  const auto index = grid_index(grid, *cell);
  if (!index) return;
  ++grid.retained_neighbor_counts.write(*index);
  ++grid.neighbor_plane_epoch;
}

void adjust_retained_wall_neighbor_source_target(OverlayGrid& grid, const ResolvedTerrainGrid& terrain,
                                                 const WallPointerTarget& target) {
  ++grid.neighbor_plane_epoch;
  if (grid.width != terrain.width || grid.height != terrain.height) {
    util::invariant_failed("retained wall-neighbor authority must match resolved terrain");
  }
  // The counts are a separate plane indexed like the overlay cells, so its size must be width
  // times height before an overlay index is used on it.
  if (grid.retained_neighbor_counts.size() != std::size_t{grid.width} * grid.height) {
    util::invariant_failed("retained wall-neighbor authority must match overlay shape");
  }
  // Read before the loop, since the lookups below can give the dummy another coordinate and so
  // shift the centre when the target is the dummy.
  const auto [x, y] = target_coord(&terrain, target);
  for (const auto& [dx, dy] : kEightNeighbours) {
    const auto neighbour = native_runtime_overlay_cell_lookup(grid, &terrain, x + dx, y + dy);
    const auto* cell = neighbour ? std::get_if<CellTarget>(&*neighbour) : nullptr;
    const auto index = cell != nullptr ? grid_index(grid, *cell) : std::nullopt;
    // Neighbours without a real cell all share the dummy's single count, so a source with three of
    // them adjusts it three times.
    if (!index) {
      terrain.shared_cell_dummy_handle().adjust_neighbor_count(false);
      continue;
    }
    --grid.retained_neighbor_counts.write(*index);
  }
}

// Rebuilds the connection bits from the four sides, then chooses between removal, a write and no
// change. A target without a wall is left as it is.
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
    // Only an equal overlay id connects, so two different wall types side by side do not join
    // here. A dummy neighbour is compared in the same way.
    if (next.present && next.id == type) {
      bits |= side.bit;
      continue;
    }
    const auto* cell = std::get_if<CellTarget>(&*neighbour);
    // Types 0, 2 and 26 can also connect where `walls` reports a link at a real neighbour cell.
    // The last argument is true for the east and west sides. With a null `walls` these links are
    // left out.
    if (walls != nullptr && (type == 0 || type == 2 || type == 26) && cell != nullptr &&
        walls->connects(cell->x, cell->y, type == 26, side.dx != 0)) {
      bits |= side.bit;
    }
  }
  const std::uint8_t old = state.data;
  // The low four bits are replaced and the high four kept: old data 0x35 with only a north
  // connection gives 1 | 0x30 = 0x31.
  const std::uint8_t updated = static_cast<std::uint8_t>(bits | (old & 0xF0));

  // Every accepted value has a zero low half, so a remnant has no connections. The mask 0xEF
  // ignores bit 0x10, so 0x20 and 0x30 both qualify for types 2 and 26, while type 0 accepts 0x10
  // and 0x20.
  const bool remnant =
      (type == 2 || type == 26) ? (updated & 0xEF) == 0x20 : type == 0 && (updated == 0x10 || updated == 0x20);
  const bool owner_kept = type == 2 || type == 26;
  const auto remove = [&](bool keep_owner) {
    clear_native_runtime_overlay_target(grid, &terrain, target, keep_owner);
    return WallOutcome::Removed;
  };
  // On request, an unconnected crushable wall in a real cell also goes when its high bits are not
  // zero, such as 0x40, and its owner goes with it. The remnant test comes first so that types 2
  // and 26 keep their owner. With zero high bits the wall stays.
  if (std::holds_alternative<CellTarget>(target) && remove_bare_crushable && flags->crushable && bits == 0) {
    if (remnant) return remove(owner_kept);
    if ((old >> 4) != 0) return remove(false);
  } else if (remnant) {
    return remove(owner_kept);
  }

  // Equal data is not written, which keeps an unchanged cell off the dirty list.
  if (updated == old) return WallOutcome::Unchanged;
  write_wall_data(grid, terrain, target, updated);
  return WallOutcome::Changed;
}

CleanupVisit runtime_wall_cleanup_visit(OverlayGrid& grid, const OverlayTypeRegistry& registry,
                                        const ResolvedTerrainGrid& terrain, const WallPointerTarget& target,
                                        WallTransactionHost& host) {
  // Fixed before the recompute, whose own neighbour lookups can give the dummy another coordinate.
  const auto [x, y] = target_coord(&terrain, target);
  CleanupVisit visit{std::holds_alternative<CellTarget>(target), x, y, false, WallOutcome::Unchanged};
  // Both steps are reported before the wall test, so a visited place without a wall gets them too.
  host.dirty_step(false, x, y);
  host.dirty_step(true, x, y);
  if (wall_flags(registry, target_state(grid, &terrain, target)) == nullptr) return visit;
  visit.held_wall = true;
  visit.outcome = recompute_wall_connectivity_target(grid, registry, terrain, target, host.wall_buildings(), false);
  // The host is told after the overlay has been cleared, so it finds no wall there if it reads the
  // target's state.
  if (visit.outcome == WallOutcome::Removed) host.pointer_expired(target);
  return visit;
}

void refresh_wall_connections(OverlayGrid& grid, const OverlayTypeRegistry& registry, ResolvedTerrainGrid& terrain,
                              const WallPointerTarget& target, WallTransactionHost& host) {
  const auto [x, y] = target_coord(&terrain, target);
  // Each neighbour is looked up just before its visit, so a dummy visited
  // stands for that neighbour's coordinate.
  for (std::size_t i = 0; i <= kSides.size(); ++i) {
    // The target comes last, so its bits are computed from neighbours that have already been
    // updated or removed.
    const auto visited = i < kSides.size()
                             ? native_runtime_overlay_cell_lookup(grid, &terrain, x + kSides[i].dx, y + kSides[i].dy)
                             : std::optional<WallPointerTarget>(target);
    if (!visited) continue;
    const CleanupVisit visit = runtime_wall_cleanup_visit(grid, registry, terrain, *visited, host);
    const auto* cell = std::get_if<CellTarget>(&*visited);
    if (cell == nullptr || !visit.held_wall) continue;
    // Must follow the visit, because it reads the overlay left there: a cell whose wall was just
    // removed gets the attributes of an empty cell.
    const DeferredRecalc recalc = recalculate_deferred_cell(grid, terrain, registry, cell->x, cell->y);
    if (recalc.land_changed) {
      host.navigation_step(cell->x, cell->y, recalc.changed, visit.outcome != WallOutcome::Removed);
    }
    if (visit.outcome == WallOutcome::Removed) adjust_retained_wall_neighbor_source_target(grid, terrain, *visited);
  }
}

}  // namespace sim::overlay_grid
