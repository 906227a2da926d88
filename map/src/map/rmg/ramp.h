#pragma once

// The rectangle test the ramp carver makes before every carving variant:
// corners inside the visible playfield at their height, every cell in one of
// the two regions the ramp joins, and nothing but clear ground. Also the
// painting of one multi-cell tile that several phases share.

#include <cstdint>
#include <optional>

#include "map/playfield.h"
#include "map/rmg/area.h"
#include "map/rmg/forward.h"

namespace map::rmg::ramp {

// Paints the tile with its top-left cell at (x, y): each filled block cell
// inside the map takes the tile, its cell number as sub-tile and its ramp,
// with a level given also the block's height over it; its scratch region
// becomes `region`. A tile without a block paints nothing.
void stamp_iso_block(grid::RmgGrid& grid, grid::RmgScratch& scratch, const tile_blocks::TileBlocks& blocks,
                     std::int32_t tile, std::int32_t x, std::int32_t y, std::int32_t region,
                     std::optional<std::uint8_t> level);

bool rect_is_carveable(const grid::RmgGrid& grid, const grid::RmgScratch& scratch,
                       const playfield::PlayfieldBounds& bounds, const area::Rect& rect, std::int32_t upper_region,
                       std::int32_t lower_region);

}  // namespace map::rmg::ramp
