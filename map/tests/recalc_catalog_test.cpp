/*
 * Exercises a catalog of tile template files: what it keeps for a tile, which tiles it refuses,
 * and how grid cells are rewritten, recalculated and presented from it. The fixture writes small
 * templates to a test folder, opens a store over it and describes ten tiles, covering cases such
 * as a missing file, variants or damaged art. Tests query the catalog directly, through its
 * presentation role, or through calls that take it from the grid. The variant table arrives late:
 * the first selection that needs it takes it from a host or a load's context, and the catalog then
 * keeps it.
 */
#include "map/resolved_terrain/recalc_catalog.h"

#include <gtest/gtest.h>

#include "assets/tests/tmp_test_writer.h"
#include "overlay_types_test_support.h"
#include "rules/overlay_types.h"
#include "terrain_grid_test_support.h"
#include "theater_test_support.h"

namespace {

namespace rcat = map::resolved_terrain::recalc_catalog;
using Error = rcat::BridgeRecalcCatalogError;
using map::tile_metadata::RadarColorMetadata;
using rules::terrain_rules::LandType;
using tmp_test::Cell;
using Bytes = std::vector<std::uint8_t>;

// A 1 x 1 template whose one cell has the given header fields.
Bytes one_cell(Cell cell) { return tmp_test::write_tmp(1, 1, 8, 4, {cell}); }

// Supplies the variant table and counts the calls, so a test can tell whether a selection needed
// the table and whether the catalog asked for it again.
struct Host final : rcat::VariantTableHost {
  map::tile_variant_selector::VariantTable table{};
  int asked = 0;
  int told = 0;
  map::tile_variant_selector::VariantTable variant_table() override {
    ++asked;
    return table;
  }
  void filled_variant_table() override { ++told; }
};

// Tiles 0..9 in two sets (0-7 and 8-9, the second casting shadows).
class RecalcCatalogTest : public theater_test::TheaterStoreTest {
 protected:
  void write(const std::string& name, const Bytes& bytes) { store_test::write_file(root_ / name, bytes); }

  // Tile numbers index these lists, so an entry added in the middle would shift the tiles that the
  // tests name. Tiles 0 and 9 share road.tem, tile 1 has no file name, tile 2 names a file that is
  // not written, and tile 3 names one that cannot be parsed.
  map::theater::TheaterData theater() const {
    map::theater::TheaterData t;
    auto& sets = t.tilesets;
    sets.file_names = {"road.tem", std::nullopt, "gone.tem", "bad.tem",   "anim.tem",
                       "tube.tem", "vars.tem",   "dmg.tem",  "shade.tem", "road.tem"};
    sets.variant_file_names.assign(sets.file_names.size(), {});
    // Together with vars.tem itself this makes six files for tile 6.
    sets.variant_file_names[6] = {"vars.tea", "vars.teb", "vars.tec", "vars.ted", "vars.tee"};
    // Tile 7 has three registered files, numbered 0 to 2, but gone.tea is not written, so file 2
    // exists only by name.
    sets.variant_file_names[7] = {"dmg.tea", "gone.tea"};
    sets.tile_anims.assign(sets.file_names.size(), std::nullopt);
    sets.tile_anims[4] = map::tileset::TileAnimAttachment{.anim = "FLAG", .attaches_to = 0};
    // Each pair is a first tile and a tile count. The three flag lists below have one entry for
    // each set, not for each tile.
    sets.bounds = {{0, 8}, {8, 2}};
    sets.morphable = {true, false};
    sets.allow_tiberium = {false, true};
    sets.casts_shadow = {false, true};
    t.wood_bridge_set = 1;
    return t;
  }

  // Neither gone.tem nor gone.tea may be written here, because the missing-file cases rest on
  // their absence.
  void write_tiles() {
    // The x of 3 serves two cases: it is the drawing offset, and it is also the non-zero word
    // found when the radar lookup runs past the file's single entry.
    write("road.tem", one_cell({.x = 3, .y = -2, .land_type = 11}));
    write("bad.tem", store_test::text("not a template"));
    write("anim.tem", one_cell({}));
    write("tube.tem", one_cell({.land_type = 5}));
    // All six files are two cells wide and one high, which the variant selection uses to turn a
    // cell position into a template column.
    for (const char* name : {"vars.tem", "vars.tea", "vars.teb", "vars.tec", "vars.ted", "vars.tee"}) {
      write(name, tmp_test::write_tmp(2, 1, 8, 4, {Cell{}, Cell{}}));
    }
    // A damaged pristine file whose second slot is empty, and its damaged
    // variant with other drawing offsets and radar colours.
    write("dmg.tem", tmp_test::write_tmp(2, 1, 8, 4, {Cell{.x = 0, .damaged = true}, std::nullopt}));
    write("dmg.tea", tmp_test::write_tmp(1, 1, 8, 4, {Cell{.x = 9, .y = 4}}));
    write("shade.tem", one_cell({}));
  }

