/*
 * Answers the cell questions of an infantry step from a query over the terrain grid. Each question
 * first turns the EntryCell into a native identity, which separates the dummy from real cells and
 * stops on an index past the grid.
 */
#include "sim/match/world_entry_cells.h"

#include "util/panic.h"

namespace sim::match::world_entry_cells {

using map::resolved_terrain::native_cell::NativeCellIdentity;
using map::resolved_terrain::native_cell::NativeCellQuery;
using movement::infantry_entry::EntryCell;
using movement::infantry_entry::EntryCellFacts;

WorldEntryCells::WorldEntryCells(const map::resolved_terrain::grid::ResolvedTerrainGrid& grid)
    : query_(NativeCellQuery::isolated(grid)) {}

NativeCellIdentity WorldEntryCells::identity(EntryCell cell) const {
  if (cell.dummy) return NativeCellIdentity::dummy();
  if (cell.index >= query_.terrain().cells.len()) util::invariant_failed("an entry cell lies inside the terrain grid");
  return NativeCellIdentity::real(cell.index);
}

EntryCellFacts WorldEntryCells::facts(EntryCell cell) const {
  const NativeCellIdentity id = identity(cell);
  // The level is the low byte read as signed, so 0xFF gives -1.
  return {.level = static_cast<std::int8_t>(query_.ground_fields(id) & 0xFF),
          .slope = query_.terrain().native_cell_ground_fields(id),
          .flags = query_.flags(id)};
}

std::optional<std::int32_t> WorldEntryCells::deck_level(EntryCell cell) const {
  // The deck lookup takes a grid index, which the dummy lacks.
  if (identity(cell).is_dummy()) return std::nullopt;
  return query_.terrain().corrected_high_bridge_deck_at(cell.index);
}

EntryCell WorldEntryCells::neighbour(EntryCell cell, std::int32_t direction) const {
  // Masking wraps the direction into 0 to 7: 9 becomes 1 and -1 becomes 7.
  const NativeCellIdentity next = query_.neighbor(identity(cell), static_cast<std::uint64_t>(direction & 7));
  if (const auto index = next.real_index()) return {.dummy = false, .index = static_cast<std::size_t>(*index)};
  return {.dummy = true, .index = 0};
}

}  // namespace sim::match::world_entry_cells
