/*
 * Checks what a terrain cell shows on screen and on the radar, and how a refresh writes that back
 * into the grid. The first tests work without a tile catalog; the later ones use FakeCatalog,
 * whose answers are derived from the tile number and whose log shows which query was made. A
 * refresh picks the tile to draw, asks the catalog for its presentation and stores the result in
 * the cell and in two versioned radar lists. The remaining queries read the grid or the catalog
 * and return a value, nothing or an error.
 */
#include "map/resolved_terrain/presentation_refresh.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "terrain_grid_test_support.h"
#include "test_support/capture_log.h"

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
  // 65535 and -1 both mean no tile and draw the clear tile, 12, with sub-tile 0. The registry
  // length is an exclusive limit, so with 80 tiles 79 is drawn as it is and 80 is not; without a
  // length 500 passes too. A cell marked filled_clear draws the clear tile even though its tile 5
  // would be valid.
  for (const Case& c :
       {Case{65535, false, std::nullopt, {12, 0}}, Case{-1, false, std::nullopt, {12, 0}}, Case{80, false, 80, {12, 0}},
        Case{79, false, 80, {79, 3}}, Case{500, false, std::nullopt, {500, 3}}, Case{5, true, std::nullopt, {12, 0}}}) {
    ResolvedTerrainCell cell;
    cell.final_tile_index = c.tile;
    cell.final_sub_tile = 3;
    cell.filled_clear = c.filled_clear;
    grid.tile_registry_len = c.registry;
    EXPECT_EQ(presentation_tile(grid, cell), c.drawn) << c.tile;
    // The fallback concerns drawing: the tile stored in the cell must stay.
    EXPECT_EQ(cell.final_tile_index, c.tile);
  }
}

TEST(PresentationRefresh, TacticalDrawVariantWithoutARegistry) {
  // Index 3, the cell at 1,1, is left unallocated.
  auto grid = terrain_test::masked_grid(2, 2, {true, true, true, false});
  grid.cells.at_mut(0).variant = 4;
  grid.cells.at_mut(1).has_damaged_data = true;
  grid.cells.at_mut(2).has_damaged_data = true;
  grid.cells.at_mut(2).bridge_facts.raw_flags = kShowsDamagedFlag;
  // Without damaged art the stored variant is used. With it the answer is 0 or 1, depending on the
  // flag in the next two checks.
  EXPECT_EQ(tactical_draw_variant(grid, nullptr, 0, 0), std::uint8_t{4});
  EXPECT_EQ(tactical_draw_variant(grid, nullptr, 1, 0), std::uint8_t{0});
  EXPECT_EQ(tactical_draw_variant(grid, nullptr, 0, 1), std::uint8_t{1});
  EXPECT_EQ(tactical_draw_variant(grid, nullptr, 1, 1), std::nullopt);  // not allocated
  EXPECT_EQ(tactical_draw_variant(grid, nullptr, 2, 0), std::nullopt);
  grid.tile_registry_len = 10;
  // Once the grid has a registry length the stored values no longer answer, and without a catalog
  // there is no variant.
  EXPECT_EQ(tactical_draw_variant(grid, nullptr, 0, 0), std::nullopt);  // no catalog to ask
}

TEST(PresentationRefresh, RadarColoursPreferTheDamagedEntry) {
  auto grid = terrain_test::row_major_grid(3, 1);
  for (std::size_t i = 0; i < 3; ++i) {
    grid.cells.at_mut(i).radar_left = {1, 2, 3};
    grid.cells.at_mut(i).radar_right = {4, 5, 6};
    grid.cells.at_mut(i).bridge_facts.raw_flags = kShowsDamagedFlag;
  }
  grid.cells.at_mut(2).bridge_facts.raw_flags = 0;
  // Two entries for three cells: the third cell has to read as not valid instead of reading past
  // the end.
  grid.radar_color_valid.write() = {true, false};
  const RadarColorMetadata damaged{{9, 9, 9}, {8, 8, 8}, true};
  grid.damaged_radar_metadata.write() = {damaged, std::nullopt, damaged};

  EXPECT_EQ(current_tile_radar_metadata(grid, 0, 0), damaged);
  // Cell 1 shows damage but has no damaged entry, so its own colours are used, and the third value
  // comes from the validity list.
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
  // 70000 is no usable tile number either, but the missing registry is reported first.
  EXPECT_EQ(current_tile_dimensions(nullptr, 70000).error().message(),
            "tile dimensions query has no resident registry");
  EXPECT_EQ(tile_allows_morph_placement(nullptr, 3).error().message(), "Morphable query has no resident registry");
  EXPECT_EQ(resolve_registered_tile_name(nullptr, "CLEAR").error().message(),
            "tile name query has no resident registry");

  // Until the permission list is there, burrowing is allowed.
  EXPECT_TRUE(tile_allows_burrowing(grid, 4));
  grid.tile_burrowing_permissions = std::vector<bool>{true, false};
  struct Case {
    std::int32_t tile;
    bool allowed;
  };
  // A negative tile and one past the end of the list are allowed as well; just an entry of false
  // forbids it.
  for (const Case c : {Case{-1, true}, Case{0, true}, Case{1, false}, Case{2, true}}) {
    EXPECT_EQ(tile_allows_burrowing(grid, c.tile), c.allowed) << c.tile;
  }
}

