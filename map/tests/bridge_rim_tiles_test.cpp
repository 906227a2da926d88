/*
 * Checks which tiles and sub-tiles start, end or ramp a bridge, for high bridges, wooden ones and
 * the generator's cliff ranges. High-bridge rims are read from [General] as numbers counted within
 * a tile set and matched to absolute tile indices by way of the set's base. Wooden rims come from
 * the shape and cells of templates, first built in memory, then loaded through a theater and a
 * store. The last tests cover the middle tile numbers, the tile keys made from them, and the ramp
 * test.
 */
#include "map/bridge_rim_tiles.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "assets/tests/tmp_test_writer.h"
#include "assets/tmp_file.h"
#include "map/resolved_terrain/terrain_cell.h"
#include "map/theater.h"
#include "map/theater_general.h"
#include "map/tile_images.h"
#include "rules/ini_parser/file.h"
#include "theater_test_support.h"

namespace {

using assets::tmp_file::TmpFile;
using map::bridge_rim_tiles::HighBridgeRimTiles;
using map::bridge_rim_tiles::WoodBridgeRim;
using map::bridge_rim_tiles::WoodBridgeRimTiles;
using map::resolved_terrain::terrain_cell::ResolvedTerrainCell;

HighBridgeRimTiles rim(std::int32_t base, std::string_view general) {
  const auto ini = rules::ini_parser::IniFile::from_str(fmt::format("[General]\n{}", general));
  return HighBridgeRimTiles::read(base, ini->section("General"));
}

TEST(HighBridgeRimTiles, StartEndAndRampTests) {
  const HighBridgeRimTiles r = rim(1000,
                                   "BridgeMiddle1=5\nBridgeMiddle2=20\nBridgeTopLeft1=9\nBridgeTopLeft2=10\n"
                                   "BridgeTopRight1=11\nBridgeBottomLeft2=12\nBridgeBottomRight1=13\n");
  struct Case {
    std::int32_t tile;
    std::uint8_t sub;
    std::optional<std::uint8_t> start;
    bool end2, end4, ramp;
  };
  // A set number n means tile base + n - 1, so with base 1000 BridgeMiddle1=5 starts at 1004, and
  // each middle spans four tiles. The sub-tile picks the role: on middle 1, 5 starts direction 2
  // and 4 ends it; on middle 2, 7 starts direction 4 and 2 ends it. Ramps are the ends of the
  // middles and the starts of the top pairs, but not the starts of the middles or the ends of the
  // bottom pairs.
  const Case cases[] = {
      // middle 1 covers set numbers 5 to 8, tiles 1004 to 1007
      {1003, 5, std::nullopt, false, false, false},
      {1004, 5, 2, false, false, false},
      {1007, 5, 2, false, false, false},
      {1008, 5, std::nullopt, false, false, false},
      {1005, 6, std::nullopt, false, false, false},
      {1005, 4, std::nullopt, true, false, true},
      {1008, 4, std::nullopt, false, false, false},
      // middle 2 covers tiles 1019 to 1022
      {1019, 7, 4, false, false, false},
      {1022, 2, std::nullopt, false, true, true},
      {1023, 2, std::nullopt, false, false, false},
      // pairs
      {1008, 8, 2, false, false, true},
      {1009, 8, 2, false, false, true},
      {1010, 12, 4, false, false, true},
      {1010, 8, std::nullopt, false, false, false},
      {1011, 2, std::nullopt, false, true, false},
      {1012, 4, std::nullopt, true, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(r.start_direction(c.tile, c.sub), c.start) << c.tile << "/" << int{c.sub};
    EXPECT_EQ(r.is_end(c.tile, c.sub, 2), c.end2) << c.tile << "/" << int{c.sub};
    EXPECT_EQ(r.is_end(c.tile, c.sub, 4), c.end4) << c.tile << "/" << int{c.sub};
    EXPECT_EQ(r.is_ramp(c.tile, c.sub), c.ramp) << c.tile << "/" << int{c.sub};
    for (const std::uint8_t other : {0, 1, 3, 6, 255}) EXPECT_FALSE(r.is_end(c.tile, c.sub, other));
  }
}

TEST(HighBridgeRimTiles, AbsentSetCountsFromMinusOne) {
  // base -1: tile 0 has set number 2, so a pair naming 2 matches tile 0.
  const HighBridgeRimTiles r = rim(-1, "BridgeTopLeft1=2\n");
  EXPECT_EQ(r.start_direction(0, 8), 2);
  EXPECT_EQ(r.start_direction(1, 8), std::nullopt);
  // Extreme tiles do not overflow the set number.
  EXPECT_FALSE(rim(-2'147'483'647 - 1, "BridgeTopLeft1=-1\n").is_ramp(2'147'483'647, 8));
}

// The defaults describe a cell that fits a rim, so a case lists just what departs from that.
struct TileShape {
  bool present = true;
  bool damaged = true;
  std::uint8_t height = 4;
  std::uint8_t land = 11;  // a road code
};

// Indices count row by row, so 8 in a 3 x 5 template is column 2 of row 2, both from 0. A shape
// that is not present leaves its tile an empty optional.
TmpFile tmp(std::uint32_t w, std::uint32_t h, const std::vector<std::pair<std::size_t, TileShape>>& changes) {
  TmpFile file;
  file.template_width = w;
  file.template_height = h;
  file.tiles.resize(std::size_t{w} * h);
  std::vector<TileShape> shapes(file.tiles.size());
  for (const auto& [index, shape] : changes) shapes[index] = shape;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    if (!shapes[i].present) continue;
    assets::tmp_file::TmpTile tile;
    tile.has_damaged_data = shapes[i].damaged;
    tile.height_level = shapes[i].height;
    tile.land_type = shapes[i].land;
    file.tiles[i] = tile;
  }
  return file;
}

TEST(WoodBridgeRim, FromTemplate) {
  struct Case {
    std::string name;
    TmpFile file;
    std::optional<WoodBridgeRim> expected;
  };
  // A rim is written as direction, anchor sub-tile, and the sub-tile that follows the anchor or
  // marks the end. In a 2 x 5 or 5 x 2 template, one cell that is missing, lacks damage data, is
  // off the road or has height 3 spoils the rim. The forms with a side of three need an anchor
  // that is present, has damage data and lies low: height 3 passes, the default 4 fails.
  const std::vector<Case> cases = {
      {"3 x 5 with a low anchor", tmp(3, 5, {{8, {.height = 3}}}), WoodBridgeRim{2, 8, 7}},
      {"3 x 5 anchor too high", tmp(3, 5, {}), std::nullopt},
      {"3 x 5 anchor without damage", tmp(3, 5, {{8, {.damaged = false, .height = 0}}}), std::nullopt},
      {"3 x 5 anchor missing", tmp(3, 5, {{8, {.present = false}}}), std::nullopt},
      {"2 x 5", tmp(2, 5, {}), WoodBridgeRim{2, std::nullopt, 4}},
      {"5 x 2", tmp(5, 2, {}), WoodBridgeRim{4, std::nullopt, 2}},
      {"5 x 3 with a low anchor", tmp(5, 3, {{12, {.height = 0}}}), WoodBridgeRim{4, 12, 7}},
      {"road code 12 fits", tmp(5, 2, {{1, {.land = 12}}}), WoodBridgeRim{4, std::nullopt, 2}},
      {"a cell not on road", tmp(5, 2, {{6, {.land = 0}}}), std::nullopt},
      {"a cell without damage", tmp(2, 5, {{7, {.damaged = false}}}), std::nullopt},
      {"a cell of height 3", tmp(2, 5, {{3, {.height = 3}}}), std::nullopt},
      {"a missing cell", tmp(2, 5, {{2, {.present = false}}}), std::nullopt},
      {"5 x 5", tmp(5, 5, {}), std::nullopt},
      {"4 x 5", tmp(4, 5, {}), std::nullopt},
      {"5 x 1", tmp(5, 1, {}), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(WoodBridgeRim::from_template(c.file), c.expected) << c.name;
  // A template whose tile list is shorter than its shape says gives none.
  TmpFile short_list = tmp(2, 5, {});
  // The shape asks for ten tiles and five are there, so the length has to be checked before
  // indexing by the shape.
  short_list.tiles.resize(5);
  EXPECT_EQ(WoodBridgeRim::from_template(short_list), std::nullopt);
}

ResolvedTerrainCell cell(std::int32_t tile, std::uint8_t sub) {
  ResolvedTerrainCell c;
  c.final_tile_index = tile;
  c.final_sub_tile = sub;
  return c;
}

TEST(WoodBridgeRimTiles, StartAndEnd) {
  // is_start wants the anchor sub-tile in the first cell and the rim's other sub-tile in the
  // second, with the same tile in both and the rim's own direction: on tile 40, 8 then 7 for
  // direction 2. is_end compares one cell with the rims that have no anchor, so tile 40 with
  // sub-tile 2 ends direction 4. A tile may have several rims, so the search must not stop at the
  // first.
  const WoodBridgeRimTiles rims{{{40, {4, std::nullopt, 2}}, {40, {2, 8, 7}}, {41, {2, std::nullopt, 4}}}};
  // The first pair of tile 40 has direction 4 and is passed over for direction 2.
  EXPECT_TRUE(rims.is_start(cell(40, 8), cell(40, 7), 2));
  EXPECT_FALSE(rims.is_start(cell(40, 8), cell(40, 6), 2));
  EXPECT_FALSE(rims.is_start(cell(40, 8), cell(41, 7), 2));
  EXPECT_FALSE(rims.is_start(cell(40, 7), cell(40, 7), 2));
  EXPECT_FALSE(rims.is_start(cell(40, 8), cell(40, 7), 4));  // no anchor
  EXPECT_FALSE(rims.is_start(cell(42, 8), cell(42, 7), 2));

  EXPECT_TRUE(rims.is_end(cell(40, 2), 4));
  EXPECT_FALSE(rims.is_end(cell(40, 7), 2));  // anchored rims never end
  EXPECT_TRUE(rims.is_end(cell(41, 4), 2));
  EXPECT_FALSE(rims.is_end(cell(41, 4), 4));
  EXPECT_FALSE(rims.is_end(cell(41, 3), 2));
}

class WoodBridgeRimTheaterTest : public theater_test::TheaterStoreTest {};

TEST_F(WoodBridgeRimTheaterTest, FromTheaterReadsTheSetsTemplates) {
  using tmp_test::Cell;
  const Cell road{.damaged = true, .height_level = 4, .land_type = 11};
  // Land type 0 is not a road code, yet the template is still a rim: the anchor cell is spared the
  // road test.
  const Cell anchor{.damaged = true, .height_level = 2, .land_type = 0};
  std::vector<std::optional<Cell>> rim_cells(15, road);
  rim_cells[8] = anchor;
  store_test::write_file(root_ / "wood01.tem", tmp_test::write_tmp(3, 5, 8, 4, rim_cells));
  store_test::write_file(root_ / "wood02.tem", tmp_test::write_tmp(1, 1, 8, 4, {road}));
  store_test::write_file(root_ / "wood03.tem", store_test::text("not a template"));
  store_test::write_file(root_ / "wood05.tem",
                         tmp_test::write_tmp(5, 2, 8, 4, std::vector<std::optional<Cell>>(10, road)));
  auto store = open();

  map::theater::TheaterData theater;
  const auto ini = rules::ini_parser::IniFile::from_str(
      "[TileSet0000]\nTilesInSet=1\nFileName=clear\n[TileSet0001]\nTilesInSet=5\nFileName=wood\n");
  theater.tilesets = *map::tileset::parse_tileset_sections(*ini, "tem");
  EXPECT_EQ(WoodBridgeRimTiles::from_theater(theater, store), WoodBridgeRimTiles{});
  // Sets 0 and 1 exist, so 2 lies past the list and gives no rims.
  theater.wood_bridge_set = 2;
  EXPECT_EQ(WoodBridgeRimTiles::from_theater(theater, store), WoodBridgeRimTiles{});
  // The clear set holds one tile, so wood01 has index 1 and wood05 index 5. A skipped template
  // does not shift the ones after it.
  theater.wood_bridge_set = 1;
  // Tile 4 (wood04) is missing, tile 3 does not parse, tile 2 is no rim.
  EXPECT_EQ(WoodBridgeRimTiles::from_theater(theater, store),
            (WoodBridgeRimTiles{{{1, {2, 8, 7}}, {5, {4, std::nullopt, 2}}}}));
}

// The numbers come back as written, without the base 5. 65535 is the largest that fits 16 bits;
// 70000 and -1 give nullopt, while 0 is kept as a value, so callers must test for presence and not
// for zero.
TEST(BridgeMiddles, OnlyValuesInRange) {
  map::theater::TheaterData theater;
  EXPECT_EQ(map::bridge_rim_tiles::bridge_middles(theater), (std::array<std::optional<std::uint16_t>, 2>{}));
  theater.high_bridge_rim_tiles = rim(5, "BridgeMiddle1=65535\nBridgeMiddle2=70000\n");
  EXPECT_EQ(map::bridge_rim_tiles::bridge_middles(theater),
            (std::array<std::optional<std::uint16_t>, 2>{65'535, std::nullopt}));
  theater.high_bridge_rim_tiles = rim(5, "BridgeMiddle1=-1\nBridgeMiddle2=0\n");
  EXPECT_EQ(map::bridge_rim_tiles::bridge_middles(theater),
            (std::array<std::optional<std::uint16_t>, 2>{std::nullopt, 0}));
}

TEST_F(WoodBridgeRimTheaterTest, InjectBridgeMiddleTilesWarnsAndGoesOn) {
  using tmp_test::Cell;
  store_test::write_file(root_ / "bridge02.tem", tmp_test::write_tmp(2, 1, 8, 4, {Cell{}, Cell{}}));
  auto store = open();
  map::theater::TheaterData theater;
  const auto ini = rules::ini_parser::IniFile::from_str("[TileSet0000]\nTilesInSet=2\nFileName=bridge\n");
  theater.tilesets = *map::tileset::parse_tileset_sections(*ini, "tem");
  // Empties the log first, so that the count below covers this call and not the set-up.
  test_log::capture().take();
  map::tile_images::TileKeys keys;
  const std::uint16_t middles[] = {0, 1};
  map::bridge_rim_tiles::inject_bridge_middle_tiles(keys, middles, store, theater);
  // Tile 1 is 2 x 1 and gives a key for each of its sub-tiles 0 and 1. Tile 0 has no file and
  // gives a warning but no key.
  EXPECT_EQ(keys, (map::tile_images::TileKeys{{1, 0, 0}, {1, 1, 0}}));
  const auto lines = warnings();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("Bridge anchor variant tile_id 0: TMP bridge01.tem missing from MIX archives"))
      << lines[0];
  EXPECT_TRUE(lines[0].ends_with("; cell will render as native tile_id on damage")) << lines[0];
}

}  // namespace

namespace {

TEST(BridgeRampTiles, GeneratorRampTileTest) {
  map::theater_general::TheaterCliffRanges ranges;
  ranges.cliff_set = 100;
  ranges.waterfall_east = 200;
  ranges.waterfall_west = 202;  // overlaps east: east decides for 202 and 203
  ranges.waterfall_south = 300;
  ranges.waterfall_north = 400;
  ranges.cliff_ramps = 500;
  struct Case {
    std::int32_t tile, sub;
    bool ramp;
  };
  // The cliff set spans 40 tiles and the cliff ramps 20. Each waterfall spans four, and on its
  // first and last tile some sub-tiles are open and do not count as ramp. Tile 203 is east's last
  // and west's second, and its sub-tile 4 is false because east decides.
  const Case cases[] = {
      {99, 0, false}, {100, 0, true},  {139, 7, true},  {140, 0, false}, {200, 0, false}, {200, 4, false},
      {200, 1, true}, {201, 0, true},  {203, 4, false}, {203, 3, true},  {205, 3, false}, {205, 2, true},
      {204, 3, true}, {300, 1, false}, {303, 0, false}, {303, 2, true},  {400, 2, false}, {403, 3, false},
      {401, 2, true}, {500, 0, true},  {519, 0, true},  {520, 0, false}, {-1, 0, false},
  };
  for (const Case& c : cases) EXPECT_EQ(ranges.is_on_bridge_ramp_tile(c.tile, c.sub), c.ramp) << c.tile << "/" << c.sub;

  // Absent sets start at -1: unlike the special-tile test they cover tiles.
  const map::theater_general::TheaterCliffRanges none;
  // Forty tiles counted from -1 reach 38, so 39 is the first outside.
  for (std::int32_t tile = -1; tile <= 38; ++tile) EXPECT_TRUE(none.is_on_bridge_ramp_tile(tile, 9)) << tile;
  EXPECT_FALSE(none.is_on_bridge_ramp_tile(39, 9));
  EXPECT_FALSE(none.is_special_terrain_tile(0, 9));
  map::theater_general::TheaterCliffRanges falls_only;
  falls_only.cliff_set = 1000;
  // Cliff ramps counted from -1 would cover this tile too, so false here shows that the waterfalls
  // answer before the ramps.
  EXPECT_FALSE(falls_only.is_on_bridge_ramp_tile(-1, 0));  // east's first tile, open sub-tile
  EXPECT_TRUE(falls_only.is_on_bridge_ramp_tile(1, 0));
  EXPECT_FALSE(falls_only.is_on_bridge_ramp_tile(2, 4));  // its last tile
  EXPECT_TRUE(falls_only.is_on_bridge_ramp_tile(18, 0));  // cliff ramps from -1
  EXPECT_FALSE(falls_only.is_on_bridge_ramp_tile(19, 0));
}

}  // namespace
