#pragma once

// The rectangle test the ramp carver makes before every carving variant:
// corners inside the visible playfield at their height, every cell in one of
// the two regions the ramp joins, and nothing but clear ground.

#include <cstdint>

#include "map/playfield.h"
#include "map/rmg/area.h"

namespace map::rmg::grid {
class RmgGrid;
class RmgScratch;
}  // namespace map::rmg::grid

namespace map::rmg::ramp {

bool rect_is_carveable(const grid::RmgGrid& grid, const grid::RmgScratch& scratch,
                       const playfield::PlayfieldBounds& bounds, const area::Rect& rect, std::int32_t upper_region,
                       std::int32_t lower_region);

}  // namespace map::rmg::ramp