  // Builds a catalog of all ten tiles. The store and the theater are kept in the fixture, so they
  // last as long as the test that uses the catalog.
  std::shared_ptr<const rcat::BridgeRecalcCatalog> all_tiles() {
    write_tiles();
    store_ = open();
    theater_ = theater();
    return rcat::BridgeRecalcCatalog::for_tiles(theater_, *store_, rules_, false, 0, rcat::registered_tiles(theater_));
  }

  rules::terrain_rules::TerrainRules rules_;
  std::optional<assets::asset_manager::AssetStore> store_;
  map::theater::TheaterData theater_;
};

TEST_F(RecalcCatalogTest, HeadsKeepEachTileWithItsErrorAndFilesKeepTheReads) {
  const auto catalog = all_tiles();
  ASSERT_EQ(catalog->tile_count(), 10u);

  struct Case {
    std::int32_t tile;
    std::string message;  // empty: the head is resident
  };
  const Case cases[] = {
      {0, ""},
      {1, "bridge Recalc tile 1 is unavailable: no pristine filename"},
      {2, "bridge Recalc tile 2 is unavailable: missing gone.tem"},
      {4, "bridge Recalc tile 4 requires unsupported terrain animation attachment"},
      {5, "bridge Recalc tile 5 requires unsupported Tube land"},
      {8, "bridge Recalc tile 8 requires unsupported declared shadow policy"},
  };
  for (const Case& c : cases) {
    // The result has two layers: an error for a registered tile that is refused, and a pointer
    // that is null for a number that is no registered tile.
    const auto found = catalog->metadata(c.tile, 0);
    if (c.message.empty()) {
      ASSERT_TRUE(found && *found != nullptr) << c.tile;
    } else {
      ASSERT_FALSE(found) << c.tile;
      EXPECT_EQ(found.error().message(), c.message);
    }
  }
  const auto bad = catalog->metadata(3, 0);
  ASSERT_FALSE(bad);
  // Only the start of the message is compared, since the rest depends on how the template was
  // refused.
  EXPECT_TRUE(bad.error().message().starts_with("bridge Recalc tile 3 is unavailable: bad.tem: "))
      << bad.error().message();

  // The head is refused, the read file is kept.
  EXPECT_TRUE(catalog->file(8, 0));
  EXPECT_TRUE(catalog->file(4, 0));
  // A variant past the files, and a variant file that could not be read.
  EXPECT_EQ(catalog->file(7, 3).error(), Error::unavailable(7, "missing registered TMP file 3"));
  // File 2 is registered although it could not be read, so the error names the missing file, while
  // number 3 is reported as not registered.
  EXPECT_EQ(catalog->file(7, 2).error(), Error::unavailable(7, "missing gone.tea"));
  EXPECT_EQ(catalog->file_count(6), 6u);

  // Tiles that are not registered tiles give nothing.
  for (const std::int32_t tile : {-1, 10, 65535}) {
    const auto none = catalog->metadata(tile, 0);
    // An unregistered number is not a failure: the call succeeds and holds a null pointer.
    ASSERT_TRUE(none);
    EXPECT_EQ(*none, nullptr) << tile;
  }

  const auto& road = **catalog->metadata(0, 0);
  // The land value 11 in the file is kept as land type 1, so the catalog holds a converted value,
  // not the raw one.
  EXPECT_EQ(road.land_type, 1);
  EXPECT_EQ(road.render_offset_x, 3);
  EXPECT_EQ(road.tileset_index, 0);
  EXPECT_FALSE(road.tmp_file_valid);
  // Past the entries: the invalid-sub-tile entry.
  EXPECT_EQ(**catalog->metadata(0, 7), (*catalog->file(0, 0))->invalid_subtile);
  EXPECT_EQ((*catalog->file(0, 0))->invalid_subtile.subtile_entry_valid, false);

  // Names lose their extension, and a tile without a file keeps an empty name so that the
  // positions still match the tile numbers.
  EXPECT_EQ(catalog->registered_names()[0], "road");
  EXPECT_EQ(catalog->registered_names()[1], "");
  // Permissions are listed by tile but come from the tile's set, the morph flag first and the
  // tiberium flag second: tile 0 follows set 0 and tile 9 follows set 1.
  EXPECT_EQ(catalog->permissions()[0], (map::tile_metadata::TilePermissions{true, false}));
  EXPECT_EQ(catalog->permissions()[9], (map::tile_metadata::TilePermissions{false, true}));
  // The wood bridge set is set 1, whose bounds {8, 2} start at tile 8.
  EXPECT_EQ(catalog->wood_bridge_start(), 8);
  EXPECT_FALSE(catalog->lat_config());

  EXPECT_EQ(Error::unavailable(7, "no pristine filename").debug(),
            "Unavailable { tile: 7, reason: \"no pristine filename\" }");
  EXPECT_EQ(Error::invalid_replacement(-1, 3).debug(), "InvalidReplacement { tile: -1, sub: 3 }");
}

TEST_F(RecalcCatalogTest, ACatalogOfTheCellsKnowsOnlyTheirTiles) {
  write_tiles();
  auto store = open();
  auto t = theater();
  // The cell that holds 65535 is looked up as this tile, so it adds tile 6 to the list below.
  t.tile_keys.clear = 6;
  auto grid = terrain_test::row_major_grid(3, 1);
  grid.cells.at_mut(0).final_tile_index = 0;
  grid.cells.at_mut(1).final_tile_index = 65535;  // the clear tile
  grid.cells.at_mut(2).final_tile_index = 0;
  const auto tiles = rcat::allocated_cell_tiles(grid, t);
  // There is one entry for each cell in grid order, and repeats are kept.
  EXPECT_EQ(tiles, (std::vector<std::uint32_t>{0, 6, 0}));
  // The true argument gives the catalog its two configs, which the ten-tile catalog built with
  // false lacks at least in part, and the 2 comes back as the cliff value.
  const auto catalog = rcat::BridgeRecalcCatalog::for_tiles(t, store, rules_, true, 2, tiles);
  EXPECT_TRUE(catalog->metadata(6, 0));
  // Tile 7 is registered but no cell uses it. That is an error of its own kind, unlike the null
  // pointer for a number outside the registry.
  EXPECT_EQ(catalog->metadata(7, 0).error(), Error::uncached(7));
  EXPECT_EQ(catalog->metadata(7, 0).error().message(), "bridge Recalc has no resident metadata for registered tile 7");
  EXPECT_EQ(catalog->file(7, 0).error(), Error::uncached(7));
  EXPECT_TRUE(catalog->lat_config() && catalog->slope_config());
  EXPECT_EQ(catalog->cliff_back_impassability(), 2);
}

TEST_F(RecalcCatalogTest, ASavedVariantPastTheFilesDrawsTheFirstAndWarnsOnce) {
  const auto catalog = all_tiles();
  // Empties the log first, so that lines written while the catalog was built are not counted
  // below.
  test_log::capture().take();
  EXPECT_EQ(catalog->saved_variant(7, 1), 1);
  EXPECT_EQ(catalog->saved_variant(7, 5), 0);
  // This number is also past the tile's files and also becomes 0, yet it adds no second warning.
  EXPECT_EQ(catalog->saved_variant(0, 3), 0);
  // The catalog holds nothing for tile 3000, so there is no file count to check against and the
  // number comes back unchanged.
  EXPECT_EQ(catalog->saved_variant(3000, 5), 5);  // never read
  const auto lines = test_log::capture().take_messages();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            "saved terrain: tile 7 variant 5 exceeds its 3 registered TMP files; drawing such cells with the first "
            "file");
}

