#pragma once

// The cell tests and placements the late passes share: the play cells and
// their centre, plain ground, the four cell tests, rings of cells, the fit
// of a foundation and a building put on the map with its trace event.

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "map/rmg/fairness.h"
#include "map/rmg/urban_catalog.h"
#include "map/rmg/urban_records.h"

namespace map::rmg::sites {

using Cell = std::pair<std::int32_t, std::int32_t>;
using Foot = std::span<const urban_catalog::Cell>;

// The cells in play, in the allocated-cell walk.
std::vector<Cell> play_cells(const fairness::FairCtx& ctx);
// The mean of the cells, truncating; (0, 0) for none.
std::pair<std::int64_t, std::int64_t> centre(std::span<const Cell> cells);

bool plain_ground(const tiles::TileIds& tiles, std::uint32_t tile);
bool crossable(const fairness::FairCtx& ctx, std::int32_t x, std::int32_t y);
bool free_ground(const fairness::FairCtx& ctx, std::int32_t x, std::int32_t y);
bool open_water(const fairness::FairCtx& ctx, std::int32_t x, std::int32_t y);
bool town_pavement(const fairness::FairCtx& ctx, std::int32_t x, std::int32_t y);

// The 8r cells at Chebyshev distance r: the top and bottom rows pairwise by
// x, then the two sides pairwise by y; r = 0 is the centre alone.
std::vector<Cell> ring(std::int32_t cx, std::int32_t cy, std::int32_t r);

// Mode 0 free ground only; 1 also town pavement; 2 also bare free cells in play.
bool site_fits(const fairness::FairCtx& ctx, std::int32_t x, std::int32_t y, Foot foot, std::int32_t margin,
               std::uint8_t mode);
void place_building(grid::RmgGrid& grid, urban_records::ObjectOutput& out, std::string_view name, Foot foot,
                    std::int32_t x, std::int32_t y);

// The squared distance of two cells.
constexpr std::int64_t distance_sq(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by) {
  return (ax - bx) * (ax - bx) + (ay - by) * (ay - by);
}

}  // namespace map::rmg::sites
