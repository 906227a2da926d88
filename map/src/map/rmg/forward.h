#pragma once

// The generator's shared records that its phases take by reference.

namespace map::rmg::grid {
class RmgGrid;
class RmgScratch;
}  // namespace map::rmg::grid
namespace map::rmg::tiles {
struct TileIds;
}
namespace map::rmg::tile_blocks {
class TileBlocks;
}
namespace map::rmg::rng {
struct RmgRng;
}
namespace map::rmg::x87 {
struct Gaussian;
}
