#pragma once

// The rectangle test that phases share before they pave over terrain: the
// rectangle's corners lie in the map and it holds only clear ground or
// pavement (roads and road ends only when allowed).

#include <cstdint>

#include "map/rmg/forward.h"

namespace map::rmg::area {

// Columns x .. x + width - 1, rows y .. y + height - 1.
struct Rect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

bool area_admits_paving(const grid::RmgGrid& grid, const grid::RmgScratch& scratch, const tiles::TileIds& tiles,
                        const Rect& rect, bool allow_roads, bool allow_road_ends);

}  // namespace map::rmg::area
