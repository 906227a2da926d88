#pragma once

// Small rock overlays sprinkled over sand transitions, green and clear
// ground; only temperate maps get them.

#include <cstdint>

#include "map/rmg/forward.h"
#include "map/rmg/grid.h"

namespace map::rmg::rocks {

inline constexpr std::int32_t kSandRocks = 168;
inline constexpr std::int32_t kGroundRocks = 173;

struct RockContext {
  grid::RmgGrid& grid;
  grid::RmgScratch& scratch;
  const tiles::TileIds& tiles;
  rng::RmgRng& rng;
};

// The number of empty cells visited.
std::int32_t run(RockContext& context, const grid::MapExtent& extent);

}  // namespace map::rmg::rocks