// A registry of 10 tiles; tile 3 has two files, tile 4 three, tile 5 one
// with damaged art, tile 6 none. Calls are logged.
struct FakeCatalog final : PresentationCatalog {
  // Mutable because the catalog's queries are const and still have to record themselves.
  mutable std::vector<std::string> log;
  // Shorter than the ten tiles, so that tile 3 can test a tile without permissions.
  std::vector<map::tile_metadata::TilePermissions> table{{true, true}, {false, true}, {true, false}};
  std::vector<std::string> names{"clear01", "Pave01", ""};
  map::tile_variant_selector::TileVariantSelectorCache cache;
  // The selector reads the table held by `cache`, so `cache` has to be declared, and thus built,
  // before it.
  map::tile_variant_selector::TileVariantSelector table_selector = cache.selector();
  std::map<std::uint16_t, TileTemplate> templates;

  FakeCatalog() {
    map::tile_metadata::TileMetadata plain;
    plain.template_width_cells = 2;
    plain.template_height_cells = 1;
    auto damaged = plain;
    damaged.has_damaged_data = true;
    // A tile left out here, such as 6, gets a null template.
    templates[3] = {2, {plain, plain}};
    templates[4] = {3, {plain, plain}};
    templates[5] = {2, {damaged}};
    templates[7] = {1, {plain}};
  }
  std::size_t tile_count() const override { return 10; }
  TilePresentation answer(std::uint16_t tile, std::uint8_t variant) const {
    if (tile == 6) return {};
    TilePresentation p;
    // The offsets and the first radar byte carry the tile number, so a test can tell which tile
    // was asked for.
    p.render_offset_x = tile;
    p.render_offset_y = -tile;
    p.radar = {{static_cast<std::uint8_t>(tile), 1, 2}, {3, 4, 5}, tile != 2};
    p.has_damaged_data = tile == 5;
    p.variant = variant;
    if (tile == 5) p.damaged_radar = RadarColorMetadata{{7, 7, 7}, {8, 8, 8}, true};
    // The damaged radar answer has three forms: colours for tile 5, an error text for tile 4, and
    // nothing for the others.
    if (tile == 4) p.damaged_radar = std::string("no damaged file");
    return p;
  }
  util::Result<TilePresentation> presentation(std::uint16_t tile, std::uint8_t sub_tile, std::uint8_t draw_sub_tile,
                                              std::uint16_t x, std::uint16_t y, bool fallback,
                                              map::tile_variant_selector::TileVariantSelectionContext&) const override {
    log.push_back(fmt::format("select {} {} {} at {},{} {}", tile, sub_tile, draw_sub_tile, x, y, fallback));
    if (tile == 6) return util::fail("bridge Recalc tile 6 is unavailable: missing");
    // The choice is fixed at 2, whatever the selection context holds.
    return answer(tile, 2);
  }
  util::Result<TilePresentation> presentation_for_variant(std::uint16_t tile, std::uint8_t sub_tile,
                                                          std::uint8_t draw_sub_tile, bool fallback,
                                                          std::uint8_t variant) const override {
    log.push_back(fmt::format("variant {} {} {} {} v{}", tile, sub_tile, draw_sub_tile, fallback, variant));
    if (tile == 6) return util::fail("bridge Recalc tile 6 is unavailable: missing");
    return answer(tile, variant);
  }
  // Variants 0 to 3 are kept and higher ones become 0, which is how the stored 9 in the refresh
  // test turns into v0.
  std::uint8_t saved_variant(std::uint16_t, std::uint8_t variant) const override { return variant > 3 ? 0 : variant; }
  const TileTemplate* presentation_template(std::uint16_t tile) const override {
    const auto found = templates.find(tile);
    return found == templates.end() ? nullptr : &found->second;
  }
  util::Result<std::pair<std::uint8_t, std::uint8_t>> first_file_dimensions(std::uint16_t tile) const override {
    // The doubled braces are format escapes; the message comes out with single ones.
    if (tile == 6) return util::fail("Unavailable {{ tile: 6, reason: \"missing\" }}");
    return std::pair<std::uint8_t, std::uint8_t>{2, 1};
  }
  std::span<const map::tile_metadata::TilePermissions> permissions() const override { return table; }
  std::span<const std::string> registered_names() const override { return names; }
  const map::tile_variant_selector::TileVariantSelector& selector() const override { return table_selector; }
};

