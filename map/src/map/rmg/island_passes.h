#pragma once

// On plateau maps, raises every cell caught in a pinch (a valley one or two
// cells wide below a cliff step, or a pattern cliff pieces cannot draw) by
// one cliff step, spreading to neighbours that become pinched in turn, then
// forms the regions again.

#include <cstdint>

#include "map/rmg/regions.h"

namespace map::rmg::island_passes {

using regions::Regions;
using regions::RegionsContext;

// Bit 0 NE, then clockwise to bit 7 N: the neighbours one cliff step (4
// levels) up that carry no special terrain tile; 0 off the map or for a
// cell whose flags bit 0 is clear.
std::uint8_t ring_mask(const grid::RmgGrid& grid, const grid::RmgScratch& scratch, const tiles::TileIds& tiles,
                       std::int32_t x, std::int32_t y);
bool is_pinched(const grid::RmgGrid& grid, const grid::RmgScratch& scratch, const tiles::TileIds& tiles, std::int32_t x,
                std::int32_t y, std::uint8_t mask);
// Raises the pinched cells reachable from (x, y); false when a pinched cell
// of another region stops it at the start.
bool raise_pinched(grid::RmgGrid& grid, grid::RmgScratch& scratch, const tiles::TileIds& tiles, std::int32_t x,
                   std::int32_t y, std::int32_t region);
Regions run(RegionsContext& context);

}  // namespace map::rmg::island_passes
