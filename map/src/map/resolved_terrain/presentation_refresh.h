#pragma once

// What a cell shows, read by the renderer, the radar, the tactical capture,
// bridge repair, building placement and the burrowing test: the tile it
// draws, its tactical draw variant, its radar colours, and the per-tile
// queries that need the resident tile registry; and the refresh that
// rewrites a cell's presentation fields from that registry. The
// recalculation never writes these fields.
//
// The registry is reached through PresentationCatalog; null stands for a
// grid without one, and the queries then answer with their fixed texts.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/recalc.h"
#include "map/tile_metadata.h"
#include "map/tile_variant_selector.h"
#include "util/error.h"

namespace map::resolved_terrain::presentation_refresh {

using grid::ResolvedTerrainGrid;
using terrain_cell::ResolvedTerrainCell;
using tile_metadata::RadarColorMetadata;

inline constexpr std::string_view kLogTarget = "tilmark_map::map::resolved_terrain::presentation_refresh";

// The radar colours of a cell's damaged art: none, the colours, or the
// registry's error text.
using DamagedRadar = std::variant<std::monostate, RadarColorMetadata, std::string>;

// What the registry computes for one cell's tile.
struct TilePresentation {
  DamagedRadar damaged_radar;
  std::int32_t render_offset_x = 0;
  std::int32_t render_offset_y = 0;
  RadarColorMetadata radar;
  bool has_damaged_data = false;
  std::uint8_t variant = 0;
  friend bool operator==(const TilePresentation&, const TilePresentation&) = default;
};

// A registered tile's files as the tactical draw reads them.
struct TileTemplate {
  std::size_t file_count = 0;  // the pristine file and its variant files
  // The cells of the first file; empty when that file is unusable.
  std::vector<tile_metadata::TileMetadata> first_file_cells;
};

// The resident tile registry of a match, read only. Tile numbers are those
// of the theater's flat tile list; an error is the registry's own text.
class PresentationCatalog {
 public:
  virtual ~PresentationCatalog() = default;
  // The number of registered tiles.
  virtual std::size_t tile_count() const = 0;
  // The presentation with the variant chosen for the cell at (x, y),
  // filling the variant table through the selector on first use.
  virtual util::Result<TilePresentation> presentation(
      std::uint16_t tile, std::uint8_t sub_tile, std::uint8_t draw_sub_tile, std::uint16_t x, std::uint16_t y,
      bool fallback, tile_variant_selector::TileVariantSelectionContext& selector) const = 0;
  virtual util::Result<TilePresentation> presentation_for_variant(std::uint16_t tile, std::uint8_t sub_tile,
                                                                  std::uint8_t draw_sub_tile, bool fallback,
                                                                  std::uint8_t variant) const = 0;
  // A saved variant the tile's files can draw: itself, or 0 past its files.
  virtual std::uint8_t saved_variant(std::uint16_t tile, std::uint8_t variant) const = 0;
  // Null for a tile the registry holds no files of.
  virtual const TileTemplate* presentation_template(std::uint16_t tile) const = 0;
  // The template width and height in cells of the tile's first file; the
  // error in its debug form.
  virtual util::Result<std::pair<std::uint8_t, std::uint8_t>> first_file_dimensions(std::uint16_t tile) const = 0;
  // By tile.
  virtual std::span<const tile_metadata::TilePermissions> permissions() const = 0;
  virtual std::span<const std::string> registered_names() const = 0;
  // The variant table the registry selects from.
  virtual const tile_variant_selector::TileVariantSelector& selector() const = 0;
};

// The cell's presentation fields and its entries of both radar lists from
// the registry: its own tile when usable, else the clear tile drawn
// untiled. Without a selection context the cell's saved variant is drawn.
// An error (CellIndexOutOfRange or BridgeCatalog) changes nothing.
std::expected<void, recalc::LoadCellRecalcError> refresh_cell_presentation(
    ResolvedTerrainGrid& grid, const PresentationCatalog& catalog, std::size_t cell,
    tile_variant_selector::TileVariantSelectionContext* selector);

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
// without one): variant 0 for a single file, the pavement for damaged art,
// else the variant table's choice, or the cell's variant while the table
// is still empty.
std::optional<std::uint8_t> tactical_draw_variant(const ResolvedTerrainGrid& grid, const PresentationCatalog* catalog,
                                                  std::uint16_t x, std::uint16_t y);

// A cell showing its damaged variant answers with its damaged radar entry
// when it has one; otherwise the cell's own colours and validity.
std::optional<tile_metadata::RadarColorMetadata> current_tile_radar_metadata(const ResolvedTerrainGrid& grid,
                                                                             std::uint16_t x, std::uint16_t y);

// False outside the grid, for an unallocated cell and past the list.
bool radar_color_valid(const ResolvedTerrainGrid& grid, std::uint16_t x, std::uint16_t y);

// The tile's template width and height in cells.
util::Result<std::pair<std::uint8_t, std::uint8_t>> current_tile_dimensions(const PresentationCatalog* catalog,
                                                                            std::int64_t tile);
// The tile's accepts-smudge permission; true for a negative tile or one past
// the permissions.
util::Result<bool> tile_allows_morph_placement(const PresentationCatalog* catalog, std::int32_t tile);
// The position of the first registered name equal ignoring ASCII case.
util::Result<std::optional<std::uint16_t>> resolve_registered_tile_name(const PresentationCatalog* catalog,
                                                                        std::string_view name);
// True for a negative tile, without permissions and beyond them.
bool tile_allows_burrowing(const ResolvedTerrainGrid& grid, std::int32_t tile);

}  // namespace map::resolved_terrain::presentation_refresh
