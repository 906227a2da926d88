#pragma once

// The resident tile data of a match's grid: what a cell recalculation or a
// presentation refresh can need from the theater once the theater is gone
// (the tile metadata of every TMP file of each tile, the tile sets'
// permissions, the terrain rules, the LAT and slope configuration and a few
// first tiles), and the runtime entry points that use it when a bridge is
// destroyed, damaged or repaired.
//
// A tile that cannot be made resident is kept with its error, reported only
// when a recalculation or a presentation needs that tile. The catalog is
// immutable once built and shared by the grids that hold it; the one
// interior change is the variant table, filled once on first use.

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "map/lat.h"
#include "map/playfield.h"
#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/presentation_refresh.h"
#include "map/resolved_terrain/recalc.h"
#include "map/theater.h"
#include "map/tile_metadata.h"
#include "map/tile_variant_selector.h"
#include "rules/overlay_types.h"
#include "rules/terrain_rules.h"
#include "util/lookup_hasher.h"

namespace assets::asset_manager {
class AssetStore;
}

namespace map::resolved_terrain::recalc_catalog {

using grid::ResolvedTerrainGrid;
using recalc::LoadCellRecalcError;
using recalc::LoadCellRecalcOutcome;
using rules::overlay_types::OverlayTypeRegistry;
using terrain_cell::ResolvedTerrainCell;
using tile_metadata::RadarColorMetadata;
using tile_metadata::TileMetadata;

inline constexpr std::string_view kLogTarget = "tilmark_map::map::resolved_terrain::recalc_catalog";

// The resident data of one TMP file.
struct ResidentBridgeTmp {
  // One per sub-tile index below min(tile count, 256).
  std::vector<TileMetadata> entries;
  // What a sub-tile at or past the entries reads: the merge for index
  // min(tile count, 255).
  TileMetadata invalid_subtile;
  // The first up to 256 words after the header (the per-tile pointers); 0
  // means no tile data at that index.
  std::vector<std::uint32_t> raw_pointer_words;
};

class BridgeRecalcCatalogError {
 public:
  enum class Kind : std::uint8_t { Uncached, Unavailable, Unsupported, InvalidReplacement };

  static BridgeRecalcCatalogError uncached(std::int32_t tile) { return {Kind::Uncached, tile, 0, {}}; }
  static BridgeRecalcCatalogError unavailable(std::uint16_t tile, std::string reason) {
    return {Kind::Unavailable, tile, 0, std::move(reason)};
  }
  static BridgeRecalcCatalogError unsupported(std::uint16_t tile, std::string_view effect) {
    return {Kind::Unsupported, tile, 0, std::string(effect)};
  }
  static BridgeRecalcCatalogError invalid_replacement(std::int32_t tile, std::uint8_t sub_tile) {
    return {Kind::InvalidReplacement, tile, sub_tile, {}};
  }

  Kind kind() const { return kind_; }
  std::int32_t tile() const { return tile_; }
  std::uint8_t sub_tile() const { return sub_tile_; }
  // The reason of Unavailable, the effect of Unsupported.
  const std::string& text() const { return text_; }
  std::string message() const;
  // "Unavailable { tile: 7, reason: \"no pristine filename\" }"
  std::string debug() const;
  friend bool operator==(const BridgeRecalcCatalogError&, const BridgeRecalcCatalogError&) = default;

