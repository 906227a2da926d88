/*
 * Checks how the set numbers in a [General] section turn into tile indices, and how the ranges
 * starting at those tiles classify a tile. The helper struct writes a small INI text, parses it
 * into a section and a set lookup, and hands both to `read_general_keys` with the lunar and snow
 * flags. The last two tests skip parsing and fill `TheaterCliffRanges` by hand. No state is shared
 * between tests, so they can run in any order.
 */
#include "map/theater_general.h"

#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

namespace {

using map::theater_general::read_general_keys;
using map::theater_general::TheaterCliffRanges;
using map::theater_general::TheaterGeneralKeys;

// `count` sets of `tiles` tiles each (set s starts at s * tiles) and the [General] text.
struct Theater {
  rules::ini_parser::IniFile ini;
  map::tileset::TilesetLookup sets;

  // `sizes` adds sets after the uniform ones, so its callers number them from `count` upward. An
  // empty `general` leaves the section out altogether, which is a different input from a section
  // without the key.
  Theater(int count, int tiles, std::string_view general, std::vector<std::pair<int, int>> sizes = {}) {
    std::string text(general.empty() ? "" : fmt::format("[General]\n{}\n", general));
    for (int s = 0; s < count; ++s) text += fmt::format("[TileSet{:04}]\nTilesInSet={}\n", s, tiles);
    for (const auto& [set, size] : sizes) text += fmt::format("[TileSet{:04}]\nTilesInSet={}\n", set, size);
    ini = *rules::ini_parser::IniFile::from_str(text);
    sets = *map::tileset::parse_tileset_sections(ini, "tem");
  }
  TheaterGeneralKeys keys(bool lunar = false, bool snow = false) const {
    return read_general_keys(ini.section("General"), sets, lunar, snow);
  }
};

TEST(TheaterGeneralTest, SetNumbersBecomeFirstTilesOrAbsent) {
  const Theater theater(4, 10,
                        "BridgeSet=70000\nWoodBridgeSet=2\nSlopeSetPieces=3\nTunnels=5\nTrackTunnels=1\n"
                        "DirtTunnels=-1\nCliffSet=1\nCliffRamps=-3\nWaterCaves=4\nWaterfallEast=2\nClearTile=0\n"
                        "RampBase=3\nWaterSet=2\nPaveTile=9\n");
  const TheaterGeneralKeys keys = theater.keys();
  // 70000 is beyond both the four sets and the 16-bit range.
  EXPECT_EQ(keys.bridge_set, std::nullopt);
  // The top-level bridge and slope keys keep the set number, while `cliff_ranges` and `tile_keys`
  // hold the first tile: WoodBridgeSet=2 gives 2 here and 2 * 10 = 20 below.
  EXPECT_EQ(keys.wood_bridge_set, 2);
  EXPECT_EQ(keys.slope_set_pieces, 3);
  // The tunnel keys mark absence with -1 instead of an empty optional, whether the number is too
  // high, negative or not given.
  EXPECT_EQ(keys.tunnels, -1);  // set 5 of 4
  EXPECT_EQ(keys.track_tunnels, 10);
  EXPECT_EQ(keys.dirt_tunnels, -1);
  EXPECT_EQ(keys.dirt_track_tunnels, -1);
  EXPECT_EQ(keys.cliff_ranges.cliff_set, 10);
  EXPECT_EQ(keys.cliff_ranges.cliff_ramps, std::nullopt);
  // The sets are numbered 0 to 3, so 4 is the first number past the end.
  EXPECT_EQ(keys.cliff_ranges.water_caves, std::nullopt);
  EXPECT_EQ(keys.cliff_ranges.waterfall_east, 20);
  EXPECT_EQ(keys.cliff_ranges.bridge_set, std::nullopt);
  EXPECT_EQ(keys.cliff_ranges.wood_bridge_set, 20);
  EXPECT_EQ(keys.tile_keys.clear, 0);
  EXPECT_EQ(keys.tile_keys.ramp_base, 30);
  EXPECT_EQ(keys.tile_keys.slope_set_pieces, 30);
  EXPECT_EQ(keys.tile_keys.water_base, 20);
  EXPECT_EQ(keys.tile_keys.pave, std::nullopt);
  EXPECT_EQ(keys.ice_sets, std::nullopt);
}

TEST(TheaterGeneralTest, MediansDefaultToSetSeventyOneWhenThereAreMoreSets) {
  struct Case {
    int sets;
    std::string_view general;
    std::optional<std::uint16_t> medians;
  };
  // Set 71 exists only from 72 sets on, and with one tile per set its first tile is also 71. The
  // default applies when the key or the whole section is missing; an explicit -2 turns it off.
  const Case cases[] = {
      {72, "ClearTile=0", 71}, {71, "ClearTile=0", std::nullopt}, {72, "", 71}, {71, "", std::nullopt},
      {72, "Medians=2", 2},    {72, "Medians=-2", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Theater(c.sets, 1, c.general).keys().tile_keys.medians, c.medians) << c.sets << " " << c.general;
  }
  // Without [General] every other key is absent.
  const TheaterGeneralKeys keys = Theater(72, 1, "").keys();
  // Comparing whole structs also ties the default-constructed values to what the reader returns
  // without a section, so a new field needs a default that matches.
  TheaterGeneralKeys expected;
  expected.tile_keys.medians = 71;
  EXPECT_EQ(keys, expected);
}

TEST(TheaterGeneralTest, LunarDropsBridgesCliffsAndWater) {
  const Theater theater(8, 2,
                        "BridgeSet=1\nWoodBridgeSet=2\nCliffSet=3\nWaterCliffs=4\nWaterSet=5\nShorePieces=6\n"
                        "WaterBridge=7\nCliffRamps=1\nClearTile=0\n");
  const TheaterGeneralKeys lunar = theater.keys(true);
  EXPECT_EQ(lunar.bridge_set, std::nullopt);
  EXPECT_EQ(lunar.wood_bridge_set, std::nullopt);
  EXPECT_EQ(lunar.cliff_ranges.bridge_set, std::nullopt);
  EXPECT_EQ(lunar.cliff_ranges.wood_bridge_set, std::nullopt);
  EXPECT_EQ(lunar.cliff_ranges.cliff_set, std::nullopt);
  EXPECT_EQ(lunar.cliff_ranges.water_cliffs, std::nullopt);
  EXPECT_EQ(lunar.tile_keys.water_base, std::nullopt);
  EXPECT_EQ(lunar.tile_keys.shore, std::nullopt);
  EXPECT_EQ(lunar.tile_keys.water_bridge, std::nullopt);
  // CliffRamps names set 1, as BridgeSet does, yet survives: the drop goes by key, not by set
  // number. Set 1 starts at tile 1 * 2 = 2.
  EXPECT_EQ(lunar.cliff_ranges.cliff_ramps, 2);
  EXPECT_EQ(lunar.tile_keys.clear, 0);

  const TheaterGeneralKeys other = theater.keys(false);
  EXPECT_EQ(other.bridge_set, 1);
  EXPECT_EQ(other.cliff_ranges.cliff_set, 6);
  EXPECT_EQ(other.tile_keys.water_base, 10);
}

TEST(TheaterGeneralTest, SnowIceSetsNeedWholeSets) {
  const std::string_view general = "IceShoreSet=0\nIce1Set=1\nIce2Set=2\nIce3Set=3\n";
  const Theater whole(1, 1, general, {{1, 64}, {2, 64}, {3, 64}});
  // Set 0 has one tile, so the 64-tile ice sets start at 1, 1 + 64 = 65 and 65 + 64 = 129.
  EXPECT_EQ(whole.keys(false, true).ice_sets, (std::array<std::uint16_t, 3>{1, 65, 129}));
  EXPECT_EQ(whole.keys(false, false).ice_sets, std::nullopt);
  // One tile too few in the middle set drops all three, not just that one.
  const Theater short_set(1, 1, general, {{1, 64}, {2, 63}, {3, 64}});
  EXPECT_EQ(short_set.keys(false, true).ice_sets, std::nullopt);
  // The shore set exists here but holds no tiles, which also drops the ice sets.
  const Theater no_shore(1, 0, general, {{1, 64}, {2, 64}, {3, 64}});
  EXPECT_EQ(no_shore.keys(false, true).ice_sets, std::nullopt);
}

TEST(TheaterGeneralTest, SpecialTerrainTiles) {
  TheaterCliffRanges ranges;
  ranges.cliff_set = 100;
  ranges.waterfall_east = 500;
  ranges.waterfall_west = 510;
  ranges.waterfall_south = 520;
  ranges.waterfall_north = 530;
  ranges.cliff_ramps = 140;
  ranges.water_caves = 600;
  ranges.bridge_set = 700;
  ranges.wood_bridge_set = 800;
  ranges.destroyable_cliffs = 900;
  ranges.water_cliffs = 1000;
  struct Case {
    std::int32_t tile;
    std::uint8_t sub_tile;
    bool special;
  };
  // Most cases sit on the edges of a range: 40 tiles for the cliff set (100 to 139), 20 for the
  // ramps, 4 for the caves, 16 for the bridge set, 2 for the destroyable cliffs and 28 for the
  // water cliffs. Waterfalls also depend on the sub-tile: on the first and fourth tile some
  // sub-tiles are excluded, and which ones differs by direction, so 500 is special at sub-tile 2
  // but not at 0 or 4.
  const Case cases[] = {
      {99, 0, false},   {100, 0, true},  {139, 0, true},    {140, 0, true},  {159, 0, true},  {160, 0, false},
      {500, 4, false},  {500, 0, false}, {503, 0, false},   {503, 4, false}, {500, 2, true},  {501, 0, true},
      {502, 4, true},   {510, 1, false}, {513, 3, false},   {510, 0, true},  {520, 1, false}, {523, 0, false},
      {520, 2, true},   {530, 2, false}, {533, 3, false},   {530, 0, true},  {603, 0, true},  {604, 0, false},
      {715, 0, true},   {716, 0, false}, {815, 0, true},    {901, 0, true},  {902, 0, false}, {1027, 0, true},
      {1028, 0, false}, {-1, 0, false},  {65535, 0, false},
  };
  for (const Case& c : cases) {
    // The cast makes the message print a number, since a `uint8_t` would be streamed as a
    // character.
    EXPECT_EQ(ranges.is_special_terrain_tile(c.tile, c.sub_tile), c.special) << c.tile << " sub " << int(c.sub_tile);
  }
  // Past the cliff set only another range decides.
  TheaterCliffRanges cliffs_only;
  // Zero is a real first tile, distinct from an absent set, and covers 0 to 39.
  cliffs_only.cliff_set = 0;
  EXPECT_TRUE(cliffs_only.is_special_terrain_tile(39, 0));
  EXPECT_FALSE(cliffs_only.is_special_terrain_tile(40, 0));
  cliffs_only.water_cliffs = 40;
  EXPECT_TRUE(cliffs_only.is_special_terrain_tile(40, 0));
}

TEST(TheaterGeneralTest, DebugFormNamesEveryRange) {
  TheaterCliffRanges ranges;
  ranges.cliff_set = 7;
  // The match is exact, so renaming, adding or reordering a printed field means updating this
  // text.
  EXPECT_EQ(ranges.debug(),
            "TheaterCliffRanges { cliff_set: Some(7), cliff_ramps: None, water_cliffs: None, destroyable_cliffs: None, "
            "bridge_set: None, wood_bridge_set: None, water_caves: None, waterfall_east: None, waterfall_west: None, "
            "waterfall_north: None, waterfall_south: None }");
}

}  // namespace
