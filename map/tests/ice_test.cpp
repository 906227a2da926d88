/*
 * Checks the rules for ice tiles at three levels: sorting tile numbers into kinds, building a
 * catalogue of ice tile prototypes from files, and changing ice cells in a grid. The first test
 * needs numbers alone. The others use a made-up theater whose ice tiles share one small file
 * written during setup. A grid must be given a catalogue before its cells can be recalculated, and
 * set_ice_tile and recalc_ice_cell are separate steps.
 */
#include "map/resolved_terrain/ice.h"

#include <gtest/gtest.h>

#include "tile_catalog_test_support.h"

namespace {

namespace ice = map::resolved_terrain::ice;
using catalog_test::at;
using catalog_test::Cell;
using ice::CellXY;
using ice::IceTiles;
using rules::terrain_rules::as_index;
using rules::terrain_rules::LandType;

TEST(IceTilesTest, PredicatesClassifyTheThreeSets) {
  // The three ice sets start at 100, 200 and 300, water at 10 and shore at 40.
  const IceTiles tiles{{100, 200, 300}, 10, 40};
  using Predicate = bool (IceTiles::*)(std::int32_t) const;
  struct Case {
    const char* name;
    // A pointer to a member function lets one table drive every predicate through the same object.
    Predicate predicate;
    std::vector<std::int32_t> yes;
    std::vector<std::int32_t> no;
  };
  // Read each number as an offset from its set's start: 0 to 15 is crackable, 16 is cracked and 17
  // to 63 are edge pieces. Water covers 14 tiles (10 to 23) and shore 42 (40 to 81). Most samples
  // sit on either side of such a limit. The ice range of breakable runs from 100 to 363 without a
  // break, so 180 counts although it lies between two sets.
  const Case cases[] = {
      {"is_base", &IceTiles::is_base, {100, 200, 300}, {101, 99}},
      {"is_cracked", &IceTiles::is_cracked, {116, 216, 316}, {115, 117}},
      {"is_crackable", &IceTiles::is_crackable, {100, 115, 315}, {99, 116}},
      {"solidifies", &IceTiles::solidifies, {101, 116, 316}, {100, 117}},
      {"is_smoothed_family", &IceTiles::is_smoothed_family, {100, 116}, {99, 117}},
      {"is_edge_piece", &IceTiles::is_edge_piece, {117, 163, 317}, {116, 164}},
      {"edge_eligible", &IceTiles::edge_eligible, {10, 23, 117, 363}, {9, 24, 116}},
      {"edge_solid", &IceTiles::edge_solid, {24, 82, 116}, {10, 40, 81, 117}},
      {"is_shore", &IceTiles::is_shore, {40, 81}, {39, 82}},
      {"breakable", &IceTiles::breakable, {10, 23, 100, 180, 363}, {24, 99, 364}},
      {"smooth_open", &IceTiles::smooth_open, {99, 116, 199, 216, 316}, {100, 115, 200, 315}},
      {"smooth_eligible", &IceTiles::smooth_eligible, {100, 115, 200, 300, 315}, {99, 116, 150, 216, 250, 316}},
      // The third set never counts for growth.
      {"grow_candidate", &IceTiles::grow_candidate, {101, 162, 201, 262}, {100, 116, 163, 216, 301, 310}},
      {"grow_refreezes", &IceTiles::grow_refreezes, {117, 200, 217, 301}, {116, 201, 216}},
  };
  for (const Case& c : cases) {
    for (const std::int32_t t : c.yes) EXPECT_TRUE((tiles.*c.predicate)(t)) << c.name << " " << t;
    for (const std::int32_t t : c.no) EXPECT_FALSE((tiles.*c.predicate)(t)) << c.name << " " << t;
  }

  // With 0, offsets 0 and 1 are settled and 2 is not; with 2, offset 3 is settled and 1 is not.
  EXPECT_TRUE(tiles.smooth_settled(100, 0) && tiles.smooth_settled(201, 0));
  EXPECT_FALSE(tiles.smooth_settled(102, 0));
  EXPECT_TRUE(tiles.smooth_settled(103, 2) && tiles.smooth_settled(303, 2));
  EXPECT_FALSE(tiles.smooth_settled(101, 2));

  // Without a water set the range starts at -1.
  const IceTiles dry{{100, 200, 300}, -1, -1};
  // Fourteen tiles counted from -1 end at 12, so ordinary tiles 0 to 12 pass as water and 13 does
  // not.
  for (const std::int32_t t : {0, 12}) EXPECT_TRUE(dry.edge_eligible(t) && dry.breakable(t)) << t;
  EXPECT_FALSE(dry.edge_eligible(13) || dry.breakable(13));
}

// Tiles: 0 clear, 1 to 14 water, 15 to 56 shore, then the three ice sets
// from 57, 121 and 185, the second Morphable, all from one file.
constexpr std::array<std::uint16_t, 3> kIceSets = {57, 121, 185};

map::theater::TheaterData ice_theater() {
  // The tile counts must add up to the starts in kIceSets: 1 + 14 + 42 = 57, then 64 more each for
  // 121 and 185. The total is 249 tiles, the last one being 248.
  auto theater = catalog_test::theater_of({{1}, {14}, {42}, {64}, {64, true}, {64}});
  theater.ice_sets = kIceSets;
  theater.tile_keys.water_base = 1;
  theater.tile_keys.shore = 15;
  for (std::size_t t = kIceSets[0]; t < theater.tilesets.len(); ++t) theater.tilesets.file_names[t] = "ice.tem";
  return theater;
}

class IceCatalogTest : public catalog_test::TileCatalogTest {
 protected:
  void SetUp() override {
    TileCatalogTest::SetUp();
    store_test::write_file(root_ / "ice.tem",
                           tmp_test::write_tmp(1, 1, 8, 4, {Cell{.height_level = 1, .land_type = 1}}));
  }
  // The store is opened anew for each build and lives only for the length of the call.
  std::optional<ice::IceCatalog> catalog(const map::theater::TheaterData& theater) {
    auto store = open();
    return ice::build_ice_catalog(&theater, &store, nullptr);
  }
};

TEST_F(IceCatalogTest, CatalogHoldsEveryIceTile) {
  auto theater = ice_theater();
  const auto built = catalog(theater);
  ASSERT_TRUE(built.has_value());
  EXPECT_EQ(built->tiles, (IceTiles{{57, 121, 185}, 1, 15}));
  EXPECT_FALSE(built->bundled);
  // Three sets of 64, one after the other, so a prototype's index is the set's number times 64
  // plus the offset.
  ASSERT_EQ(built->prototypes.size(), 192u);
  // Index 5 is tile 62 and index 81 is tile 138. Both come from the same file, so the difference
  // in land type comes from the tile's place in its set.
  EXPECT_EQ(built->prototypes[5].metadata.land_type, as_index(LandType::Ice));
  EXPECT_EQ(built->prototypes[64 + 17].metadata.land_type, as_index(LandType::Water));  // an edge piece
  // Index 64 opens the second set, the Morphable one, and 128 opens the third, which is not.
  EXPECT_TRUE(built->prototypes[64].accepts_smudge);
  EXPECT_FALSE(built->prototypes[128].accepts_smudge);

  theater.load_mode = map::theater::TheaterLoadMode::IcePack;
  // Until a catalogue is assigned, the grid reports no ice tiles at all.
  auto grid = catalog_test::uniform_grid(2, 2, 0, 0);
  EXPECT_FALSE(ice::uses_bundled_ice(grid));
  EXPECT_TRUE(ice::ice_atlas_tiles(grid).empty());
  EXPECT_FALSE(ice::ice_tiles(grid).has_value());
  grid.ice_catalog = catalog(theater);
  EXPECT_TRUE(ice::uses_bundled_ice(grid));
  EXPECT_EQ(ice::ice_tiles(grid), built->tiles);
  const auto atlas = ice::ice_atlas_tiles(grid);
  ASSERT_EQ(atlas.size(), 192u);
  // The list runs from 57 to 57 + 192 - 1 = 248.
  EXPECT_EQ(atlas.front(), 57);
  EXPECT_EQ(atlas.back(), 248);

  auto no_sets = ice_theater();
  no_sets.ice_sets.reset();
  EXPECT_FALSE(catalog(no_sets).has_value());
  auto missing = ice_theater();
  // One missing file, here that of the very last tile, is enough to refuse the whole catalogue.
  missing.tilesets.file_names[248] = "absent.tem";
  EXPECT_FALSE(catalog(missing).has_value());
  auto store = open();
  EXPECT_FALSE(ice::build_ice_catalog(&theater, nullptr, nullptr).has_value());
}

TEST_F(IceCatalogTest, CellOperationsWriteTheTileAndKeepTheBridge) {
  auto grid = catalog_test::uniform_grid(4, 4, 0, 2);
  grid.ice_catalog = catalog(ice_theater());
  auto& bridged = at(grid, 1, 1);
  // Tile 126 has offset 5 in the second set, so it is plain ice and accepts smudges.
  bridged.final_tile_index = 121 + 5;
  bridged.final_sub_tile = 3;
  bridged.has_bridge_deck = true;
  bridged.bridge_deck_level = 6;
  bridged.bridge_layer = map::resolved_terrain::bridge_layer::BridgeLayer{};
  bridged.bridge_facts.raw_flags = 0x100;
  bridged.overlay_blocks = true;

  EXPECT_EQ(ice::ice_tile_at(grid, 1, 1), 126);
  EXPECT_EQ(ice::ice_tile_at(grid, -1, 0), 0xFFFF);
  // Row order with a width of 4: 1 * 4 + 1 = 5, the same index used for the radar colour below.
  EXPECT_EQ(ice::ice_cell_index(grid, 1, 1), 5u);
  EXPECT_FALSE(ice::ice_cell_index(grid, 0, 9).has_value());

  // This has to be a copy, since recalculation changes the cell in place and a reference would
  // show the new values.
  const auto before = at(grid, 1, 1);
  EXPECT_EQ(ice::recalc_ice_cell(grid, 1, 1), (CellXY{1, 1}));
  const auto& after = at(grid, 1, 1);
  EXPECT_EQ(after.land_type, as_index(LandType::Ice));
  // The height comes from the tile file's cell, which has level 1.
  EXPECT_EQ(after.template_height, 1);
  EXPECT_TRUE(after.accepts_smudge);
  EXPECT_EQ(after.final_sub_tile, 3);
  // The overlay's block is cleared while the bridge fields around it are kept.
  EXPECT_FALSE(after.overlay_blocks);
  EXPECT_TRUE(after.has_bridge_deck);
  EXPECT_EQ(after.bridge_deck_level, 6);
  EXPECT_EQ(after.bridge_layer, before.bridge_layer);
  EXPECT_EQ(after.bridge_facts, before.bridge_facts);
  EXPECT_TRUE(grid.radar_color_valid.get()[5]);

  // Writing a tile changes the tile alone; a tile outside the sets is not
  // re-derived.
  EXPECT_EQ(ice::set_ice_tile(grid, 2, 1, 60, false), (CellXY{2, 1}));
  // Tile 60 is ice, yet the template height stays 0 until the cell is recalculated.
  EXPECT_EQ(at(grid, 2, 1).final_tile_index, 60);
  EXPECT_EQ(at(grid, 2, 1).template_height, 0);
  // A sub-tile of 4 is set first so that the reset to 0 made by the next call can be seen.
  at(grid, 3, 1).final_sub_tile = 4;
  ice::set_ice_tile(grid, 3, 1, 7, true);
  EXPECT_EQ(at(grid, 3, 1).final_sub_tile, 0);
  // Tile 7 is water, outside the three sets, so recalculating returns nothing and leaves the cell
  // equal to this copy.
  const auto plain = at(grid, 3, 1);
  EXPECT_FALSE(ice::recalc_ice_cell(grid, 3, 1).has_value());
  EXPECT_EQ(at(grid, 3, 1), plain);
  EXPECT_FALSE(ice::set_ice_tile(grid, 4, 0, 60, true).has_value());
  EXPECT_FALSE(ice::recalc_ice_cell(grid, -1, -1).has_value());

  // Cell 2,1 still holds ice tile 60, so the empty result comes from the absent catalogue and not
  // from the tile.
  grid.ice_catalog.reset();
  EXPECT_FALSE(ice::recalc_ice_cell(grid, 2, 1).has_value());
}

}  // namespace
