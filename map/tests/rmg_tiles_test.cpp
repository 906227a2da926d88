/*
 * Checks how a theater's tile sets turn into tile ids and tile blocks, using made-up names and
 * tiny generated files. Set keys go through TileIds, which is then asked for first tiles and for
 * its water and waterfall ranges. File names go through a lookup and a fetch function into
 * TheaterTileBlocks, which is asked for single blocks, a missing cliff tile and a digest. The
 * digest test builds the hashed bytes by hand, so a change of the byte layout shows up there.
 */
#include "map/rmg/tiles.h"

#include <map>

#include <gtest/gtest.h>

#include "assets/tests/tmp_test_writer.h"
#include "map/rmg/tile_blocks.h"
#include "map/tileset.h"
#include "util/sha256.h"

namespace {

using map::rmg::tile_blocks::TheaterTileBlocks;
using map::rmg::tile_blocks::TileBlock;
using map::rmg::tile_blocks::TileBlockCell;
using map::rmg::tiles::TileIds;

// Sets of 4, 0 and 6 tiles; tile i is file "t<i>.tem".
map::tileset::TilesetLookup lookup(std::size_t tiles = 10) {
  map::tileset::TilesetLookup l;
  for (std::size_t i = 0; i < tiles; ++i) l.file_names.push_back("t" + std::to_string(i) + ".tem");
  // Each pair is a first tile and a count. The empty second set starts at 4 like the third, so
  // only its count of 0 tells them apart.
  l.bounds = {{0, 4}, {4, 0}, {4, 6}};
  return l;
}

map::theater_general::ResolvedTileKeys keys() {
  map::theater_general::ResolvedTileKeys k;
  k.clear = 0;
  k.shore = 100;
  k.water_base = 200;
  k.medians = 7;
  return k;
}

TEST(RmgTiles, KeysBecomeFirstTilesAndAbsentSetsMinusOne) {
  const TileIds ids = TileIds::from_keys(keys());
  EXPECT_EQ(ids.clear, 0);
  EXPECT_EQ(ids.medians, 7);
  EXPECT_EQ(ids.rough, -1);
  EXPECT_EQ(ids.cliffs, map::theater_general::TheaterCliffRanges{});
  EXPECT_TRUE(ids.debug().starts_with("TileIds { clear: 0, ramp_base: -1,")) << ids.debug();
}

TEST(RmgTiles, AWaterfallOnAnEmptyTileSetIsDropped) {
  map::theater_general::TheaterCliffRanges cliffs;
  cliffs.waterfall_east = 300;
  cliffs.waterfall_north = 310;
  cliffs.waterfall_west = 320;
  cliffs.cliff_set = 50;
  // The ini values are set indexes: 1 is the empty set, so the east fall is dropped, while 9 is
  // beyond the three sets and leaves the west fall alone.
  const TileIds ids =
      TileIds::resolve(keys(), cliffs, lookup(), "[General]\nWaterfallEast=1\nWaterfallNorth=-1\nWaterfallWest=9\n");
  EXPECT_FALSE(ids.cliffs.waterfall_east.has_value());
  EXPECT_EQ(ids.cliffs.waterfall_north, 310);  // -1 changes nothing
  EXPECT_EQ(ids.cliffs.waterfall_west, 320);   // past the sets
  EXPECT_EQ(ids.cliffs.cliff_set, 50);
  TileIds from_keys = TileIds::from_keys(keys());
  from_keys.cliffs = ids.cliffs;
  EXPECT_EQ(from_keys, ids);

  // The absent range counts from -1; waterfall_south is absent too.
  for (std::int32_t tile : {-1, 0, 1, 2, 100, 141, 200, 213, 300 - 300 + 310, 323})
    EXPECT_TRUE(ids.is_water_shore_or_waterfall(tile)) << tile;
  // 142, 214, 314 and 324 each lie one past a range, and 300 would count as the east fall had its
  // empty set not removed it.
  for (std::int32_t tile : {-2, 3, 99, 142, 214, 300, 314, 324})
    EXPECT_FALSE(ids.is_water_shore_or_waterfall(tile)) << tile;
}

// Files for tiles 0 to 9: two-by-one templates with an empty second slot,
// except tile 2 (no file), tile 5 (bytes that do not parse) and tile 9 (no
// name in the lookup).
struct Files {
  std::map<std::string, tmp_test::Bytes> bytes;
  Files() {
    for (int t : {0, 1, 3, 4, 6, 7, 8}) {
      tmp_test::Cell cell;
      // The height equals the tile number, so a block can be traced to the file it came from.
      cell.height_level = static_cast<std::uint8_t>(t);
      cell.land_type = 9;
      cell.slope_type = 2;
      bytes["t" + std::to_string(t) + ".tem"] = tmp_test::write_tmp(2, 1, 8, 4, {cell, std::nullopt});
    }
    bytes["t5.tem"] = {1, 2, 3};
  }
  // The returned function keeps a pointer to this object and hands out views into its bytes, so
  // the object has to outlive both.
  map::rmg::tile_blocks::FetchFile fetch() const {
    return [this](std::string_view name) -> std::optional<std::span<const std::uint8_t>> {
      const auto it = bytes.find(std::string(name));
      if (it == bytes.end()) return std::nullopt;
      return std::span<const std::uint8_t>(it->second);
    };
  }
};

TEST(RmgTiles, BlocksKeepEmptySlotsAndSkipUnreadableFiles) {
  const Files files;
  auto tiles = lookup(10);
  tiles.file_names[9].reset();
  const TheaterTileBlocks blocks = TheaterTileBlocks::build(tiles, files.fetch());
  EXPECT_EQ(blocks.size(), 7u);
  const TileBlock* three = blocks.block(3);
  ASSERT_NE(three, nullptr);
  EXPECT_EQ(three->width, 2u);
  EXPECT_EQ(three->height, 1u);
  ASSERT_EQ(three->cells.size(), 2u);
  EXPECT_EQ(three->cells[0], (TileBlockCell{3, 9, 2}));
  EXPECT_FALSE(three->cells[1].has_value());
  for (std::int32_t t : {2, 5, 9, 10, -1}) EXPECT_EQ(blocks.block(t), nullptr) << t;

  // The cliff check names the first tile that has a name but no block.
  EXPECT_EQ(blocks.missing_cliff_tile(tiles, 0), (map::rmg::tile_blocks::MissingCliffTile{"t2.tem", 2}));
  EXPECT_EQ(blocks.missing_cliff_tile(tiles, std::nullopt), std::nullopt);
  EXPECT_EQ(blocks.missing_cliff_tile(tiles, 6), std::nullopt);  // 6 to 8 present, 9 unnamed, past 9 unknown
  EXPECT_EQ(blocks.missing_cliff_tile(tiles, 0)->message(),
            "the theater's cliff tile 2 (t2.tem) is missing or unreadable; reinstall the game or remove the mod that "
            "replaces it");
}

TEST(RmgTiles, CliffChecksCoverFortyTilesOnly) {
  map::tileset::TilesetLookup tiles;
  for (int i = 0; i < 45; ++i) tiles.file_names.push_back("t" + std::to_string(i) + ".tem");
  TheaterTileBlocks blocks;
  // Blocks cover tiles 0 to 39. Starting at 0, the forty checked tiles end at 39; starting at 1
  // they end at 40, which has a name but no block.
  for (int i = 0; i < 40; ++i) blocks.insert(i, TileBlock{});
  EXPECT_EQ(blocks.missing_cliff_tile(tiles, 0), std::nullopt);  // tile 40 is never examined
  EXPECT_EQ(blocks.missing_cliff_tile(tiles, 1)->tile, 40);
}

TEST(RmgTiles, TheDigestListsTheBlocksInTileOrder) {
  TheaterTileBlocks blocks;
  blocks.insert(7, TileBlock{{TileBlockCell{1, 2, 3}, std::nullopt}, 2, 1});
  blocks.insert(-2, TileBlock{{}, 0, 0});
  std::vector<std::uint8_t> expected;
  // The length is given because the tag ends in a zero byte, where a plain literal would stop.
  const std::string_view tag("TILMARK RMG tile blocks v1\0", 27);
  expected.insert(expected.end(), tag.begin(), tag.end());
  // Little-endian fields: tile, width and height in four bytes each and the cell count in eight. A
  // filled cell is a 1 followed by its three values, an empty one a single 0.
  const std::uint8_t rows[] = {
      0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // -2, 0 x 0, no cells
      7,    0,    0,    0,    2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,  // 7, 2 x 1, two cells
      1,    1,    2,    3,    0};
  expected.insert(expected.end(), std::begin(rows), std::end(rows));
  EXPECT_EQ(blocks.multiplayer_digest(), util::sha256::sha256_hex(expected));

  TheaterTileBlocks reversed;
  reversed.insert(-2, TileBlock{{}, 0, 0});
  reversed.insert(7, TileBlock{{TileBlockCell{1, 2, 3}, std::nullopt}, 2, 1});
  EXPECT_EQ(reversed.multiplayer_digest(), blocks.multiplayer_digest());
}

}  // namespace
