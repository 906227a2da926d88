#pragma once

// Small theaters whose tiles are TMP files of a test store, and grids of
// cells showing them, for the tests of the runtime tile stamps.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "assets/tests/tmp_test_writer.h"
#include "map/resolved_terrain/grid.h"
#include "terrain_grid_test_support.h"
#include "theater_test_support.h"

namespace catalog_test {

using map::resolved_terrain::grid::ResolvedTerrainGrid;
using map::resolved_terrain::terrain_cell::ResolvedTerrainCell;
using tmp_test::Cell;

struct TileSetLayout {
  std::uint16_t count = 1;
  bool morphable = false;
  bool allows_tiberium = false;
};

inline std::string file_of(std::int64_t tile) { return fmt::format("t{}.tem", tile); }

// Sets one after another from tile 0; tile t's file is file_of(t).
inline map::theater::TheaterData theater_of(const std::vector<TileSetLayout>& layouts) {
  map::theater::TheaterData theater;
  auto& sets = theater.tilesets;
  std::uint16_t first = 0;
  for (const TileSetLayout& layout : layouts) {
    sets.bounds.push_back({first, layout.count});
    sets.set_names.push_back(fmt::format("Set{}", sets.bounds.size()));
    sets.morphable.push_back(layout.morphable);
    sets.allow_tiberium.push_back(layout.allows_tiberium);
    sets.allow_burrowing.push_back(true);
    for (std::uint16_t k = 0; k < layout.count; ++k) sets.file_names.emplace_back(file_of(first + k));
    first = static_cast<std::uint16_t>(first + layout.count);
  }
  sets.variant_file_names.assign(sets.file_names.size(), {});
  sets.picture_names.assign(sets.file_names.size(), std::nullopt);
  sets.tile_anims.assign(sets.file_names.size(), std::nullopt);
  return theater;
}

class TileCatalogTest : public theater_test::TheaterStoreTest {
 protected:
  // Tile t as a w x h template of the given cells (none: an empty slot).
  void tile(std::int64_t t, std::uint32_t w, std::uint32_t h, const std::vector<std::optional<Cell>>& cells) {
    store_test::write_file(root_ / file_of(t), tmp_test::write_tmp(w, h, 8, 4, cells));
  }
  // A w x h template whose cells are all `cell`.
  void full_tile(std::int64_t t, std::uint32_t w, std::uint32_t h, const Cell& cell) {
    tile(t, w, h, std::vector<std::optional<Cell>>(std::size_t{w} * h, cell));
  }
};

// A grid whose cells all show `tile` at `level`.
inline ResolvedTerrainGrid uniform_grid(std::uint16_t width, std::uint16_t height, std::int32_t tile,
                                        std::uint8_t level) {
  ResolvedTerrainGrid grid = terrain_test::row_major_grid(width, height);
  for (std::size_t i = 0; i < grid.cells.len(); ++i) {
    ResolvedTerrainCell& cell = grid.cells.at_mut(i);
    cell.final_tile_index = tile;
    cell.level = level;
    cell.bridge_deck_level = level;
  }
  grid.radar_color_valid = util::synced::Synced<std::vector<bool>>(std::vector<bool>(grid.cells.len(), false));
  grid.damaged_radar_metadata =
      util::synced::Synced<std::vector<std::optional<map::tile_metadata::RadarColorMetadata>>>(
          std::vector<std::optional<map::tile_metadata::RadarColorMetadata>>(grid.cells.len()));
  return grid;
}

inline ResolvedTerrainCell& at(ResolvedTerrainGrid& grid, std::uint16_t x, std::uint16_t y) {
  return grid.cells.at_mut(std::size_t{y} * grid.width + x);
}

}  // namespace catalog_test
