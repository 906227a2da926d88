/*
 * Checks terrain deformation on a small made-up theater: how its tile catalog is built, how
 * stamped cells rewrite a grid, and which cells count as diggable. The fixture writes the clear
 * and ramp tiles that the catalog reads, and the stamp tests then put that catalog on a grid,
 * because both the switch and the stamp do nothing without it. The diggable test stands apart and
 * works on bare grids with no tile files.
 */
#include "map/resolved_terrain/deformation.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>

#include "tile_catalog_test_support.h"

namespace {

namespace deformation = map::resolved_terrain::deformation;
using catalog_test::at;
using catalog_test::Cell;
using deformation::CellXY;
using map::corner_heights::FinalCell;
using map::resolved_terrain::terrain_cell::ResolvedTerrainCell;
using rules::terrain_rules::as_index;
using rules::terrain_rules::LandType;

// Tiles: 0 clear; 1 to 18 the ramps of slope types 1 to 18; 19 rough and
// 20 to 35 its transitions; 36 on a Morphable set.
constexpr std::int32_t kRough = 19;
constexpr std::int32_t kRoughLat = 20;
constexpr std::size_t kTiles = 37;

// The four sets hold 1, 18, 17 and 1 tiles and run on from each other: 0, 1 to 18, 19 to 35, and
// 36. The keys must agree with those bounds, so a new set size means new constants and a new
// kTiles.
map::theater::TheaterData deformation_theater() {
  auto theater = catalog_test::theater_of({{1}, {18}, {17}, {1, true}});
  theater.tile_keys.clear = 0;
  theater.tile_keys.ramp_base = 1;
  theater.tile_keys.rough = kRough;
  theater.tile_keys.rough_lat = kRoughLat;
  return theater;
}

class DeformationTest : public catalog_test::TileCatalogTest {
 protected:
  void SetUp() override {
    TileCatalogTest::SetUp();
    full_tile(0, 1, 1, Cell{.land_type = 0});
    // Tile 1 + k carries slope k + 1, so a ramp's tile number equals its slope type. The stamp
    // test later reads land type 14 back as Rough.
    for (std::uint8_t k = 0; k < 18; ++k)
      full_tile(1 + k, 1, 1, Cell{.land_type = 14, .slope_type = std::uint8_t(k + 1)});
  }
  // The store lives only for this call while tests go on using the catalog, so the catalog must
  // not depend on the store once built.
  std::optional<deformation::DeformationCatalog> catalog(const map::theater::TheaterData& theater) {
    auto store = open();
    return deformation::build_deformation_catalog(&theater, &store, nullptr);
  }
};

TEST_F(DeformationTest, CatalogHoldsTheClearTileAndEighteenRamps) {
  const auto built = catalog(deformation_theater());
  ASSERT_TRUE(built.has_value());
  EXPECT_EQ(built->clear_tile, 0);
  EXPECT_EQ(built->ramp_base, 1);
  ASSERT_EQ(built->ramps.size(), 18u);
  // Ramps count from 0 and slopes from 1, so index 4 is slope 5.
  EXPECT_EQ(built->ramps[4].metadata.slope_type, 5);
  EXPECT_EQ(built->clear.metadata.land_type, as_index(LandType::Clear));
  EXPECT_EQ(built->slope_config, (map::lat::SlopeFixupConfig{1, -1}));
  // Clear, the ramps, the rough ground with its transitions and the 20
  // slope fix-up tiles from the ramp base: 0 to 35, once each.
  std::vector<std::uint16_t> expected(36);
  std::iota(expected.begin(), expected.end(), std::uint16_t{0});
  EXPECT_EQ(built->tile_ids(), expected);

  struct Case {
    const char* name;
    std::function<void(map::theater::TheaterData&)> change;
  };
  // Each change breaks one thing the build needs, and the build must then fail as a whole instead
  // of giving a partial catalog. File name 18 is the ramp of slope 18; a ramp base of 30 would
  // need tiles 30 to 47, while the list ends at 36.
  const Case cases[] = {
      {"no clear tile", [](auto& t) { t.tile_keys.clear.reset(); }},
      {"no ramp base", [](auto& t) { t.tile_keys.ramp_base.reset(); }},
      {"clear tile without a name", [](auto& t) { t.tilesets.file_names[0].reset(); }},
      {"last ramp missing", [](auto& t) { t.tilesets.file_names[18] = "absent.tem"; }},
      {"ramps past the tile list", [](auto& t) { t.tile_keys.ramp_base = 30; }},
  };
  for (const Case& c : cases) {
    auto theater = deformation_theater();
    c.change(theater);
    EXPECT_FALSE(catalog(theater).has_value()) << c.name;
  }
  auto store = open();
  EXPECT_FALSE(deformation::build_deformation_catalog(nullptr, &store, nullptr).has_value());
}

TEST_F(DeformationTest, SwitchNeedsTheCatalog) {
  auto grid = catalog_test::uniform_grid(2, 2, 0, 0);
  // Set without a catalog, the switch reads as off, but it is remembered: once a catalog is
  // assigned it reads as on with no second call.
  deformation::set_terrain_deformation(grid, true);
  EXPECT_FALSE(deformation::terrain_deformation(grid));
  EXPECT_FALSE(deformation::deformation_tiles(grid).has_value());
  grid.deformation_catalog = catalog(deformation_theater());
  EXPECT_TRUE(deformation::terrain_deformation(grid));
  EXPECT_EQ(deformation::deformation_tiles(grid), (std::pair<std::int32_t, std::int32_t>{0, 1}));
  deformation::set_terrain_deformation(grid, false);
  EXPECT_FALSE(deformation::deformation_tiles(grid).has_value());

  // Without a catalog a stamp changes nothing.
  grid.deformation_catalog.reset();
  // The first field says whether the cell was matched; the last three are x, y and level.
  const FinalCell flat{true, 0, 0, 0, 0, 3};
  EXPECT_TRUE(deformation::stamp_deformation(grid, std::span(&flat, 1)).empty());
  EXPECT_EQ(grid.cells[0].level, 0);
}

TEST_F(DeformationTest, StampWritesMatchedCellsThenFixesTheirNeighbourhood) {
  auto grid = catalog_test::uniform_grid(6, 6, kRough, 2);
  grid.deformation_catalog = catalog(deformation_theater());
  // The stamp must reset both of these on a cell it rewrites.
  at(grid, 2, 2).overlay_blocks = true;
  at(grid, 2, 2).bridge_facts.raw_flags = 0x100;
  const std::vector<FinalCell> requests = {
      {true, 0, 0, 2, 2, 1},                            // flat
      {false, 0, 0, 3, 3, 1},                           // not matched
      {true, 19, 19, 4, 4, 1},                          // no 19th ramp
      {true, 0, 0, 10, 1, 1},                           // off the map
      {true, 0, 0, -1, 0, 1},  {true, 5, 5, 3, 2, -1},  // a ramp, lower than any level before
      {true, 0, 0, 2, 2, 1},                            // the same cell again
  };
  // Four of the seven requests are dropped without stopping the others. The neighbours follow
  // stamped cell by stamped cell, in the order y - 1, x + 1, y + 1, x - 1, leaving out cells that
  // were stamped: around (2, 2) that gives (2, 1), (2, 3), (1, 2).
  const auto touched = deformation::stamp_deformation(grid, requests);
  // The stamped cells in order, repeats kept, then the rough cells beside
  // them that took transitions.
  EXPECT_EQ(touched, (std::vector<CellXY>{{2, 2}, {3, 2}, {2, 2}, {2, 1}, {2, 3}, {1, 2}, {3, 1}, {4, 2}, {3, 3}}));
  // The offset tells which side meets other ground: 4 for y + 1, 8 for x - 1, and 1 for y - 1 as
  // at (3, 3) below. Cell (2, 1) has the stamped (2, 2) at y + 1, so it takes 20 + 4 = 24.
  EXPECT_EQ(at(grid, 2, 1).final_tile_index, kRoughLat + 4);
  EXPECT_EQ(at(grid, 4, 2).final_tile_index, kRoughLat + 8);

  const ResolvedTerrainCell& flat = at(grid, 2, 2);
  EXPECT_EQ(flat.final_tile_index, 0);
  EXPECT_EQ(flat.level, 1);
  EXPECT_EQ(flat.land_type, as_index(LandType::Clear));
  EXPECT_FALSE(flat.overlay_blocks);
  EXPECT_EQ(flat.bridge_facts.raw_flags, 0u);
  const ResolvedTerrainCell& ramp = at(grid, 3, 2);
  EXPECT_EQ(ramp.final_tile_index, 5);
  EXPECT_EQ(ramp.slope_type, 5);
  // The level sits in an unsigned byte, so -1 is stored as 255 and needs the signed cast.
  EXPECT_EQ(static_cast<std::int8_t>(ramp.level), -1);
  EXPECT_EQ(ramp.land_type, as_index(LandType::Rough));
  EXPECT_TRUE(ramp.has_ramp);
  EXPECT_EQ(grid.level_span.min, -1);
  EXPECT_TRUE(grid.radar_color_valid.get()[2 * 6 + 3]);
  // Neither cell was stamped. (3, 3) still changes tile as a neighbour of the ramp, but the fix-up
  // leaves its level at 2.
  for (const auto& [x, y] : std::vector<CellXY>{{3, 3}, {4, 4}}) {
    EXPECT_EQ(at(grid, x, y).final_tile_index, x == 3 ? kRoughLat + 1 : kRough);
    EXPECT_EQ(at(grid, x, y).level, 2);
  }
  EXPECT_TRUE(grid.deformation_catalog.has_value());
}

// A cell without a valid tile is diggable even when plain cells are not admitted, and so is one
// that accepts smudges, whatever lies beside it. A plain cell needs admit_plain, and then fails on
// its own slope, height, water or repair mark, or on beach or railroad within one cell, diagonals
// included.
TEST(DeformationDiggableTest, PlainCellsNeedPlainSurroundings) {
  struct Case {
    const char* name;
    std::function<void(catalog_test::ResolvedTerrainGrid&)> change;
    bool admit_plain;
    bool diggable;
  };
  const auto centre = [](auto& g) -> ResolvedTerrainCell& { return at(g, 2, 2); };
  const Case cases[] = {
      {"no tile", [&](auto& g) { centre(g).final_tile_index = -1; }, false, true},
      {"the no-tile mark", [&](auto& g) { centre(g).final_tile_index = 0xFFFF; }, false, true},
      {"past the registry", [&](auto& g) { centre(g).final_tile_index = kTiles; }, false, true},
      {"morphable beside water",
       [&](auto& g) {
         centre(g).accepts_smudge = true;
         at(g, 1, 1).land_type = as_index(LandType::Water);
       },
       false, true},
      {"plain, not admitted", [](auto&) {}, false, false},
      {"plain", [](auto&) {}, true, true},
      {"road", [&](auto& g) { centre(g).land_type = as_index(LandType::Road); }, true, true},
      {"water itself", [&](auto& g) { centre(g).land_type = as_index(LandType::Water); }, true, false},
      {"a ramp", [&](auto& g) { centre(g).slope_type = 1; }, true, false},
      {"a raised cell", [&](auto& g) { centre(g).template_height = 1; }, true, false},
      {"a wood bridge repair tile", [&](auto& g) { centre(g).is_wood_bridge_repair_tile = true; }, true, false},
      {"beach at a corner", [](auto& g) { at(g, 3, 3).land_type = as_index(LandType::Beach); }, true, false},
      {"railroad beside", [](auto& g) { at(g, 2, 1).land_type = as_index(LandType::Railroad); }, true, false},
      {"rock two cells off", [](auto& g) { at(g, 4, 2).land_type = as_index(LandType::Rock); }, true, true},
  };
  for (const Case& c : cases) {
    auto grid = catalog_test::uniform_grid(5, 5, 0, 0);
    // Valid tile numbers are 0 to 36, so kTiles itself is the first one past the registry.
    grid.tile_registry_len = kTiles;
    c.change(grid);
    EXPECT_EQ(deformation::deformation_tile_diggable(grid, at(grid, 2, 2), c.admit_plain), c.diggable) << c.name;
  }
  // At the map's corner the missing neighbours are ignored.
  auto grid = catalog_test::uniform_grid(2, 2, 0, 0);
  EXPECT_TRUE(deformation::deformation_tile_diggable(grid, at(grid, 0, 0), true));
}

}  // namespace
