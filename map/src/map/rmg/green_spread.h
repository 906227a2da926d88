#pragma once

// Green ground grows into the bare clear ground next to it along a random
// frontier of at most a thousand steps.

#include "map/rmg/forward.h"

namespace map::rmg::green_spread {

void run(grid::RmgGrid& grid, const tiles::TileIds& tiles, rng::RmgRng& rng);

}  // namespace map::rmg::green_spread
