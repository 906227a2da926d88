#pragma once

// The cells an infantryman's step between two cells reads, from the terrain
// grid: level, slope, flags and high-bridge deck of a map cell or of the
// dummy, and the neighbours in the eight directions.

#include <cstdint>
#include <optional>

#include "map/resolved_terrain/native_cell_query.h"
#include "sim/movement/infantry_entry.h"

namespace sim::match::world_entry_cells {

// Reads only: off-map neighbours stamp a private copy of the grid's dummy,
// so the match's own dummy keeps no trace of a step check. Borrows the grid
// for as long as it lives; an index past the grid is a broken invariant.
class WorldEntryCells final : public movement::infantry_entry::EntryCellQuery {
 public:
  explicit WorldEntryCells(const map::resolved_terrain::grid::ResolvedTerrainGrid& grid);

  movement::infantry_entry::EntryCellFacts facts(movement::infantry_entry::EntryCell cell) const override;
  std::optional<std::int32_t> deck_level(movement::infantry_entry::EntryCell cell) const override;
  movement::infantry_entry::EntryCell neighbour(movement::infantry_entry::EntryCell cell,
                                                std::int32_t direction) const override;

 private:
  map::resolved_terrain::native_cell::NativeCellIdentity identity(movement::infantry_entry::EntryCell cell) const;

  map::resolved_terrain::native_cell::NativeCellQuery query_;
};

}  // namespace sim::match::world_entry_cells