TEST_F(RecalcCatalogTest, LoadedVariantsFollowTheDamagedFlagOrTheTables) {
  const auto catalog = all_tiles();
  Host host;
  // Entry i holds i mod 8, which makes the expected picks below easy to work out by hand.
  for (std::size_t i = 0; i < 64; ++i) host.table[i] = static_cast<std::uint8_t>(i % 8);

  map::resolved_terrain::terrain_cell::ResolvedTerrainCell cell;
  cell.final_tile_index = 7;  // damaged head, three files
  EXPECT_EQ(catalog->select_loaded_variant(cell, 0, host), 0);
  // Only this flag changes between the two calls. With a damaged head it moves the choice from
  // file 0 to file 1 without using the table.
  cell.bridge_facts.raw_flags = 0x2000;
  EXPECT_EQ(catalog->select_loaded_variant(cell, 0, host), 1);
  cell.final_tile_index = 0;  // one file
  EXPECT_EQ(catalog->select_loaded_variant(cell, 0, host), 0);
  // Neither the damaged tile nor the single-file tile needs the table, so the host has not been
  // asked yet.
  EXPECT_EQ(host.asked, 0);

  // Six files of a 2 x 1 template: sub-tile 0 uses the raw (x, y), sub-tile
  // 1 its template's column (x - 1) / 2.
  cell.final_tile_index = 6;
  cell.rx = 5;
  cell.ry = 1;
  // Entry 13 holds 13 mod 8 = 5, and 5 mod 6 stays 5.
  EXPECT_EQ(catalog->select_loaded_variant(cell, 0, host), 5);  // table[5 + 8 * 1] mod 6
  cell.final_sub_tile = 1;
  // The column is (5 - 1) / 2 = 2, so entry 10 is read; it holds 2.
  EXPECT_EQ(catalog->select_loaded_variant(cell, 0, host), 2);  // table[2 + 8 * 1] mod 6
  // Two selections cost one request and one notice, because the catalog keeps the table after the
  // first.
  EXPECT_EQ(host.asked, 1);
  EXPECT_EQ(host.told, 1);
  EXPECT_TRUE(catalog->variant_table_filled());

  // An unusable tile falls back, where the selection always runs; the
  // fallback's missing head is returned.
  cell.final_tile_index = -1;
  cell.final_sub_tile = 0;
  // The second argument is the tile to fall back on. Tile 0 has a single file, so the result is 0.
  EXPECT_EQ(catalog->select_loaded_variant(cell, 0, host), 0);
  EXPECT_EQ(catalog->select_loaded_variant(cell, 2, host).error(), Error::unavailable(2, "missing gone.tem"));
}

