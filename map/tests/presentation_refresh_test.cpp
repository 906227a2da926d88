#include "map/resolved_terrain/presentation_refresh.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "terrain_grid_test_support.h"

namespace {

using namespace map::resolved_terrain::presentation_refresh;
using map::resolved_terrain::terrain_cell::ResolvedTerrainCell;
using map::tile_metadata::RadarColorMetadata;

TEST(PresentationRefresh, PresentationTileFallsBackToTheClearTile) {
  auto grid = terrain_test::row_major_grid(1, 1);
  grid.clear_tile_id = 12;
  struct Case {
    std::int32_t tile;
    bool filled_clear;
    std::optional<std::size_t> registry;
    std::pair<std::uint16_t, std::uint8_t> drawn;
  };
  for (const Case& c :
       {Case{65535, false, std::nullopt, {12, 0}}, Case{-1, false, std::nullopt, {12, 0}}, Case{80, false, 80, {12, 0}},
        Case{79, false, 80, {79, 3}}, Case{500, false, std::nullopt, {500, 3}}, Case{5, true, std::nullopt, {12, 0}}}) {
    ResolvedTerrainCell cell;
    cell.final_tile_index = c.tile;
    cell.final_sub_tile = 3;
    cell.filled_clear = c.filled_clear;
    grid.tile_registry_len = c.registry;
    EXPECT_EQ(presentation_tile(grid, cell), c.drawn) << c.tile;
    EXPECT_EQ(cell.final_tile_index, c.tile);
  }
}

TEST(PresentationRefresh, TacticalDrawVariantWithoutARegistry) {
  auto grid = terrain_test::masked_grid(2, 2, {true, true, true, false});
  grid.cells.at_mut(0).variant = 4;
  grid.cells.at_mut(1).has_damaged_data = true;
  grid.cells.at_mut(2).has_damaged_data = true;
  grid.cells.at_mut(2).bridge_facts.raw_flags = kShowsDamagedFlag;
  EXPECT_EQ(tactical_draw_variant(grid, 0, 0), std::uint8_t{4});
  EXPECT_EQ(tactical_draw_variant(grid, 1, 0), std::uint8_t{0});
  EXPECT_EQ(tactical_draw_variant(grid, 0, 1), std::uint8_t{1});
  EXPECT_EQ(tactical_draw_variant(grid, 1, 1), std::nullopt);  // not allocated
  EXPECT_EQ(tactical_draw_variant(grid, 2, 0), std::nullopt);
  grid.tile_registry_len = 10;
  EXPECT_EQ(tactical_draw_variant(grid, 0, 0), std::nullopt);  // no catalog to ask
}

TEST(PresentationRefresh, RadarColoursPreferTheDamagedEntry) {
  auto grid = terrain_test::row_major_grid(3, 1);
  for (std::size_t i = 0; i < 3; ++i) {
    grid.cells.at_mut(i).radar_left = {1, 2, 3};
    grid.cells.at_mut(i).radar_right = {4, 5, 6};
    grid.cells.at_mut(i).bridge_facts.raw_flags = kShowsDamagedFlag;
  }
  grid.cells.at_mut(2).bridge_facts.raw_flags = 0;
  grid.radar_color_valid.write() = {true, false};
  const RadarColorMetadata damaged{{9, 9, 9}, {8, 8, 8}, true};
  grid.damaged_radar_metadata.write() = {damaged, std::nullopt, damaged};

  EXPECT_EQ(current_tile_radar_metadata(grid, 0, 0), damaged);
  EXPECT_EQ(current_tile_radar_metadata(grid, 1, 0), (RadarColorMetadata{{1, 2, 3}, {4, 5, 6}, false}));
  // Not showing its damaged variant: its own colours; the list is short.
  EXPECT_EQ(current_tile_radar_metadata(grid, 2, 0), (RadarColorMetadata{{1, 2, 3}, {4, 5, 6}, false}));
  EXPECT_EQ(current_tile_radar_metadata(grid, 3, 0), std::nullopt);
  EXPECT_TRUE(radar_color_valid(grid, 0, 0));
  EXPECT_FALSE(radar_color_valid(grid, 1, 0));
  EXPECT_FALSE(radar_color_valid(grid, 2, 0));
  EXPECT_FALSE(radar_color_valid(grid, 0, 1));
}

TEST(PresentationRefresh, TileQueriesWithoutAResidentRegistry) {
  auto grid = terrain_test::row_major_grid(1, 1);
  EXPECT_EQ(current_tile_dimensions(grid, 70000).error().message(), "tile dimensions query has no resident registry");
  EXPECT_EQ(tile_allows_morph_placement(grid, 3).error().message(), "Morphable query has no resident registry");
  EXPECT_EQ(resolve_registered_tile_name(grid, "CLEAR").error().message(), "tile name query has no resident registry");

  EXPECT_TRUE(tile_allows_burrowing(grid, 4));
  grid.tile_burrowing_permissions = std::vector<bool>{true, false};
  struct Case {
    std::int32_t tile;
    bool allowed;
  };
  for (const Case c : {Case{-1, true}, Case{0, true}, Case{1, false}, Case{2, true}}) {
    EXPECT_EQ(tile_allows_burrowing(grid, c.tile), c.allowed) << c.tile;
  }
}

}  // namespace
