#pragma once

// Destroyable cliffs: the catalog of the theater's two "DestroyableCliffs"
// tiles and the four "SlopeSetPieces" tiles that replace them, the grid
// queries that recognise such a cliff, and the collapse that rewrites a
// cliff's cells into a slope and reports what changed. Also the two routines
// every runtime tile stamp uses: the stamped identity and the tile-dependent
// attributes re-derived from a prototype.
//
// The collapse only fills its lists; the world spreads their effects
// (targeting, debris, lighting, dynamic-cell records, zones).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "map/lat.h"
#include "map/resolved_terrain/terrain_cell.h"
#include "map/theater.h"
#include "map/tile_metadata.h"
#include "rules/terrain_rules.h"

namespace assets::asset_manager {
class AssetStore;
}

namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}

namespace map::resolved_terrain::cliffs {

using CellXY = std::pair<std::uint16_t, std::uint16_t>;
using grid::ResolvedTerrainGrid;
using terrain_cell::ResolvedTerrainCell;

// One sub-tile of a tile, ready to be stamped into a cell.
struct DynamicTilePrototype {
  tile_metadata::TileMetadata metadata;
  bool accepts_smudge = false;   // the owning set's "Morphable"
  bool allows_tiberium = false;  // the owning set's "AllowTiberium"
  friend bool operator==(const DynamicTilePrototype&, const DynamicTilePrototype&) = default;
};

// One whole tile: an entry per TMP cell slot in file order (row * width +
// column), none for an empty slot.
struct SparseTileTemplate {
  std::uint16_t tile_id = 0;
  std::uint8_t width = 0;
  std::uint8_t height = 0;
  std::vector<std::optional<DynamicTilePrototype>> entries;
  friend bool operator==(const SparseTileTemplate&, const SparseTileTemplate&) = default;
};

struct DestroyableCliffCatalog {
  std::uint16_t destroyable_start = 0;
  std::array<SparseTileTemplate, 2> old;
  std::array<SparseTileTemplate, 4> replacements;
  lat::LatConfig lat_config;
  lat::SlopeFixupConfig slope_config;
  friend bool operator==(const DestroyableCliffCatalog&, const DestroyableCliffCatalog&) = default;
};

// One cliff tile placed on the map; `entries` borrows the catalog's.
struct DestroyableCliffTile {
  std::span<const std::optional<DynamicTilePrototype>> entries;
  std::uint16_t origin_x = 0;  // the map cell of slot 0
  std::uint16_t origin_y = 0;
  std::uint8_t width = 0;
  std::uint8_t height = 0;

  bool has_image(std::uint32_t column, std::uint32_t row) const;
};

struct DestroyableCliffMutation {
  // Every in-playfield cell under a present old entry, template order.
  std::vector<CellXY> cleared_cells;
  // The 15 debris cells, rows outer.
  std::vector<CellXY> animation_cells;
  // The stamped cells, then those the fix-ups rewrote.
  std::vector<CellXY> touched_cells;
  // The stamped cells, then the cleared cells turned to cliff-back rock.
  std::vector<CellXY> changed_cells;
  friend bool operator==(const DestroyableCliffMutation&, const DestroyableCliffMutation&) = default;
};

// The world's overlay grid: empties the cell's overlay record; nothing for a
// cell outside it.
class OverlayGridHost {
 public:
  virtual ~OverlayGridHost() = default;
  virtual void clear_overlay(std::uint16_t x, std::uint16_t y) = 0;
};

// The world's smudge grid: empties the cell's smudge slot when occupied.
class SmudgeGridHost {
 public:
  virtual ~SmudgeGridHost() = default;
  virtual void clear_cell_slot(std::uint16_t x, std::uint16_t y) = 0;
};

// What a collapse may change besides the grid; each part may be absent.
struct CollapseInputs {
  // With it the cleared cells behind a cliff are reclassified as rock.
  std::optional<rules::terrain_rules::LandTypeSemantics> cliff_back_rock;
  OverlayGridHost* overlays = nullptr;
  SmudgeGridHost* smudges = nullptr;
};

// The prototype of (tile, sub-tile): the tile must be in the theater's list
// with a file name and its TMP file must hold the sub-tile; the flags come
// from the first set (16-bit ranges) containing the tile.
std::optional<DynamicTilePrototype> load_dynamic_tile_prototype(const theater::TheaterData& theater,
                                                                const assets::asset_manager::AssetStore& store,
                                                                const rules::terrain_rules::TerrainRules* rules,
                                                                std::int64_t tile, std::uint8_t sub_tile);

// The whole tile: none for a tile without a file name, a missing or
// unreadable file, or a template over 255 cells a side. Slots from 256 on
// are absent.
std::optional<SparseTileTemplate> load_sparse_tile_template(const theater::TheaterData& theater,
                                                            const assets::asset_manager::AssetStore& store,
                                                            const rules::terrain_rules::TerrainRules* rules,
                                                            std::int64_t tile);

// None without theater or store, without either set, or when any of the six
// templates cannot be built.
std::optional<DestroyableCliffCatalog> build_destroyable_cliff_catalog(const theater::TheaterData* theater,
                                                                       const assets::asset_manager::AssetStore* store,
                                                                       const rules::terrain_rules::TerrainRules* rules);

// Tile, sub-tile, slope, a cleared wood-bridge repair mark and no overlay
// blocking or zone.
void stamp_dynamic_tile_identity(ResolvedTerrainCell& cell, std::uint16_t tile, std::uint8_t sub_tile,
                                 const DynamicTilePrototype& prototype);
// The tile-dependent attributes from the prototype, the zone without its
// overlay branch, and the bridge fields cleared.
void recalc_dynamic_tile_attributes(ResolvedTerrainCell& cell, const DynamicTilePrototype& prototype);

// The cell's radar colours valid again and its damaged entry back to the
// cell's own colours, each list taking a new change mark.
void reset_radar_entries(ResolvedTerrainGrid& grid, std::size_t index);

bool is_destroyable_cliff(const ResolvedTerrainGrid& grid, std::uint16_t x, std::uint16_t y);
std::optional<DestroyableCliffTile> destroyable_cliff_tile(const ResolvedTerrainGrid& grid, std::uint16_t x,
                                                           std::uint16_t y);
// A map cell's level; elsewhere the dummy's after (x, y) is stamped into it.
std::int8_t collapse_animation_level(const ResolvedTerrainGrid& grid, std::int16_t x, std::int16_t y);

// None without a catalog, without a cell at (x, y), or when it shows no
// destroyable cliff tile.
std::optional<DestroyableCliffMutation> collapse_destroyable_cliff_terrain(ResolvedTerrainGrid& grid, std::uint16_t x,
                                                                           std::uint16_t y,
                                                                           const CollapseInputs& inputs);

}  // namespace map::resolved_terrain::cliffs