TEST_F(RecalcCatalogTest, PresentationsTakeOffsetsRadarAndDamagedRadarFromTheirFiles) {
  const auto catalog = all_tiles();
  Host host;
  // What the coloured cells of the test templates read back as. The last value tells them from the
  // colourless record expected further down.
  const RadarColorMetadata colours{{100, 101, 102}, {103, 104, 105}, true};

  // The pristine head is damaged, so the variant is not selected.
  const auto pristine = catalog->presentation(7, 0, 0, 4, 4, false, host);
  ASSERT_TRUE(pristine);
  EXPECT_EQ(pristine->variant, 0);
  EXPECT_TRUE(pristine->has_damaged_data);
  EXPECT_EQ(pristine->radar, colours);
  ASSERT_TRUE(pristine->damaged_radar);
  EXPECT_EQ(*pristine->damaged_radar, colours);

  // File 1 is named outright, so the offsets 9 and 4 of dmg.tea appear instead of those of the
  // pristine file.
  const auto damaged = catalog->presentation_for_variant(7, 0, 0, false, 1);
  ASSERT_TRUE(damaged);
  EXPECT_EQ(damaged->render_offset_x, 9);
  EXPECT_EQ(damaged->render_offset_y, 4);

  // Sub-tile 1 of the damaged tile: an empty slot of the head reads as
  // colourless.
  const auto empty = catalog->presentation_for_variant(7, 1, 0, false, 0);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->radar, (RadarColorMetadata{{}, {}, false}));
  // Past a file's entries the pointer word decides: word 1 is the first
  // cell's x, 0 in the one-cell file of tile 4, 3 in the road file.
  EXPECT_EQ(catalog->presentation_for_variant(4, 1, 0, false, 0)->radar, (RadarColorMetadata{}));
  EXPECT_EQ(catalog->presentation_for_variant(0, 1, 0, false, 0).error(),
            Error::unsupported(0, rcat::kRadarPointerEffect));

  // Falling back: no damaged data, no damaged radar.
  const auto fallback = catalog->presentation_for_variant(7, 0, 0, true, 0);
  ASSERT_TRUE(fallback);
  EXPECT_FALSE(fallback->has_damaged_data);
  EXPECT_FALSE(fallback->damaged_radar);
  // File 2 is within the registered count, so it is not swapped for the first file; its failed
  // read is reported.
  EXPECT_EQ(catalog->presentation_for_variant(7, 0, 0, false, 2).error(), Error::unavailable(7, "missing gone.tea"));
}

