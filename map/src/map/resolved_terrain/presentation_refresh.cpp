#include "map/resolved_terrain/presentation_refresh.h"

namespace map::resolved_terrain::presentation_refresh {

std::pair<std::uint16_t, std::uint8_t> presentation_tile(const ResolvedTerrainGrid& grid,
                                                         const ResolvedTerrainCell& cell) {
  const std::int32_t tile = cell.final_tile_index;
  const bool unusable = tile < 0 || tile == 0xFFFF ||
                        (grid.tile_registry_len && static_cast<std::size_t>(tile) >= *grid.tile_registry_len);
  if (cell.filled_clear || unusable) return {grid.clear_tile_id, 0};
  return {static_cast<std::uint16_t>(tile), cell.final_sub_tile};
}

std::optional<std::uint8_t> tactical_draw_variant(const ResolvedTerrainGrid& grid, std::uint16_t x, std::uint16_t y) {
  const ResolvedTerrainCell* cell = grid.cell(x, y);
  if (cell == nullptr) return std::nullopt;
  // The catalog that answers with a registry is not held by the grid.
  if (grid.tile_registry_len) return std::nullopt;
  if (!cell->has_damaged_data) return cell->variant;
  return (cell->bridge_facts.raw_flags & kShowsDamagedFlag) != 0 ? 1 : 0;
}

std::optional<tile_metadata::RadarColorMetadata> current_tile_radar_metadata(const ResolvedTerrainGrid& grid,
                                                                             std::uint16_t x, std::uint16_t y) {
  const auto index = grid.index(x, y);
  if (!index) return std::nullopt;
  const ResolvedTerrainCell& cell = grid.cells[*index];
  const auto& damaged = grid.damaged_radar_metadata.get();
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

util::Result<std::pair<std::uint8_t, std::uint8_t>> current_tile_dimensions(const ResolvedTerrainGrid&, std::int64_t) {
  return std::unexpected(util::Error("tile dimensions query has no resident registry"));
}

util::Result<bool> tile_allows_morph_placement(const ResolvedTerrainGrid&, std::int32_t) {
  return std::unexpected(util::Error("Morphable query has no resident registry"));
}

util::Result<std::optional<std::uint16_t>> resolve_registered_tile_name(const ResolvedTerrainGrid&, std::string_view) {
  return std::unexpected(util::Error("tile name query has no resident registry"));
}

bool tile_allows_burrowing(const ResolvedTerrainGrid& grid, std::int32_t tile) {
  if (tile < 0 || !grid.tile_burrowing_permissions) return true;
  const std::vector<bool>& permissions = *grid.tile_burrowing_permissions;
  if (static_cast<std::size_t>(tile) >= permissions.size()) return true;
  return permissions[static_cast<std::size_t>(tile)];
}

}  // namespace map::resolved_terrain::presentation_refresh
