/*
 * Works out what a terrain cell shows and keeps the answer in the grid. The refresh is the one
 * writer: it picks a tile, asks the catalog for that tile's radar colours, offsets and variant,
 * then stores them in the cell and in two side lists of the grid. The other functions read what
 * was stored, or put a question about a tile to the catalog or to the grid's own permissions.
 * Refresh and readers share the rule that an unusable tile is replaced by the grid's clear tile,
 * and filled_clear carries that decision from the refresh to later reads.
 */
#include "map/resolved_terrain/presentation_refresh.h"

#include "map/resolved_terrain/pavement.h"
#include "util/ascii.h"
#include "util/log.h"

namespace map::resolved_terrain::presentation_refresh {

namespace {

// The recalculation stores this index for a cell whose tile or sub-tile cannot be used, so it is
// refused even when the registry has more than 65535 tiles.
constexpr std::int32_t kNoTile = 0xFFFF;

struct ChosenTile {
  std::uint16_t tile = 0;
  std::uint8_t sub_tile = 0;
  bool untiled = false;
};

// The cell's own tile when the registry holds it, else the clear tile.
ChosenTile choose_tile(const ResolvedTerrainGrid& grid, const ResolvedTerrainCell& cell, std::size_t tile_count) {
  const std::int32_t t = cell.final_tile_index;
  if (t >= 0 && t != kNoTile && static_cast<std::size_t>(t) < tile_count) {
    return {static_cast<std::uint16_t>(t), cell.final_sub_tile, false};
  }
  return {grid.clear_tile_id, 0, true};
}

}  // namespace

std::expected<void, recalc::LoadCellRecalcError> refresh_cell_presentation(
    ResolvedTerrainGrid& grid, const PresentationCatalog& catalog, std::size_t i,
    tile_variant_selector::TileVariantSelectionContext* selector) {
  const ResolvedTerrainCell* current = grid.cells.get(i);
  if (current == nullptr) return std::unexpected(recalc::LoadCellRecalcError::cell_index_out_of_range(i));
  // Both sub-tiles go to the catalog: the cell's own, and the one to draw, which becomes 0 when
  // the clear tile stands in. For example, tile 900 with sub-tile 3 in a registry of 800 tiles
  // passes 3 and 0.
  const ChosenTile chosen = choose_tile(grid, *current, catalog.tile_count());
  auto presentation = selector != nullptr ? catalog.presentation(chosen.tile, current->final_sub_tile, chosen.sub_tile,
                                                                 current->rx, current->ry, chosen.untiled, *selector)
                                          : catalog.presentation_for_variant(
                                                chosen.tile, current->final_sub_tile, chosen.sub_tile, chosen.untiled,
                                                catalog.saved_variant(chosen.tile, current->variant));
  if (!presentation)
    return std::unexpected(recalc::LoadCellRecalcError::bridge_catalog(presentation.error().message()));

  // Both error returns lie above this point, so a failed refresh leaves the cell and both lists as
  // they were.
  ResolvedTerrainCell& cell = *grid.cells.get_mut(i);
  cell.radar_left = presentation->radar.left;
  cell.radar_right = presentation->radar.right;
  cell.render_offset_x = presentation->render_offset_x;
  cell.render_offset_y = presentation->render_offset_y;
  cell.has_damaged_data = presentation->has_damaged_data;
  cell.variant = presentation->variant;
  cell.filled_clear = chosen.untiled;

  const std::size_t count = grid.cells.len();
  std::vector<bool>& valid = grid.radar_color_valid.write();
  // The list only grows here; cells added to it count as having no valid colours until their own
  // refresh.
  if (valid.size() < count) valid.resize(count, false);
  valid[i] = presentation->radar.valid;
  // The list keeps colours only: an error entry is kept as none.
  auto& damaged = grid.damaged_radar_metadata.write();
  if (damaged.size() < count) damaged.resize(count);
  const auto* colours = std::get_if<RadarColorMetadata>(&presentation->damaged_radar);
  damaged[i] = colours != nullptr ? std::optional<RadarColorMetadata>(*colours) : std::nullopt;
  return {};
}

std::pair<std::uint16_t, std::uint8_t> presentation_tile(const ResolvedTerrainGrid& grid,
                                                         const ResolvedTerrainCell& cell) {
  const std::int32_t tile = cell.final_tile_index;
  // When the registry length is not known the upper bound goes unchecked, and a tile from 0 to
  // 65534 is taken as it is unless the cell was marked filled-clear.
  const bool unusable = tile < 0 || tile == 0xFFFF ||
                        (grid.tile_registry_len && static_cast<std::size_t>(tile) >= *grid.tile_registry_len);
  if (cell.filled_clear || unusable) return {grid.clear_tile_id, 0};
  return {static_cast<std::uint16_t>(tile), cell.final_sub_tile};
}

std::optional<std::uint8_t> tactical_draw_variant(const ResolvedTerrainGrid& grid, const PresentationCatalog* catalog,
                                                  std::uint16_t x, std::uint16_t y) {
  const ResolvedTerrainCell* cell = grid.cell(x, y);
  if (cell == nullptr) return std::nullopt;
  if (!grid.tile_registry_len) {
    if (!cell->has_damaged_data) return cell->variant;
    return (cell->bridge_facts.raw_flags & kShowsDamagedFlag) != 0 ? 1 : 0;
  }
  if (catalog == nullptr) return std::nullopt;
  const ChosenTile chosen = choose_tile(grid, *cell, catalog->tile_count());
  const TileTemplate* entry = catalog->presentation_template(chosen.tile);
  // The count must fit the eight-bit argument of the selector below, and an empty cell list would
  // make the remainder below divide by zero.
  if (entry == nullptr || entry->file_count == 0 || entry->first_file_cells.empty() || entry->file_count > 255) {
    return std::nullopt;
  }
  if (entry->file_count == 1) return 0;
  const auto& cells = entry->first_file_cells;
  // A sub-tile past the template wraps round: sub-tile 5 with 4 cells reads entry 1.
  const tile_metadata::TileMetadata& m = cells[cell->final_sub_tile % cells.size()];
  // A clear tile standing in for another is left out here, so it goes on to the variant table even
  // when its metadata has damaged data.
  if (!chosen.untiled && m.has_damaged_data) return pavement::pavement_damaged_at(grid, x, y) ? 1 : 0;
  const auto variant = catalog->selector().select_initialized_variant(
      static_cast<std::int16_t>(cell->rx), static_cast<std::int16_t>(cell->ry), cell->final_sub_tile,
      static_cast<std::int32_t>(m.template_width_cells), static_cast<std::int32_t>(m.template_height_cells),
      static_cast<std::uint8_t>(entry->file_count));
  if (variant) return variant;
  util::log::error(kLogTarget, "tactical TMP selector is cold at ({},{}) tile {}; retaining cached variant", x, y,
                   chosen.tile);
  return cell->variant;
}

std::optional<tile_metadata::RadarColorMetadata> current_tile_radar_metadata(const ResolvedTerrainGrid& grid,
                                                                             std::uint16_t x, std::uint16_t y) {
  const auto index = grid.index(x, y);
  if (!index) return std::nullopt;
  const ResolvedTerrainCell& cell = grid.cells[*index];
  const auto& damaged = grid.damaged_radar_metadata.get();
  // The damaged list can be shorter than the grid until a refresh grows it, so the index is tested
  // before the entry is read.
  if ((cell.bridge_facts.raw_flags & kShowsDamagedFlag) != 0 && *index < damaged.size() && damaged[*index]) {
    return damaged[*index];
  }
  return tile_metadata::RadarColorMetadata{cell.radar_left, cell.radar_right, radar_color_valid(grid, x, y)};
}

bool radar_color_valid(const ResolvedTerrainGrid& grid, std::uint16_t x, std::uint16_t y) {
  const auto index = grid.index(x, y);
  const auto& valid = grid.radar_color_valid.get();
  return index && *index < valid.size() && valid[*index];
}

util::Result<std::pair<std::uint8_t, std::uint8_t>> current_tile_dimensions(const PresentationCatalog* catalog,
                                                                            std::int64_t tile) {
  if (catalog == nullptr) return std::unexpected(util::Error("tile dimensions query has no resident registry"));
  // The index is tested at its full 64-bit width before the cast below, since 65536 would
  // otherwise turn into tile 0.
  if (tile < 0 || tile > 0xFFFF) return std::unexpected(util::Error("invalid current tile dimensions index"));
  auto dimensions = catalog->first_file_dimensions(static_cast<std::uint16_t>(tile));
  if (!dimensions) return std::unexpected(std::move(dimensions.error()).context("tile dimensions"));
  return *dimensions;
}

util::Result<bool> tile_allows_morph_placement(const PresentationCatalog* catalog, std::int32_t tile) {
  if (catalog == nullptr) return std::unexpected(util::Error("Morphable query has no resident registry"));
  const auto permissions = catalog->permissions();
  // A tile without an entry is answered with true and is not an error; the error is kept for a
  // missing catalog.
  if (tile < 0 || static_cast<std::size_t>(tile) >= permissions.size()) return true;
  return permissions[static_cast<std::size_t>(tile)].accepts_smudge;
}

util::Result<std::optional<std::uint16_t>> resolve_registered_tile_name(const PresentationCatalog* catalog,
                                                                        std::string_view name) {
  if (catalog == nullptr) return std::unexpected(util::Error("tile name query has no resident registry"));
  const auto names = catalog->registered_names();
  // The search stops after position 65535, the last one the returned type can hold. With duplicate
  // names the lowest position wins.
  for (std::size_t i = 0; i < names.size() && i <= 0xFFFF; ++i) {
    if (util::ascii::equals_ignore_case(names[i], name))
      return std::optional<std::uint16_t>(static_cast<std::uint16_t>(i));
  }
  return std::optional<std::uint16_t>{};
}

bool tile_allows_burrowing(const ResolvedTerrainGrid& grid, std::int32_t tile) {
  if (tile < 0 || !grid.tile_burrowing_permissions) return true;
  const std::vector<bool>& permissions = *grid.tile_burrowing_permissions;
  if (static_cast<std::size_t>(tile) >= permissions.size()) return true;
  return permissions[static_cast<std::size_t>(tile)];
}

}  // namespace map::resolved_terrain::presentation_refresh
