/*
 * Exercises the passes that run over a terrain grid once its cells are resolved: animation order,
 * level span, bridge decks, cliff-back rock and the catalogs bound from tile files. Some tests
 * call a pass directly on hand-made cells, others run a whole grid build and read the effect from
 * the cells and the log. The log capture is shared state, so tests that check messages drain it
 * just before the call they examine. The fixture lower down supplies a theater whose last three
 * tiles are faulty in different ways.
 */
#include "map/resolved_terrain/finishing_passes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/tests/store_test_support.h"
#include "map_file_test_writer.h"
#include "rules/ini_parser.h"
#include "rules/overlay_types.h"
#include "tile_catalog_test_support.h"

namespace {

namespace fp = map::resolved_terrain::finishing_passes;
namespace gb = map::resolved_terrain::grid_build;
using map::map_file::MapFile;
using map::resolved_terrain::bridge_layer::BridgeDirection;
using map::resolved_terrain::bridge_layer::BridgeLayer;
using map::resolved_terrain::terrain_cell::LevelSpan;
using map::resolved_terrain::terrain_cell::ResolvedTerrainCell;
using map::resolved_terrain::terrain_cell::TerrainTileAnimation;
using packed_test::Bytes;
using rules::terrain_rules::LandType;

// Records for every cell of 1..w x 1..h at `level`, with the given levels
// laid over.
MapFile block_map(std::uint16_t w, std::uint16_t h, std::uint8_t level,
                  const std::vector<std::tuple<std::uint16_t, std::uint16_t, std::uint8_t>>& levels = {}) {
  std::vector<Bytes> records;
  for (std::uint16_t y = 1; y <= h; ++y) {
    for (std::uint16_t x = 1; x <= w; ++x) {
      std::uint8_t l = level;
      // The loop does not stop at a match, so the last entry for a repeated coordinate wins.
      for (const auto& [lx, ly, ll] : levels) {
        if (lx == x && ly == y) l = ll;
      }
      records.push_back(packed_test::cell_record(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0, 0, l));
    }
  }
  // The declared size stays 20 by 20 whatever block is asked for; the records alone decide which
  // cells have data.
  auto map = MapFile::from_ini(packed_test::ini("[Map]\nSize=0,0,20,20\n" + map_file_test::iso_pack(records)));
  if (!map) ADD_FAILURE() << map.error().message();
  return std::move(*map);
}

// Types OV0 to OV{count - 1}; `animated` has a cell animation.
rules::overlay_types::OverlayTypeRegistry registry_with_anim(std::size_t count, std::size_t animated,
                                                             const rules::terrain_rules::TerrainRules& terrain) {
  using rules::native_processing::processed_layers::OverlayTypeState;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < count; ++i) names.push_back("OV" + std::to_string(i));
  const std::vector<rules::object_image::ObjectImageState> images(count);
  std::vector<OverlayTypeState> states;
  for (std::size_t i = 0; i < count; ++i) {
    // An index of count or more leaves every type without an animation.
    const auto anim = i == animated ? std::optional<std::string_view>("spark") : std::nullopt;
    states.push_back(OverlayTypeState{names[i], 1, false, anim, images[i], std::nullopt});
  }
  return rules::overlay_types::OverlayTypeRegistry::from_states(states, rules::ini_parser::IniFile::load_plain(""),
                                                                terrain);
}

// Taking the lines empties the capture, so a second call cannot find a message from the same run.
// Collect everything to be checked in one call, or build again.
bool logged(std::string_view text) {
  bool found = false;
  for (const auto& line : test_log::capture().take()) {
    found |= line.message == text;
  }
  return found;
}