// The rules must stay declared before the overlays: members are initialised in order of
// declaration, and the overlay registry is built from the rules.
struct RuntimeFixture {
  rules::terrain_rules::TerrainRules rules;
  rules::overlay_types::OverlayTypeRegistry overlays =
      overlay_types_test::registry(30, "[OV1]\nWall=yes\nLand=Wall\n", rules);
  // Cells are stored row by row, so index 6 is x 1, y 1 and index 12 is x 2, y 2. Valid indices
  // end at 24.
  map::resolved_terrain::grid::ResolvedTerrainGrid grid = terrain_test::row_major_grid(5, 5);
};

TEST_F(RecalcCatalogTest, WithoutACatalogRuntimeRecalculationsFail) {
  RuntimeFixture f;
  EXPECT_EQ(rcat::recalc_resident_bridge_cell(f.grid, 4, -1, 0, -1, f.overlays, std::nullopt).error().message(),
            "runtime Recalc has no resident bridge inputs");
  EXPECT_EQ(rcat::write_resident_bridge_tile(f.grid, 4, 0, -1, f.overlays).error().message(),
            "runtime Recalc has no resident bridge inputs");
  // Where the two calls above fail, this question has an answer: without a catalog the
  // recalculation counts as a no-op.
  EXPECT_TRUE(rcat::recalc_resident_bridge_cell_is_noop(f.grid, 4, -1, 0, f.overlays, std::nullopt));
}

TEST_F(RecalcCatalogTest, RuntimeEntryPointsRewriteAndRecalculateFromTheResidentTiles) {
  RuntimeFixture f;
  // The calls below find the catalog through the grid, so this assignment is what lets them work.
  f.grid.bridge_recalc_catalog = all_tiles();
  // Starting on tile 9, which no case writes, lets a refused write show up as an unchanged 9.
  for (std::size_t i = 0; i < f.grid.cells.len(); ++i) f.grid.cells.at_mut(i).final_tile_index = 9;

  struct Case {
    std::size_t cell;
    std::int32_t tile;
    std::int32_t overlay;
    std::string message;
  };
  const Case refused[] = {
      {25, 0, -1, "load Recalc cell index 25 is outside the live terrain grid"},
      {6, 7, -1, ""},  // filled in below: sub-tile 1 of tile 7 is an empty slot
      {6, 2, -1, "bridge Recalc tile 2 is unavailable: missing gone.tem"},
      {6, 20, -1, "bridge tile replacement requires a valid resident tile/subtile, received 20/1"},
      {6, 6, 255, "load Recalc received non-native overlay identity 255"},
      {6, 6, 40, "load Recalc could not resolve OverlayType index 40"},
  };
  // With sub-tile 1, tile 6 passes the tile check because both its slots are filled, so its two
  // cases reach the overlay check. Tile 7 fails earlier on its empty second slot.
  f.grid.cells.at_mut(6).final_sub_tile = 1;
  // Taken by value, because the array is const and the blank message is filled in on the copy.
  for (Case c : refused) {
    if (c.message.empty()) c.message = "bridge tile replacement requires a valid resident tile/subtile, received 7/1";
    const auto result = rcat::write_resident_bridge_tile(f.grid, c.cell, c.tile, c.overlay, f.overlays);
    ASSERT_FALSE(result) << c.message;
    EXPECT_EQ(result.error().message(), c.message);
  }
  EXPECT_EQ(f.grid.cells[6].final_tile_index, 9);

  // Sub-tile 0 of the road tile: the tile alone changes.
  f.grid.cells.at_mut(6).final_sub_tile = 0;
  const auto before = f.grid.cells[6];
  ASSERT_TRUE(rcat::write_resident_bridge_tile(f.grid, 6, 0, 1, f.overlays));
  EXPECT_EQ(f.grid.cells[6].final_tile_index, 0);
  // Writing the tile does not recalculate the cell; its land type stays old until the call below.
  EXPECT_EQ(f.grid.cells[6].land_type, before.land_type);

  // The cell still has the values of its former tile, so a recalculation would change it. Once
  // that has run, the same question gives true.
  EXPECT_FALSE(rcat::recalc_resident_bridge_cell_is_noop(f.grid, 6, -1, 0, f.overlays, std::nullopt));
  const auto outcome = rcat::recalc_resident_bridge_cell(f.grid, 6, -1, 0, -1, f.overlays, std::nullopt);
  ASSERT_TRUE(outcome) << outcome.error().message();
  EXPECT_EQ(f.grid.cells[6].land_type, static_cast<std::uint8_t>(LandType::Road));
  EXPECT_EQ(f.grid.cells[6].tileset_index, 0);
  EXPECT_TRUE(rcat::recalc_resident_bridge_cell_is_noop(f.grid, 6, -1, 0, f.overlays, std::nullopt));

  // A cell on a refused tile cannot be recalculated.
  f.grid.cells.at_mut(6).final_tile_index = 5;
  EXPECT_EQ(rcat::recalc_resident_bridge_cell(f.grid, 6, -1, 0, -1, f.overlays, std::nullopt).error().message(),
            "bridge Recalc tile 5 requires unsupported Tube land");
  // A refused tile is not reported as a no-op, although recalculating it fails, while an index
  // outside the grid is.
  EXPECT_FALSE(rcat::recalc_resident_bridge_cell_is_noop(f.grid, 6, -1, 0, f.overlays, std::nullopt));
  EXPECT_TRUE(rcat::recalc_resident_bridge_cell_is_noop(f.grid, 40, -1, 0, f.overlays, std::nullopt));
}

