#pragma once

// Plain water dressed with the theater's water pieces: most 2 x 2 squares of
// plain water get one of eight larger pieces, every other plain water cell
// one of six single-cell pieces. No cell stops or starts being water.

#include <cstdint>

#include "map/rmg/forward.h"

namespace map::rmg::water_finalize {

// 10, 242 and 201 times the draws' scale constant.
inline constexpr std::uint64_t kScale10Bits = 0x3E24000000140000ull;
inline constexpr std::uint64_t kScale242Bits = 0x3E6E4000001E4000ull;
inline constexpr std::uint64_t kScale201Bits = 0x3E69200000192000ull;

// A value in lo..hi from words times the scale plus lo, drawing again above hi.
std::int32_t scaled_draw(rng::RmgRng& rng, std::uint64_t scale_bits, std::int32_t hi, double lo);

void run(grid::RmgGrid& grid, grid::RmgScratch& scratch, const tiles::TileIds& tiles,
         const tile_blocks::TileBlocks& blocks, rng::RmgRng& rng);

}  // namespace map::rmg::water_finalize
