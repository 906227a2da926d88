#pragma once

// A low bridge across a water region between two land regions on the
// water's level: a straight crossing three cells wide, north-south or
// west-east, covered with low-bridge overlays, a road end beyond each end
// and a hut beside each.

#include <cstdint>
#include <string_view>
#include <vector>

#include "map/rmg/area.h"
#include "map/rmg/connector.h"
#include "map/rmg/emit.h"
#include "map/rmg_construction_trace.h"

namespace map::rmg::bridge_deck {

inline constexpr std::string_view kHut = "CABHUT";

bool deck_area_is_clear(const grid::RmgGrid& grid, const tiles::TileIds& tiles, const area::Rect& rect);
bool end_area_is_placeable(const grid::RmgGrid& grid, const tiles::TileIds& tiles, const area::Rect& rect);
// The first free clear cell of the rectangle, both far bounds included.
bool place_hut_in_rect(grid::RmgGrid& grid, const area::Rect& rect, std::vector<emit::NamedCell>& placed_buildings,
                       rmg_construction_trace::RmgConstructionTrace& trace);
bool outer_cells_are_usable(connector::CarveContext& context, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                            std::int32_t y2);
// The range draw over 0..n-1.
std::uint32_t draw_cell_index(rng::RmgRng& rng, std::int64_t n);

bool place_low_bridge_deck(connector::CarveContext& context, std::int32_t water, std::int32_t a, std::int32_t b,
                           std::vector<emit::NamedCell>& placed_buildings,
                           rmg_construction_trace::RmgConstructionTrace& trace);

}  // namespace map::rmg::bridge_deck
