#pragma once

// What a cell shows, read by the renderer, the radar, the tactical capture,
// bridge repair, building placement and the burrowing test: the tile it
// draws, its tactical draw variant, its radar colours, and the per-tile
// queries that need the resident tile registry.
//
// The grid holds no resident tile catalog yet, so the queries that need one
// answer as without it: their fixed errors, or none.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "map/resolved_terrain/grid.h"
#include "map/tile_metadata.h"
#include "util/error.h"

namespace map::resolved_terrain::presentation_refresh {

using grid::ResolvedTerrainGrid;
using terrain_cell::ResolvedTerrainCell;

// The cell's bridge flag bit that marks it as showing its damaged variant.
inline constexpr std::uint32_t kShowsDamagedFlag = 0x2000;

// The clear tile's first cell for a filled-clear cell or one without a
// usable tile (negative, 65535, or beyond the known registry); otherwise
// the cell's own tile and sub-tile.
std::pair<std::uint16_t, std::uint8_t> presentation_tile(const ResolvedTerrainGrid& grid,
                                                         const ResolvedTerrainCell& cell);

// None outside the grid or for an unallocated cell. Without a registry the
// cell's variant, or for a cell with damaged data 1 when it shows the
// damaged variant, else 0; with a registry the catalog decides (none
// without one).
std::optional<std::uint8_t> tactical_draw_variant(const ResolvedTerrainGrid& grid, std::uint16_t x, std::uint16_t y);

// A cell showing its damaged variant answers with its damaged radar entry
// when it has one; otherwise the cell's own colours and validity.
std::optional<tile_metadata::RadarColorMetadata> current_tile_radar_metadata(const ResolvedTerrainGrid& grid,
                                                                             std::uint16_t x, std::uint16_t y);

// False outside the grid, for an unallocated cell and past the list.
bool radar_color_valid(const ResolvedTerrainGrid& grid, std::uint16_t x, std::uint16_t y);

// The tile's template width and height in cells.
util::Result<std::pair<std::uint8_t, std::uint8_t>> current_tile_dimensions(const ResolvedTerrainGrid& grid,
                                                                            std::int64_t tile);
util::Result<bool> tile_allows_morph_placement(const ResolvedTerrainGrid& grid, std::int32_t tile);
// The position of the first registered name equal ignoring ASCII case.
util::Result<std::optional<std::uint16_t>> resolve_registered_tile_name(const ResolvedTerrainGrid& grid,
                                                                        std::string_view name);
// True for a negative tile, without permissions and beyond them.
bool tile_allows_burrowing(const ResolvedTerrainGrid& grid, std::int32_t tile);

}  // namespace map::resolved_terrain::presentation_refresh
