#pragma once

// The repair of base reservations after a building's reservation rectangle
// was cleared: buildings still standing in the area reserve their own cells
// again.

#include <cstdint>
#include <functional>

#include "sim/occupancy/cell_reservations.h"
#include "sim/occupancy/occupancy_grid.h"

namespace sim::occupancy {

// For each cell of the cleared rectangle that resolves to a key (walk order
// of scan_cell_rect), the first building on the cell's ground layer has its
// base reservation marked again, unless it is the cleared building. Only
// that first building of a cell is considered; a building spanning several
// cells of the area is marked once for each of them.
void repair_base_reservations_after_clear(const OccupancyGrid& occupancy, const ResolvedTerrainGrid* terrain,
                                          const CellRect& rect, std::uint64_t cleared,
                                          const std::function<void(std::uint64_t building)>& mark_again);

}  // namespace sim::occupancy
