#pragma once

// Irregular patches of rough, sand and green ground scattered over the open
// clear land, each grown from its origin in jittered distance order.

#include <cstdint>

#include "map/rmg/forward.h"

namespace map::rmg::lat_patches {

// 21 / (2^32 - 1), rounded.
inline constexpr std::uint64_t kMeanScaleBits = 0x3E35000000150000ull;

struct PatchContext {
  grid::RmgGrid& grid;
  grid::RmgScratch& scratch;
  const tiles::TileIds& tiles;
  rng::RmgRng& rng;
  x87::Gaussian& gaussian;
};

void run(PatchContext& context, std::int32_t theater, std::int32_t vegetation);
void place_patch(PatchContext& context, std::int32_t x, std::int32_t y, std::int32_t tile, std::int32_t count,
                 std::int32_t mark);
// The mean size of one patch kind, 20 to 40.
std::int32_t mean_draw(rng::RmgRng& rng);

}  // namespace map::rmg::lat_patches
