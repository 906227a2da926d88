#pragma once

// Every ground cell of a generated map gets the transition tile its four
// neighbours call for, then straight ramps get the theater's smooth ends.

#include "map/lat.h"
#include "map/rmg/forward.h"

namespace map::rmg::lat_fixup {

// The theater's LAT grounds from the generator's tile ids.
lat::LatConfig lat_config(const tiles::TileIds& tiles);
void run(grid::RmgGrid& grid, const tiles::TileIds& tiles);

}  // namespace map::rmg::lat_fixup