TEST(FinishingPassesTest, AnimationsSortBackToFrontAndLevelSpanStartsAtZero) {
  // A and D share their first two values and must keep their input order, so the sort has to be
  // stable. B at 1, 3 goes before A at 3, 1 although both pairs add up to 4.
  std::vector<TerrainTileAnimation> animations = {
      {3, 1, "A", 0, 0, 0, 0}, {1, 3, "B", 0, 0, 0, 0}, {0, 0, "C", 0, 0, 0, 0}, {3, 1, "D", 0, 0, 0, 0}};
  fp::sort_tile_animations(animations);
  std::string order;
  for (const auto& a : animations) order += a.anim_name;
  EXPECT_EQ(order, "CBAD");

  std::vector<ResolvedTerrainCell> cells(3);
  for (auto& cell : cells) cell.level = 2;
  // All three cells are at level 2, yet the span begins at 0, because zero is counted in even when
  // no cell has it.
  EXPECT_EQ(fp::level_span_of(cells), (LevelSpan{0, 2}));
  cells[0].bridge_facts.fixed_deck_level = 1;    // base -3
  cells[1].bridge_facts.fixed_deck_level = 200;  // base 196 fits no byte
  cells[2].level = 0xFE;                         // -2
  // The lower bound is the deck at 1 minus 4, which beats the -2 of the third cell. The 196 is
  // left out, so the upper bound stays at 2.
  EXPECT_EQ(fp::level_span_of(cells), (LevelSpan{-3, 2}));
}

// Four cells at level 3 cover the outcomes: both flag bits give a deck at 3 + 4 = 7, the 0x080 bit
// alone changes nothing, a low bridge is left as it is, and a high bridge without flags loses its
// deck.
TEST(FinishingPassesTest, BridgeCorrectionFollowsTheStampedFlags) {
  gb::GridBuildWork work;
  work.cells.resize(4);
  for (auto& cell : work.cells) cell.level = 3;
  work.cells[0].bridge_facts.raw_flags = 0x180;
  work.cells[1].bridge_facts.raw_flags = 0x080;
  work.cells[2].bridge_facts.family = map::bridge_facts::BridgeStampFamily::Nesw;
  work.cells[2].bridge_layer = BridgeLayer{3, BridgeDirection::Low};
  work.cells[2].has_bridge_deck = true;
  work.cells[2].bridge_deck_level = 3;
  work.cells[3].bridge_facts.family = map::bridge_facts::BridgeStampFamily::Nesw;
  work.cells[3].bridge_layer = BridgeLayer{7, BridgeDirection::EastWest};
  work.cells[3].has_bridge_deck = true;
  work.cells[3].bridge_deck_level = 7;
  // Copied before the pass, which edits the cells in place, so that whole cells can be compared
  // afterwards.
  const auto owner_only = work.cells[1];
  const auto low = work.cells[2];
  fp::correct_bridge_cells(work);
  EXPECT_EQ(work.cells[0].bridge_facts.fixed_deck_level, 7);
  EXPECT_TRUE(work.cells[0].has_bridge_deck);
  EXPECT_EQ(work.cells[1], owner_only);
  EXPECT_EQ(work.cells[2], low);
  EXPECT_FALSE(work.cells[3].has_bridge_deck);
  // With the deck gone, the deck level falls back to the ground level of the cell.
  EXPECT_EQ(work.cells[3].bridge_deck_level, 3);
}

