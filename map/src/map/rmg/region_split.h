#pragma once

// On plateau maps, cuts every land region above a size limit into pieces: a
// random best-first growth carves a compact lobe, the rest falls apart into
// its components, large pieces move to a level chosen from the levels
// around them and small ones merge into their largest land neighbour.

#include <cstdint>

#include "map/rmg/forward.h"
#include "map/rmg/regions.h"

namespace map::rmg::region_split {

// The largest land region left whole.
std::int32_t size_limit(std::int32_t region_size, std::int32_t width, std::int32_t height);
// Adds delta (wrapping) to the level of every cell of the region.
void shift_region_level(grid::RmgGrid& grid, const grid::RmgScratch& scratch, std::int32_t region, std::int32_t delta);
// Afterwards every region lists exactly its cells; ids stay unique but no
// longer follow the list's order.
void split_oversized(regions::RegionsContext& context, x87::Gaussian& gaussian, regions::Regions& regions,
                     std::int32_t region_size, std::int32_t width, std::int32_t height);

}  // namespace map::rmg::region_split
