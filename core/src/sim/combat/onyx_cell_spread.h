#pragma once

// The Onyx cell-spread search shared by the EMP, iron-curtain, attached
// effect and bomb warheads: the occupants of the cells a spread of rings
// covers around a centre cell, and the objects whose target point lies
// within the spread's range of a detonation point, ordered by native unique
// id. Read-only on the world.

#include <cstdint>
#include <functional>
#include <vector>

#include "sim/combat/combat_aoe.h"
#include "util/native_x87.h"

namespace map::resolved_terrain::native_cell {
class NativeCellQuery;
}
namespace rules::ruleset {
class RuleSet;
}
namespace sim::occupancy {
class OccupancyGrid;
}
namespace sim::world {
class Simulation;
}

namespace sim::combat::onyx_cell_spread {

// Walks the centre cell, then rings 1 to min(rings, 256) (see
// `emp::receiver::for_each_spread_cell`). With a query a cell off the
// map's extent is folded to its canonical cell and a cell with none, or
// outside the valid area, is skipped; without one every cell with 16-bit
// coordinates is taken as it is. Each cell's occupants on its layer (the
// bridge deck when the cell's bridge flag is set, else the ground) are
// passed to `visit` by id, in the grid's order.
void onyx_cell_spread_technos(const occupancy::OccupancyGrid& occupancy,
                              const map::resolved_terrain::native_cell::NativeCellQuery* query, std::int32_t cx,
                              std::int32_t cy, std::uint32_t rings, const std::function<void(std::uint64_t)>& visit);

// The objects whose target point lies within spread x 256 leptons of the
// point (twice that for a high-flying aircraft), found in the walked cells
// and among the airborne mobile objects, each once, in ascending native
// unique id. Nothing for a negative or non-finite spread.
std::vector<std::uint64_t> onyx_cell_spread_items(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                                  const combat_aoe::DetonationPoint& point,
                                                  util::native_x87::NativeF64Bits spread);

}  // namespace sim::combat::onyx_cell_spread