TEST(PresentationRefresh, RefreshWritesTheCatalogsPresentation) {
  auto grid = terrain_test::row_major_grid(3, 2);
  grid.clear_tile_id = 1;
  FakeCatalog catalog;
  struct Case {
    std::int32_t tile;
    std::uint8_t variant;  // stored before
    std::string call;
    std::uint8_t drawn_variant;
    bool filled_clear;
  };
  // The call text lists tile, sub-tile, drawn sub-tile, fallback and variant. Tile 65535 falls
  // back to the clear tile, 1: the stored sub-tile 4 is still passed on, but the one drawn is 0.
  // Tile 12 does the same because the catalog has ten tiles.
  const Case cases[] = {
      {3, 2, "variant 3 4 4 false v2", 2, false},
      {3, 9, "variant 3 4 4 false v0", 0, false},  // past the tile's files
      {65535, 1, "variant 1 4 0 true v1", 1, true},
      {12, 0, "variant 1 4 0 true v0", 0, true},  // beyond the registry
  };
  for (const Case& c : cases) {
    // The cases share cell 0 and do not reset filled_clear, so a case added after the third one
    // starts with it set.
    auto& cell = grid.cells.at_mut(0);
    cell.final_tile_index = c.tile;
    cell.final_sub_tile = 4;
    cell.variant = c.variant;
    catalog.log.clear();
    // Without a selection context the refresh asks for the variant already stored in the cell.
    ASSERT_TRUE(refresh_cell_presentation(grid, catalog, 0, nullptr)) << c.tile;
    EXPECT_EQ(catalog.log, std::vector<std::string>{c.call});
    const auto& after = grid.cells[0];
    EXPECT_EQ(after.variant, c.drawn_variant);
    EXPECT_EQ(after.filled_clear, c.filled_clear);
    EXPECT_EQ(after.final_tile_index, c.tile);  // the tile itself stays
  }

  // With a selection context the catalog chooses; the radar lists follow.
  auto& cell = grid.cells.at_mut(4);
  // Index 4 of the 3-wide grid is the cell at 1,1, the position expected in the log.
  cell.final_tile_index = 5;
  cell.final_sub_tile = 1;
  map::tile_variant_selector::TileVariantSelectorCache cache;
  // The fake ignores what the context holds; passing one is enough to switch from the stored
  // variant to a selection.
  auto context = cache.begin_load([] { return 0u; });
  catalog.log.clear();
  // Taken before the refresh, so that the comparison at the end can show that both lists were
  // written.
  const auto marks = std::pair{grid.radar_color_valid.version(), grid.damaged_radar_metadata.version()};
  ASSERT_TRUE(refresh_cell_presentation(grid, catalog, 4, &context));
  EXPECT_EQ(catalog.log, std::vector<std::string>{"select 5 1 1 at 1,1 false"});
  const auto& shown = grid.cells[4];
  EXPECT_EQ(shown.variant, 2);
  EXPECT_EQ(shown.render_offset_x, 5);
  EXPECT_EQ(shown.render_offset_y, -5);
  EXPECT_EQ(shown.radar_left, (map::resolved_terrain::terrain_cell::RadarColor{5, 1, 2}));
  EXPECT_TRUE(shown.has_damaged_data);
  EXPECT_TRUE(grid.radar_color_valid.get()[4]);
  EXPECT_EQ(grid.damaged_radar_metadata.get()[4], (RadarColorMetadata{{7, 7, 7}, {8, 8, 8}, true}));
  EXPECT_NE(grid.radar_color_valid.version(), marks.first);
  EXPECT_NE(grid.damaged_radar_metadata.version(), marks.second);

  // Errors change nothing.
  grid.cells.at_mut(4).final_tile_index = 6;
  // Copied after the tile was set to 6, the tile the catalog refuses, so the comparison covers
  // what the failed refresh itself does.
  const auto stored = grid.cells[4];
  const auto versions = std::pair{grid.radar_color_valid.version(), grid.damaged_radar_metadata.version()};
  const auto failed = refresh_cell_presentation(grid, catalog, 4, nullptr);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), map::resolved_terrain::recalc::LoadCellRecalcError::Kind::BridgeCatalog);
  EXPECT_EQ(failed.error().message(), "bridge Recalc tile 6 is unavailable: missing");
  EXPECT_EQ(grid.cells[4], stored);
  // Unchanged versions mean that the lists were not even opened for writing, so the catalog has to
  // be asked before anything is stored.
  EXPECT_EQ(versions, (std::pair{grid.radar_color_valid.version(), grid.damaged_radar_metadata.version()}));
  // A 3 by 2 grid ends at index 5, so 6 is the first index outside.
  EXPECT_EQ(refresh_cell_presentation(grid, catalog, 6, nullptr).error().message(),
            "load Recalc cell index 6 is outside the live terrain grid");
}

