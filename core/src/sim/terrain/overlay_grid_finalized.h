#pragma once

// The overlay grid of an authored map, made from what the overlay finalizer
// hands back, and its cells read and written in the finalizer's terms.

#include <cstdint>
#include <optional>

#include "map/authored_overlay.h"
#include "sim/terrain/overlay_grid.h"
#include "util/error.h"

namespace sim::overlay_grid {

using map::resolved_terrain::recalc::FinalizedOverlayCell;

// Each cell takes the overlay (an identity below 255) and the state as its
// data, no owner and no rubble; the neighbour-count plane is taken as it
// is. Lists that are not width × height long are refused.
util::Result<OverlayGrid> from_finalized_map_payload(map::authored_overlay::FinalizedOverlayPayload payload);

// The cell's overlay (-1 for none) and data; none off the grid.
std::optional<FinalizedOverlayCell> finalized_map_cell(const OverlayGrid& grid, std::int32_t x, std::int32_t y);
// True off the grid; else whether the cell holds the finalized overlay
// (both absent, or present and equal) and state.
bool holds_finalized_map_cell(const OverlayGrid& grid, std::int32_t x, std::int32_t y, FinalizedOverlayCell cell);
// Sets the cell's overlay and data; off the grid nothing. No list is touched.
void write_finalized_map_cell(OverlayGrid& grid, std::int32_t x, std::int32_t y, FinalizedOverlayCell cell);

}  // namespace sim::overlay_grid
