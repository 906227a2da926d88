#pragma once

// The grid's side of the bridge pavement flood: whether a cell's tile shows
// damaged pavement art, the pavement-connected bit (0x2000) of a cell, and
// the flag word written back.

#include <cstdint>
#include <string_view>

#include "map/cell_grid.h"
#include "map/resolved_terrain/grid.h"

namespace map::resolved_terrain::pavement {

inline constexpr std::string_view kLogTarget = "tilmark_map::map::resolved_terrain::pavement";

using cell_grid::NativeCellIdentity;
using grid::ResolvedTerrainGrid;

// False for the dummy. A real cell: without tile data its own damaged-data
// flag, else the damaged flag of its final tile's draw data at entry (final
// sub-tile mod the entry count); a tile the draw data lack is logged as an
// error and answers false.
bool pavement_gate(const ResolvedTerrainGrid& grid, NativeCellIdentity identity);
// Bit 0x2000 of the allocated cell at x + y * width (no engine folding);
// false outside the grid or on an unallocated cell.
bool pavement_damaged_at(const ResolvedTerrainGrid& grid, std::uint16_t x, std::uint16_t y);
// The whole flag word into the real cell, or into the dummy's flag word. A
// real index that is not a cell stops with "terrain cell index in range".
void write_pavement_flags(ResolvedTerrainGrid& grid, NativeCellIdentity identity, std::uint32_t flags);

}  // namespace map::resolved_terrain::pavement