TEST(FinishingPassesTest, HighBridgeOverlaysAreStampedAndTheirDecksRecovered) {
  // The ground is at level 2 except under the east end of the three-overlay run, which is at 1.
  // That gives the two deck rules different answers: 1 + 4 = 5 from the lower end against 2 + 4 =
  // 6 from the cell itself.
  MapFile map = block_map(6, 6, 2, {{4, 5, 1}});
  map.overlay_entries = {{2, 5, 24, 0}, {3, 5, 24, 0}, {4, 5, 24, 0}};
  const rules::terrain_rules::TerrainRules rules;
  test_log::capture().take();
  const auto grid = gb::build(map, nullptr, nullptr, &rules, nullptr, false, 0);
  // Cells are stored row by row, so (3, 5), the middle of the run, is at 5 * width + 3.
  const std::size_t anchor = 5 * grid.width + 3;
  // The stamped value contains both bits of 0x180, the pair that the correction pass needs to keep
  // a high deck.
  EXPECT_EQ(grid.cells[anchor].bridge_facts.raw_flags, 0x11B80u);
  // The run's lower end plus 4, over the stamp fix-up's level + 4.
  EXPECT_EQ(grid.cells[5 * grid.width + 2].bridge_facts.fixed_deck_level, 5);
  EXPECT_EQ(grid.cells[anchor].bridge_facts.fixed_deck_level, 5);
  // Neither (3, 4) nor (3, 3) holds an overlay: a stamp reaches past its own cell, which is also
  // why three overlays yield 12 deck cells.
  EXPECT_EQ(grid.corrected_high_bridge_deck_at(4 * grid.width + 3), 5);
  EXPECT_TRUE(grid.cells[3 * grid.width + 3].has_bridge_deck);
  EXPECT_TRUE(grid.cells[anchor].bridge_transition);
  EXPECT_TRUE(logged("ResolvedTerrain: 12 bridge deck cells (12 high, 0 low)"));

  // Deferred stamps leave the flags to the caller.
  gb::GridBuildInputs deferred{.terrain_rules = &rules, .bridge_stamps_deferred = true};
  const auto unstamped = gb::build_with_variant_selector_and_shared_dummy(map, deferred);
  EXPECT_EQ(unstamped.cells[anchor].bridge_facts.raw_flags, 0u);
  EXPECT_FALSE(unstamped.cells[anchor].bridge_facts.fixed_deck_level.has_value());

  // With overlay types, an overlay without a cell animation stamps only when
  // it has a shape; each overlay is probed once.
  const auto registry = registry_with_anim(240, 237, rules);
  // Records the calls as well as answering them, since the number of probes is part of what is
  // tested.
  std::vector<std::string> probed;
  gb::GridBuildInputs typed{.terrain_rules = &rules, .overlay_types = &registry};
  typed.overlay_shape = [&](std::string_view name, std::string_view theater) {
    probed.push_back(std::string(name) + "/" + std::string(theater));
    return false;
  };
  // This type is the one with a cell animation, so it must stamp without its shape being asked
  // for.
  map.overlay_entries.push_back({5, 2, 237, 0});
  const auto shapeless = gb::build_with_variant_selector_and_shared_dummy(map, typed);
  // Three overlays of type 24 lead to a single probe, and OV237 to none.
  EXPECT_EQ(probed, (std::vector<std::string>{"OV24/TEMPERATE"}));
  EXPECT_EQ(shapeless.cells[anchor].bridge_facts.raw_flags, 0u);
  EXPECT_EQ(shapeless.cells[2 * grid.width + 5].bridge_facts.raw_flags, 0x11B80u);
  typed.overlay_shape = [](std::string_view, std::string_view) { return true; };
  EXPECT_EQ(gb::build_with_variant_selector_and_shared_dummy(map, typed).cells[anchor].bridge_facts.raw_flags,
            0x11B80u);
}

TEST(FinishingPassesTest, CliffBackRockOnlyWithValueTwo) {
  // (3, 2) stands four levels above its six back neighbours (3, 3), (4, 2),
  // (2, 1), (4, 1), (2, 3) and (1, 0), the last a filled cell.
  const MapFile map = block_map(5, 5, 0, {{3, 2, 4}});
  const rules::terrain_rules::TerrainRules rules;
  test_log::capture().take();
  // The last argument is the cliff-back value; the same map is built again below with 1, where no
  // cell may change.
  const auto rocky = gb::build(map, nullptr, nullptr, &rules, nullptr, false, 2);
  const auto& cell = *rocky.cell(3, 3);
  EXPECT_EQ(cell.land_type, as_index(LandType::Rock));
  EXPECT_EQ(cell.base_land_type, as_index(LandType::Rock));
  EXPECT_EQ(cell.speed_costs, rules.row(LandType::Rock).speed_costs);
  EXPECT_TRUE(cell.ground_walk_blocked && cell.base_build_blocked);
  EXPECT_EQ(cell.zone_type, 6);
  // Only the low cells behind the cliff turn to rock; the raised cell keeps its land type.
  EXPECT_EQ(rocky.cell(3, 2)->land_type, as_index(LandType::Clear));
  EXPECT_TRUE(logged("ResolvedTerrain: 6 cells marked impassable by CliffBackImpassability"));

  const auto plain = gb::build(map, nullptr, nullptr, &rules, nullptr, false, 1);
  EXPECT_EQ(plain.cell(3, 3)->land_type, as_index(LandType::Clear));
  EXPECT_EQ(plain.cell(3, 3)->zone_type, 0);
}