 private:
  BridgeRecalcCatalogError(Kind kind, std::int32_t tile, std::uint8_t sub_tile, std::string text)
      : kind_(kind), tile_(tile), sub_tile_(sub_tile), text_(std::move(text)) {}
  Kind kind_;
  std::int32_t tile_;
  std::uint8_t sub_tile_;
  std::string text_;
};

template <class T>
using CatalogResult = std::expected<T, BridgeRecalcCatalogError>;
using ResidentTmpResult = CatalogResult<std::shared_ptr<const ResidentBridgeTmp>>;

// The effects a head may not carry.
inline constexpr std::string_view kShadowEffect = "declared shadow policy";
inline constexpr std::string_view kAnimationEffect = "terrain animation attachment";
inline constexpr std::string_view kTubeEffect = "Tube land";
inline constexpr std::string_view kRadarPointerEffect =
    "non-null or unavailable radar pointer beyond the selected TMP entry table";

// What a cell shows for one variant of its tile.
struct BridgePresentation {
  // The damaged variant's radar colours: none unless the tile has a damaged
  // file and the cell's entry has damaged data.
  std::optional<CatalogResult<RadarColorMetadata>> damaged_radar;
  std::int32_t render_offset_x = 0;
  std::int32_t render_offset_y = 0;
  RadarColorMetadata radar;
  bool has_damaged_data = false;
  std::uint8_t variant = 0;
  friend bool operator==(const BridgePresentation&, const BridgePresentation&) = default;
};

// Where a selection gets the random variant table the first time one needs
// it. The catalog asks at most once per catalog (the table never changes
// once filled) and then tells the host that this call filled it.
class VariantTableHost {
 public:
  virtual ~VariantTableHost() = default;
  // The match's table: the one drawn at map load from the world's generator.
  virtual tile_variant_selector::VariantTable variant_table() = 0;
  // The call in progress filled the catalog's table.
  virtual void filled_variant_table() = 0;
};

// Reads one TMP file of `tile` into its resident form; the metadata of each
// entry is seeded with the tile's tile set.
CatalogResult<ResidentBridgeTmp> read_resident_tmp(const assets::asset_manager::AssetStore& store,
                                                   const rules::terrain_rules::TerrainRules& rules, std::uint16_t tile,
                                                   std::string_view file_name,
                                                   std::optional<std::uint16_t> tileset_index);

class BridgeRecalcCatalog {
 public:
  // Reads the tiles of `tiles` in order (tiles past 65535, past the registry
  // or already read are skipped) with every variant file of each, and the
  // per-tile tables of every registered tile. LAT on gives the LAT and slope
  // configurations from the theater's ground tiles.
  static std::shared_ptr<const BridgeRecalcCatalog> for_tiles(const theater::TheaterData& theater,
                                                              const assets::asset_manager::AssetStore& store,
                                                              const rules::terrain_rules::TerrainRules& rules,
                                                              bool lat_on, std::uint8_t cliff_back_mode,
                                                              std::span<const std::uint32_t> tiles);

  BridgeRecalcCatalog(const BridgeRecalcCatalog&) = delete;
  BridgeRecalcCatalog& operator=(const BridgeRecalcCatalog&) = delete;

  // The number of registered tiles.
  std::size_t tile_count() const { return registered_names_.size(); }
  // Null for a tile that is negative, 65535 or past the registry; Uncached
  // for a tile never read; the head's error; else the entry of the sub-tile
  // (the invalid-sub-tile entry past the entries).
  CatalogResult<const TileMetadata*> metadata(std::int32_t tile, std::uint8_t sub_tile) const;
  // File `variant` of the tile (0 the pristine file).
  ResidentTmpResult file(std::uint16_t tile, std::uint8_t variant) const;
  // The number of files read for the tile; none for a tile never read.
  std::optional<std::size_t> file_count(std::uint16_t tile) const;
  // The variant as a saved cell names it, 0 when the tile has fewer files
  // (logged once per process).
  std::uint8_t saved_variant(std::uint16_t tile, std::uint8_t variant) const;
  // The variant a loaded cell shows: its own tile when that is a registered
  // tile, else the fallback tile, for which the selection always runs.
  CatalogResult<std::uint8_t> select_loaded_variant(const ResolvedTerrainCell& cell, std::uint16_t fallback_tile,
                                                    VariantTableHost& host) const;
  // The presentation of sub-tile `sub_tile` drawn with `draw_sub_tile`, its
  // variant chosen for the cell at (x, y) (selected when falling back, or
  // for a tile with variants whose entry has no damaged data; else 0).
  CatalogResult<BridgePresentation> presentation(std::uint16_t tile, std::uint8_t sub_tile, std::uint8_t draw_sub_tile,
                                                 std::uint16_t x, std::uint16_t y, bool fallback,
                                                 VariantTableHost& host) const;
  CatalogResult<BridgePresentation> presentation_for_variant(std::uint16_t tile, std::uint8_t sub_tile,
                                                             std::uint8_t draw_sub_tile, bool fallback,
                                                             std::uint8_t variant) const;

