#pragma once

// Green ground grows into the bare clear ground next to it along a random
// frontier of at most a thousand steps.

namespace map::rmg::grid {
class RmgGrid;
}
namespace map::rmg::tiles {
struct TileIds;
}
namespace map::rmg::rng {
struct RmgRng;
}

namespace map::rmg::green_spread {

void run(grid::RmgGrid& grid, const tiles::TileIds& tiles, rng::RmgRng& rng);

}  // namespace map::rmg::green_spread
