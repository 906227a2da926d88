#pragma once

// The foot of every plateau of a land map turned into cliff pieces: diagonal
// staircase edges broken up, pinched cells raised once more, then one piece
// per flat clear cell below a higher neighbour, chosen from the neighbour
// masks around it. Then touching instances of one cliff tile take different
// variants of the same shape.

#include <cstdint>

#include "map/rmg/forward.h"

namespace map::rmg::cliff_materialization {

// Bits of the neighbour mask, NE at bit 0 clockwise to N at bit 7.
inline constexpr std::uint8_t kNE = 0x01, kE = 0x02, kSE = 0x04, kS = 0x08, kSW = 0x10, kW = 0x20, kNW = 0x40,
                              kN = 0x80;

void jitter(grid::RmgGrid& grid, grid::RmgScratch& scratch, const tiles::TileIds& tiles, rng::RmgRng& rng);
// False when a pinch could not be raised or a piece was refused (what was
// placed stays). Without a cliff set the draws are made but no piece is
// placed: the numbers below the set would be other tiles of the theater.
bool materialize(grid::RmgGrid& grid, grid::RmgScratch& scratch, const tiles::TileIds& tiles,
                 const tile_blocks::TileBlocks& blocks, rng::RmgRng& rng, std::int32_t owner);
// The cliff piece (1-based) of a flat clear cell with mask f, r the cell's
// draw; 0 for none.
std::int32_t choose_piece(const grid::RmgGrid& grid, const grid::RmgScratch& scratch, const tiles::TileIds& tiles,
                          std::int32_t x, std::int32_t y, std::uint8_t f, std::int32_t r);

}  // namespace map::rmg::cliff_materialization

namespace map::rmg::cliff_variants {

// `cliff_set` -1 for a theater without one.
void run(grid::RmgGrid& grid, grid::RmgScratch& scratch, const tile_blocks::TileBlocks& blocks, rng::RmgRng& rng,
         std::int32_t cliff_set);

}  // namespace map::rmg::cliff_variants
