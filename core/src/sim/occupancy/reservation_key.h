#pragma once

// The key under which the base reservation grid keeps a cell: the native
// cell of the cell reference with a terrain grid, else the folded
// coordinate; none for a cell that resolves to nothing.

#include <cstdint>
#include <optional>

#include "sim/occupancy/cell_map.h"
#include "sim/occupancy/cell_reference.h"

namespace sim::occupancy {

std::optional<CellKey> reservation_cell_key(const ResolvedTerrainGrid* terrain, std::int32_t x, std::int32_t y);

}  // namespace sim::occupancy