  const recalc::ResidentRecalcInputs& recalc_inputs() const { return inputs_; }
  // (accepts smudge, allows tiberium) per registered tile.
  const std::vector<tile_metadata::TilePermissions>& permissions() const { return inputs_.permissions; }
  // Per registered tile: its file name up to its last ".", at most 24 bytes.
  const std::vector<std::string>& registered_names() const { return registered_names_; }
  const rules::terrain_rules::TerrainRules& terrain_rules() const { return terrain_rules_; }
  const std::optional<lat::LatConfig>& lat_config() const { return lat_config_; }
  const std::optional<lat::SlopeFixupConfig>& slope_config() const { return slope_config_; }
  std::uint8_t cliff_back_impassability() const { return cliff_back_impassability_; }
  const std::array<std::int32_t, 4>& automatic_tube_bases() const { return inputs_.tube_starts; }
  std::optional<std::uint16_t> wood_bridge_start() const { return wood_bridge_start_; }
  bool variant_table_filled() const { return selector_->table().has_value(); }
  // A read-only handle on the catalog's variant table.
  tile_variant_selector::TileVariantSelector variant_selector() const {
    return tile_variant_selector::TileVariantSelector(selector_);
  }

 private:
  BridgeRecalcCatalog() = default;
  // The cell's variant by the table (filled through the host when empty) or
  // the fixed table; `head` is the tile's first file.
  std::uint8_t select(const ResidentBridgeTmp& head, std::size_t files, std::uint8_t sub_tile, std::uint16_t x,
                      std::uint16_t y, VariantTableHost& host) const;

  util::lookup_hasher::LookupMap<std::uint16_t, ResidentTmpResult> heads_;
  util::lookup_hasher::LookupMap<std::uint16_t, std::vector<ResidentTmpResult>> files_;
  std::shared_ptr<tile_variant_selector::TableSlot> selector_;
  std::vector<std::string> registered_names_;
  rules::terrain_rules::TerrainRules terrain_rules_;
  std::optional<lat::LatConfig> lat_config_;
  std::optional<lat::SlopeFixupConfig> slope_config_;
  std::uint8_t cliff_back_impassability_ = 0;
  std::optional<std::uint16_t> wood_bridge_start_;
  // What the recalculation reads: the metadata lookup (bound to this
  // catalog, which therefore never moves), the permissions, the tube bases
  // and the wood bridge start.
  recalc::ResidentRecalcInputs inputs_;
};

// The variant table of a map load's selection context: the context's table,
// drawn from the world's generator when the context has none yet (the
// context counts those draws itself).
class SelectionContextHost final : public VariantTableHost {
 public:
  explicit SelectionContextHost(tile_variant_selector::TileVariantSelectionContext& context) : context_(context) {}
  tile_variant_selector::VariantTable variant_table() override;
  void filled_variant_table() override {}

 private:
  tile_variant_selector::TileVariantSelectionContext& context_;
};

// The catalog as the presentation refresh and the draw queries read it;
// errors become their display texts. The catalog must outlive it. Not for
// use from several threads at once (tile templates are copied on demand).
class ResidentPresentationCatalog final : public presentation_refresh::PresentationCatalog {
 public:
  explicit ResidentPresentationCatalog(const BridgeRecalcCatalog& catalog)
      : catalog_(catalog), selector_(catalog.variant_selector()) {}