// One set of 64 tiles from one file serves as cliffs, slope pieces, clear
// tile, ramps and the three ice sets; tile 64 has no name, 65 no file and
// 66 an unreadable one.
class TileCatalogBindingTest : public catalog_test::TileCatalogTest {
 protected:
  // The base set-up runs first, as the writes below go into root_.
  void SetUp() override {
    TileCatalogTest::SetUp();
    full_tile(0, 2, 1, catalog_test::Cell{});
    store_test::write_file(root_ / "bad.tem", store_test::text("not a template"));
    // Two sets of 64 and 3 tiles give indices 0 to 66, so the three faulty tiles form the second
    // set.
    theater_ = catalog_test::theater_of({{64}, {3}});
    auto& sets = theater_.tilesets;
    for (std::size_t t = 0; t < 64; ++t) sets.file_names[t] = catalog_test::file_of(0);
    // Tile 0 alone gets variants. Together with its main file they make the total of 3 checked
    // below, while tile 1 has a total of 1.
    sets.variant_file_names[0] = {"a.tem", "b.tem"};
    sets.file_names[64].reset();
    sets.file_names[65] = "absent.tem";
    sets.file_names[66] = "bad.tem";
    // Cliffs, slopes and ice are all pointed at set 0, and the clear tile and ramps at tile 0, so
    // that each catalog finds readable tiles without further files.
    theater_.cliff_ranges.destroyable_cliffs = 0;
    theater_.slope_set_pieces = 0;
    theater_.tile_keys.clear = 0;
    theater_.tile_keys.ramp_base = 0;
    theater_.ice_sets = std::array<std::uint16_t, 3>{0, 0, 0};
  }
  map::theater::TheaterData theater_;
};

TEST_F(TileCatalogBindingTest, BindsDrawHeightsAndCatalogsOnlyForAGridWithCells) {
  const auto store = open();
  gb::GridBuildInputs inputs;
  inputs.theater = &theater_;
  inputs.store = &store;
  auto grid = catalog_test::uniform_grid(2, 2, 0, 0);
  test_log::capture().take();
  fp::bind_tile_catalogs(grid, inputs);

  const auto& heights = grid.native_tmp_draw_heights.get();
  // The faulty tiles 64 to 66 get no entry, and each adds one warning, in tile order.
  EXPECT_EQ(heights.size(), 64u);
  ASSERT_TRUE(heights.contains(0));
  EXPECT_EQ(heights.at(0).subtiles.size(), 2u);
  EXPECT_EQ(heights.at(0).total_file_count, 3);
  EXPECT_EQ(heights.at(1).total_file_count, 1);
  const auto lines = warnings();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "TMP draw dimensions unavailable: tile 64 has no registered filename");
  EXPECT_EQ(lines[1], "TMP draw dimensions unavailable: tile 65 asset absent.tem is missing");
  EXPECT_TRUE(lines[2].starts_with("TMP draw dimensions unavailable for bad.tem: ")) << lines[2];
  EXPECT_TRUE(grid.destroyable_cliff_catalog.has_value());
  EXPECT_TRUE(grid.deformation_catalog.has_value());
  EXPECT_TRUE(grid.ice_catalog.has_value());

  // Without a store nothing binds; without cells nothing is kept.
  auto storeless = catalog_test::uniform_grid(2, 2, 0, 0);
  inputs.store = nullptr;
  fp::bind_tile_catalogs(storeless, inputs);
  EXPECT_TRUE(storeless.native_tmp_draw_heights.get().empty());
  EXPECT_FALSE(storeless.destroyable_cliff_catalog || storeless.deformation_catalog || storeless.ice_catalog);
  inputs.store = &store;
  // The grid was bound above, so this also checks that a second binding clears the old heights and
  // catalogs instead of leaving them behind.
  grid.cells = map::resolved_terrain::terrain_cells::TerrainCells{};
  // Read before the call, because the emptied heights must carry a different version than the
  // filled ones.
  const auto version = grid.native_tmp_draw_heights.version();
  fp::bind_tile_catalogs(grid, inputs);
  EXPECT_TRUE(grid.native_tmp_draw_heights.get().empty());
  EXPECT_NE(grid.native_tmp_draw_heights.version(), version);
  EXPECT_FALSE(grid.destroyable_cliff_catalog || grid.deformation_catalog || grid.ice_catalog);
}