// The catalog read through the presentation role: the same records with
// errors as their texts, the variant table taken from a load's selection
// context, the tactical templates and the per-tile tables.
TEST_F(RecalcCatalogTest, ThePresentationRoleReadsTheCatalog) {
  const auto catalog = all_tiles();
  const rcat::ResidentPresentationCatalog role(*catalog);
  namespace pr = map::resolved_terrain::presentation_refresh;
  const RadarColorMetadata colours{{100, 101, 102}, {103, 104, 105}, true};

  EXPECT_EQ(role.tile_count(), 10u);
  const auto damaged = role.presentation_for_variant(7, 0, 0, false, 0);
  ASSERT_TRUE(damaged);
  EXPECT_TRUE(damaged->has_damaged_data);
  EXPECT_EQ(damaged->radar, colours);
  EXPECT_EQ(damaged->damaged_radar, pr::DamagedRadar(colours));
  const auto fallback = role.presentation_for_variant(7, 0, 0, true, 0);
  ASSERT_TRUE(fallback);
  // The role marks missing damaged radar with an empty alternative, where the catalog itself gives
  // an empty optional.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(fallback->damaged_radar));
  EXPECT_EQ(role.presentation_for_variant(7, 0, 0, false, 2).error().message(),
            "bridge Recalc tile 7 is unavailable: missing gone.tea");
  EXPECT_EQ(role.saved_variant(7, 5), 0);

  // Six files of a 2 x 1 template at (5, 1): the load's table, drawn once
  // from its generator, becomes the catalog's.
  map::tile_variant_selector::TileVariantSelectorCache cache;
  std::uint32_t seed = 7;
  // The generator advances the seed and returns it. Unsigned arithmetic wraps without undefined
  // behaviour, so a given seed yields the same table in each run.
  auto context = cache.begin_load([&] { return seed = seed * 1103515245u + 12345u; });
  // Beginning a load does not fill the catalog's table; the selection for a tile with several
  // files does.
  EXPECT_FALSE(catalog->variant_table_filled());
  const auto selected = role.presentation(6, 0, 0, 5, 1, false, context);
  ASSERT_TRUE(selected);
  EXPECT_TRUE(context.generated_table());
  // The expected variant is worked out by the cache's own selector for cell (5, 1), sub-tile 0, a
  // 2 x 1 template and six files, so the test does not depend on what the generator draws.
  const auto expected = cache.selector().select_initialized_variant(5, 1, 0, 2, 1, 6);
  ASSERT_TRUE(expected);
  EXPECT_EQ(selected->variant, *expected);
  EXPECT_TRUE(catalog->variant_table_filled());
  // The catalog must end up with the same table as the load's cache, or the two would pick
  // different variants for a cell.
  EXPECT_EQ(role.selector().debug(), cache.selector().debug());
  EXPECT_EQ(role.presentation(2, 0, 0, 0, 0, true, context).error().message(),
            "bridge Recalc tile 2 is unavailable: missing gone.tem");

  struct TemplateCase {
    std::uint16_t tile;
    std::size_t files;  // 0: no template
    std::size_t cells;
  };
  // Tile 1 has a template even without a file name: it counts one file and no cells. Tile 7 counts
  // its missing third file and its empty second slot. Only tile 3000, outside the registry, gives
  // null.
  for (const TemplateCase c :
       {TemplateCase{6, 6, 2}, TemplateCase{1, 1, 0}, TemplateCase{7, 3, 2}, TemplateCase{3000, 0, 0}}) {
    const pr::TileTemplate* found = role.presentation_template(c.tile);
    if (c.files == 0) {
      EXPECT_EQ(found, nullptr) << c.tile;
      continue;
    }
    ASSERT_NE(found, nullptr) << c.tile;
    EXPECT_EQ(found->file_count, c.files) << c.tile;
    EXPECT_EQ(found->first_file_cells.size(), c.cells) << c.tile;
    EXPECT_EQ(role.presentation_template(c.tile), found) << c.tile;  // kept
  }

  EXPECT_EQ(*pr::current_tile_dimensions(&role, 6), (std::pair<std::uint8_t, std::uint8_t>{2, 1}));
  // A template without cells has no size to give, so the tile's stored error is passed on.
  EXPECT_EQ(pr::current_tile_dimensions(&role, 1).error().message(),
            "tile dimensions: Unavailable { tile: 1, reason: \"no pristine filename\" }");
  // The lookup ignores case, and of the two tiles named road it gives the lower number, 0, not 9.
  EXPECT_EQ(*pr::resolve_registered_tile_name(&role, "ROAD"), std::optional<std::uint16_t>(0));
  EXPECT_FALSE(*pr::tile_allows_morph_placement(&role, 9));
  EXPECT_TRUE(*pr::tile_allows_morph_placement(&role, 0));
}