  std::size_t tile_count() const override { return catalog_.tile_count(); }
  util::Result<presentation_refresh::TilePresentation> presentation(
      std::uint16_t tile, std::uint8_t sub_tile, std::uint8_t draw_sub_tile, std::uint16_t x, std::uint16_t y,
      bool fallback, tile_variant_selector::TileVariantSelectionContext& selector) const override;
  util::Result<presentation_refresh::TilePresentation> presentation_for_variant(std::uint16_t tile,
                                                                                std::uint8_t sub_tile,
                                                                                std::uint8_t draw_sub_tile,
                                                                                bool fallback,
                                                                                std::uint8_t variant) const override;
  std::uint8_t saved_variant(std::uint16_t tile, std::uint8_t variant) const override {
    return catalog_.saved_variant(tile, variant);
  }
  const presentation_refresh::TileTemplate* presentation_template(std::uint16_t tile) const override;
  util::Result<std::pair<std::uint8_t, std::uint8_t>> first_file_dimensions(std::uint16_t tile) const override;
  std::span<const tile_metadata::TilePermissions> permissions() const override { return catalog_.permissions(); }
  std::span<const std::string> registered_names() const override { return catalog_.registered_names(); }
  const tile_variant_selector::TileVariantSelector& selector() const override { return selector_; }

 private:
  const BridgeRecalcCatalog& catalog_;
  tile_variant_selector::TileVariantSelector selector_;
  mutable util::lookup_hasher::LookupMap<std::uint16_t, std::unique_ptr<const presentation_refresh::TileTemplate>>
      templates_;
};

// The tiles of a restored grid's allocated cells in index order, a final
// tile that is negative, 65535 or past the registry counting as the
// theater's clear tile (0 when it has none).
std::vector<std::uint32_t> allocated_cell_tiles(const ResolvedTerrainGrid& grid, const theater::TheaterData& theater);
// Every registered tile, 0 to count - 1.
std::vector<std::uint32_t> registered_tiles(const theater::TheaterData& theater);

// --- Runtime entry points ----------------------------------------------------
//
// Each fails with MissingResidentInputs when the grid holds no catalog.

// Gives cell i the new tile (its sub-tile kept, nothing recalculated) once
// the catalog holds a valid entry of the tile for the cell's sub-tile and
// the overlay identity (-1 for none) names an overlay type.
std::expected<void, LoadCellRecalcError> write_resident_bridge_tile(ResolvedTerrainGrid& grid, std::size_t i,
                                                                    std::int32_t tile, std::int32_t overlay_identity,
                                                                    const OverlayTypeRegistry& overlays);

// The cell recalculation of cell i from the resident data, refusing every
// side effect it would need; a level of -1 keeps the cell's level.
std::expected<LoadCellRecalcOutcome, LoadCellRecalcError> recalc_resident_bridge_cell(
    ResolvedTerrainGrid& grid, std::size_t i, std::int32_t overlay_identity, std::uint8_t overlay_state,
    std::int32_t level, const OverlayTypeRegistry& overlays, const std::optional<playfield::PlayfieldBounds>& bounds);

// The presentation refresh of cell i through the grid's catalog; without a
// selection context the cell's saved variant is drawn.
std::expected<void, LoadCellRecalcError> refresh_resident_bridge_presentation(
    ResolvedTerrainGrid& grid, std::size_t i, tile_variant_selector::TileVariantSelectionContext* selector);

// Would that recalculation change nothing? True without a catalog or for an
// index that is not a cell; false when the cell's tile is refused.
bool recalc_resident_bridge_cell_is_noop(const ResolvedTerrainGrid& grid, std::size_t i, std::int32_t overlay_identity,
                                         std::uint8_t overlay_state, const OverlayTypeRegistry& overlays,
                                         const std::optional<playfield::PlayfieldBounds>& bounds);

}  // namespace map::resolved_terrain::recalc_catalog