TEST_F(TileCatalogBindingTest, ASecondBindingKeepsTheBurrowingPermissionsAndTheBridgeCatalogNeedsAStore) {
  const auto store = open();
  const rules::terrain_rules::TerrainRules rules;
  auto grid = catalog_test::uniform_grid(2, 2, 0, 0);
  grid.bind_asset_catalogs(&theater_, nullptr, &rules, nullptr, false, 0);
  EXPECT_FALSE(grid.bridge_recalc_catalog);  // theater and rules, but no store
  ASSERT_TRUE(grid.tile_burrowing_permissions);
  EXPECT_EQ(grid.tile_burrowing_permissions->size(), theater_.tilesets.len());
  // A single entry cannot come from a theater of 67 tiles, so finding it after the second binding
  // proves that existing permissions are not computed again.
  grid.tile_burrowing_permissions = std::vector<bool>{false};
  test_log::capture().take();
  grid.bind_asset_catalogs(&theater_, &store, &rules, nullptr, false, 0);
  EXPECT_EQ(grid.tile_burrowing_permissions, std::vector<bool>{false});
  EXPECT_TRUE(grid.bridge_recalc_catalog);
}

TEST_F(TileCatalogBindingTest, MapTilesExistOnlyWhenEveryUsedTileHasItsFile) {
  const auto store = open();
  const auto map_of = [](std::vector<std::int32_t> tiles) {
    std::vector<Bytes> records;
    for (std::size_t i = 0; i < tiles.size(); ++i) {
      // Each listed tile gets a cell of its own along row 1, starting at x = 1.
      records.push_back(packed_test::cell_record(static_cast<std::int16_t>(i + 1), 1, tiles[i]));
    }
    auto map = MapFile::from_ini(packed_test::ini("[Map]\nSize=0,0,20,20\n" + map_file_test::iso_pack(records)));
    if (!map) ADD_FAILURE() << map.error().message();
    return std::move(*map);
  };
  // 0xFFFF stands for no tile here and is skipped, so a map with nothing else passes.
  EXPECT_TRUE(fp::map_tiles_exist(map_of({0xFFFF, 0xFFFF}), theater_, store));
  EXPECT_TRUE(fp::map_tiles_exist(map_of({1, 0xFFFF, 1, 63}), theater_, store));
  EXPECT_TRUE(fp::map_tiles_exist(map_of({66}), theater_, store));  // present, even unreadable
  EXPECT_FALSE(fp::map_tiles_exist(map_of({1, 64}), theater_, store));
  // The missing file comes first in this list and last in the one before, so a good tile on either
  // side must not hide it.
  EXPECT_FALSE(fp::map_tiles_exist(map_of({65, 1}), theater_, store));
}

}  // namespace