TEST_F(RecalcCatalogTest, ResidentPresentationRefreshUsesTheGridsCatalog) {
  RuntimeFixture f;
  EXPECT_EQ(rcat::refresh_resident_bridge_presentation(f.grid, 6, nullptr).error().message(),
            "runtime Recalc has no resident bridge inputs");

  f.grid.bridge_recalc_catalog = all_tiles();
  // Cells that hold 65535 take their presentation from this tile, which is why cell 7 shows the
  // road's offsets below.
  f.grid.clear_tile_id = 0;
  f.grid.tile_registry_len = 10;
  const RadarColorMetadata colours{{100, 101, 102}, {103, 104, 105}, true};
  auto& damaged = f.grid.cells.at_mut(6);  // (1, 1)
  damaged.final_tile_index = 7;
  // Together with the damaged head of tile 7, this flag marks the cell as one to be shown damaged.
  damaged.bridge_facts.raw_flags = 0x2000;
  f.grid.cells.at_mut(7).final_tile_index = 65535;
  f.grid.cells.at_mut(8).final_tile_index = 2;
  f.grid.cells.at_mut(12).final_tile_index = 6;  // (2, 2)

  ASSERT_TRUE(rcat::refresh_resident_bridge_presentation(f.grid, 6, nullptr));
  EXPECT_TRUE(f.grid.cells[6].has_damaged_data);
  EXPECT_EQ(f.grid.cells[6].radar_left, colours.left);
  EXPECT_EQ(map::resolved_terrain::presentation_refresh::current_tile_radar_metadata(f.grid, 1, 1), colours);

  ASSERT_TRUE(rcat::refresh_resident_bridge_presentation(f.grid, 7, nullptr));
  EXPECT_TRUE(f.grid.cells[7].filled_clear);
  EXPECT_EQ(f.grid.cells[7].render_offset_x, 3);  // the road tile's offsets
  // Tile 0 is used only for the presentation; the stored 65535 must survive the refresh.
  EXPECT_EQ(f.grid.cells[7].final_tile_index, 65535);

  // The whole cell is copied, so the comparison after the failed refresh covers each compared
  // field and not only the variant.
  const auto before = f.grid.cells[8];
  EXPECT_EQ(rcat::refresh_resident_bridge_presentation(f.grid, 8, nullptr).error().message(),
            "bridge Recalc tile 2 is unavailable: missing gone.tem");
  EXPECT_EQ(f.grid.cells[8], before);
  EXPECT_EQ(rcat::refresh_resident_bridge_presentation(f.grid, 25, nullptr).error().message(),
            "load Recalc cell index 25 is outside the live terrain grid");

  // With a selection context the variant is selected, and the tactical draw
  // of the same catalog agrees with it.
  map::tile_variant_selector::TileVariantSelectorCache cache;
  std::uint32_t seed = 3;
  auto context = cache.begin_load([&] { return seed = seed * 1103515245u + 12345u; });
  ASSERT_TRUE(rcat::refresh_resident_bridge_presentation(f.grid, 12, &context));
  const rcat::ResidentPresentationCatalog role(*f.grid.bridge_recalc_catalog);
  // The refresh stores a variant and the draw works one out through the role. They must agree, or
  // the cell would be drawn from another file than the one its stored values describe.
  EXPECT_EQ(map::resolved_terrain::presentation_refresh::tactical_draw_variant(f.grid, &role, 2, 2),
            f.grid.cells[12].variant);
  EXPECT_EQ(f.grid.cells[12].variant, *cache.selector().select_initialized_variant(2, 2, 0, 2, 1, 6));
}