TEST(PresentationRefresh, TacticalDrawVariantAsksTheCatalog) {
  auto grid = terrain_test::row_major_grid(4, 2);
  grid.tile_registry_len = 10;
  FakeCatalog catalog;
  // The x is used directly as the cell index, which holds for row 0.
  const auto put = [&](std::uint16_t x, std::int32_t tile, std::uint8_t variant, std::uint32_t flags = 0) {
    auto& cell = grid.cells.at_mut(x);
    cell.final_tile_index = tile;
    cell.variant = variant;
    cell.bridge_facts.raw_flags = flags;
  };
  put(0, 7, 5);                                             // a single file
  put(1, 5, 5, map::bridge_facts::kPavementConnectedFlag);  // damaged art, pavement connected
  put(2, 5, 5);
  put(3, 6, 5);  // no files
  // The stored variant is 5 in these four cells, so none of the answers can have been taken from
  // it.
  EXPECT_EQ(tactical_draw_variant(grid, &catalog, 0, 0), std::uint8_t{0});
  EXPECT_EQ(tactical_draw_variant(grid, &catalog, 1, 0), std::uint8_t{1});
  EXPECT_EQ(tactical_draw_variant(grid, &catalog, 2, 0), std::uint8_t{0});
  // Tile 6 has no template, and the answer is no variant instead of the stored one.
  EXPECT_EQ(tactical_draw_variant(grid, &catalog, 3, 0), std::nullopt);

  // A cold variant table keeps the stored variant and says so.
  put(0, 4, 6);
  // Drops earlier lines, so that the single line counted below comes from this call.
  test_log::capture().take();
  // Tile 4 has several files and no damaged art, so the variant has to come from the table, which
  // is still empty.
  EXPECT_EQ(tactical_draw_variant(grid, &catalog, 0, 0), std::uint8_t{6});
  const auto lines = test_log::capture().take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].message, "tactical TMP selector is cold at (0,0) tile 4; retaining cached variant");
  // Once filled, the table chooses.
  auto context = catalog.cache.begin_load([] { return 7u; });
  // The last arguments, 2, 1 and 3, match tile 4: two cells wide, one high, three files. This call
  // fills the catalog's own table, and the draw query must then find the same choice.
  const std::uint8_t chosen = context.select_variant(0, 0, 0, 2, 1, 3);
  EXPECT_EQ(tactical_draw_variant(grid, &catalog, 0, 0), chosen);
}

TEST(PresentationRefresh, TileQueriesWithAResidentRegistry) {
  FakeCatalog catalog;
  EXPECT_EQ(current_tile_dimensions(&catalog, 3).value(), (std::pair<std::uint8_t, std::uint8_t>{2, 1}));
  // Unlike the call without a registry, the number itself is refused here: 70000 does not fit the
  // 16-bit tile number the catalog takes.
  EXPECT_EQ(current_tile_dimensions(&catalog, 70000).error().message(), "invalid current tile dimensions index");
  // The catalog's own message is kept, with the name of the query in front.
  EXPECT_EQ(current_tile_dimensions(&catalog, 6).error().message(),
            "tile dimensions: Unavailable { tile: 6, reason: \"missing\" }");
  struct Case {
    std::int32_t tile;
    bool morphable;
  };
  // The first flag of the permission pair answers. Tile -1 and tile 3, which is past the three
  // entries, count as allowed.
  for (const Case c : {Case{-1, true}, Case{0, true}, Case{1, false}, Case{2, true}, Case{3, true}}) {
    EXPECT_EQ(tile_allows_morph_placement(&catalog, c.tile).value(), c.morphable) << c.tile;
  }
  // Names match without regard to case: the registered name is Pave01.
  EXPECT_EQ(resolve_registered_tile_name(&catalog, "PAVE01").value(), std::optional<std::uint16_t>(1));
  EXPECT_EQ(resolve_registered_tile_name(&catalog, "clear01").value(), std::optional<std::uint16_t>(0));
  // Part of a name is no match. An unknown name is a successful answer without a value, while a
  // missing registry is an error.
  EXPECT_EQ(resolve_registered_tile_name(&catalog, "pave0").value(), std::optional<std::uint16_t>{});
}

}  // namespace