// A 4 x 4 grid walked with a Size width of 2 visits (1, 2), (2, 1), (2, 2),
// (2, 3), (3, 2) and (3, 3), then stops at (3, 4) outside the grid.
TEST_F(RecalcCatalogTest, FinishingLoadedAssetsRefreshesTheWalkedCellsAfterBinding) {
  write_tiles();
  auto store = open();
  const auto t = theater();
  rules::terrain_rules::TerrainRules rules;
  // Each call gives a new grid without a catalog, so the failing case does not inherit a binding
  // from the successful one.
  const auto loaded = [] {
    auto grid = terrain_test::row_major_grid(4, 4);
    for (std::size_t i = 0; i < grid.cells.len(); ++i) grid.cells.at_mut(i).final_tile_index = 0;
    grid.cells.at_mut(2 * 4 + 2).final_tile_index = 6;  // (2, 2): six files
    grid.cells.at_mut(3 * 4 + 3).final_tile_index = 7;  // (3, 3): damaged art
    grid.cells.at_mut(3 * 4 + 3).bridge_facts.raw_flags = 0x2000;
    return grid;
  };

  auto grid = loaded();
  map::tile_variant_selector::TileVariantSelectorCache cache;
  std::uint32_t seed = 11;
  auto context = cache.begin_load([&] { return seed = seed * 1103515245u + 12345u; });
  // The walked cells are scanned for their tiles first, then the catalog and the tile count are
  // bound to the grid, and then the same cells are refreshed, which needs the bound catalog.
  const auto finished = grid.finish_loaded_assets(t, store, rules, nullptr, false, 0, 2, context);
  ASSERT_TRUE(finished) << finished.error().message();

  EXPECT_TRUE(grid.bridge_recalc_catalog);
  EXPECT_EQ(grid.tile_registry_len, 10u);
  for (const auto& [x, y] : {std::pair{1, 2}, {2, 1}, {2, 2}, {2, 3}, {3, 2}, {3, 3}}) {
    EXPECT_TRUE(map::resolved_terrain::presentation_refresh::radar_color_valid(grid, x, y)) << x << "," << y;
  }
  // These cells also hold the readable road tile, so they lack valid colours only because the walk
  // does not reach them.
  for (const auto& [x, y] : {std::pair{0, 0}, {1, 1}, {3, 1}}) {
    EXPECT_FALSE(map::resolved_terrain::presentation_refresh::radar_color_valid(grid, x, y)) << x << "," << y;
  }
  EXPECT_EQ(grid.cells[2 * 4 + 2].variant, *cache.selector().select_initialized_variant(2, 2, 0, 2, 1, 6));
  EXPECT_TRUE(context.generated_table());
  EXPECT_TRUE(grid.cells[3 * 4 + 3].has_damaged_data);
  EXPECT_EQ(grid.cells[2 * 4 + 3].render_offset_x, 3);  // (3, 2): the road tile

  // A walked cell on a tile that cannot be read stops the scan before any
  // binding.
  auto failing = loaded();
  failing.cells.at_mut(1 * 4 + 2).final_tile_index = 2;  // (2, 1)
  // The generator's values do not matter here, since the expected outcome is the error of the
  // missing file.
  auto again = cache.begin_load([] { return 0u; });
  const auto refused = failing.finish_loaded_assets(t, store, rules, nullptr, false, 0, 2, again);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "bridge Recalc tile 2 is unavailable: missing gone.tem");
  EXPECT_FALSE(failing.bridge_recalc_catalog);
  EXPECT_FALSE(failing.tile_registry_len);
  // Cell (1, 2) is walked before the failing (2, 1), yet it has not been refreshed: the failure
  // comes before the first cell is changed.
  EXPECT_FALSE(map::resolved_terrain::presentation_refresh::radar_color_valid(failing, 1, 2));
}

}  // namespace
