#include "map/lat.h"

#include <gtest/gtest.h>

#include "terrain_grid_test_support.h"

namespace {

using namespace map::lat;

// Rough 10 (transitions 20..35), sand 40 without transitions, green 50
// (60..75) with shore 100..141 exempt, pave 80 (85..100).
map::theater_general::ResolvedTileKeys keys() {
  map::theater_general::ResolvedTileKeys k;
  k.rough = 10;
  k.rough_lat = 20;
  k.sand = 40;
  k.green = 50;
  k.green_lat = 60;
  k.shore = 100;
  k.pave = 80;
  k.pave_lat = 85;
  k.misc_pave = 300;
  return k;
}

constexpr std::int32_t kRampBase = 200;
constexpr std::int32_t kRampSmooth = 220;

TEST(LatConfigTest, FourGroundsFromTheTileKeys) {
  const LatConfig config = LatConfig::from_tile_keys(keys());
  ASSERT_EQ(config.grounds.size(), 4u);
  EXPECT_EQ(config.grounds[0], (LatGroundType{10, 20, {}, LatEnableGuard::Always}));
  EXPECT_EQ(config.grounds[1], (LatGroundType{40, -1, {}, LatEnableGuard::LatBaseDefined}));
  EXPECT_EQ(config.grounds[2].exemptions, (std::vector<TileRange>{{100, 141}}));
  EXPECT_EQ(config.grounds[3].exemptions, (std::vector<TileRange>{{300, 313}}));
  EXPECT_EQ(config.grounds[1].debug(),
            "LatGroundType { base_tile: 40, lat_base: -1, exemptions: [], enable_guard: LatBaseDefined }");
  EXPECT_EQ(SlopeFixupConfig{}.debug(), "SlopeFixupConfig { ramp_base: -1, ramp_smooth: -1 }");

  auto all = keys();
  all.water_bridge = 400;
  all.medians = 500;
  all.paved_roads = 600;
  const LatConfig full = LatConfig::from_tile_keys(all);
  EXPECT_EQ(full.grounds[2].exemptions, (std::vector<TileRange>{{100, 141}, {400, 401}}));
  EXPECT_EQ(full.grounds[3].exemptions, (std::vector<TileRange>{{300, 313}, {500, 513}, {600, 620}}));
}

TEST(LatFixedTileTest, MaskOfForeignNeighbours) {
  const LatConfig config = LatConfig::from_tile_keys(keys());
  struct Case {
    std::int32_t tile;
    std::array<std::int32_t, 4> neighbours;
    std::int32_t expected;
  };
  const Case cases[] = {
      {10, {10, 10, 25, 20}, 10},    // all rough: the base tile
      {10, {0, 10, 10, 10}, 21},     // N0 foreign
      {10, {10, 0, 0, 10}, 26},      // N1 and N2
      {10, {0, 0, 0, 0}, 35},        // all four
      {27, {10, 10, 10, 10}, 10},    // a transition tile back to the base
      {50, {120, 141, 50, 60}, 50},  // shore tiles are no foreign ground for green
      {50, {142, 50, 50, 50}, 61},   // past the shore range
      {40, {0, 0, 0, 0}, 40},        // sand has no transitions: never applies
      {7, {0, 0, 0, 0}, 7},          // no ground
      {10, {50, 50, 50, 50}, 35},    // rough becomes rough_lat + 15, which no later ground takes
  };
  for (const Case& c : cases) EXPECT_EQ(lat_fixed_tile(c.tile, config.grounds, c.neighbours), c.expected) << c.tile;

  // The Always guard takes part without transition tiles.
  auto no_lat = keys();
  no_lat.rough_lat.reset();
  const LatConfig bare = LatConfig::from_tile_keys(no_lat);
  EXPECT_EQ(lat_fixed_tile(10, bare.grounds, {0, 0, 0, 0}), -1 + 15);
  EXPECT_EQ(lat_fixed_tile(10, bare.grounds, {10, 10, 10, 10}), 10);
}

TEST(SlopeFixedTileTest, SmoothWhereANeighbourAlongTheRampIsFlat) {
  struct Case {
    std::int32_t tile;
    std::uint8_t slope;
    std::array<std::uint8_t, 4> slopes;  // N0..N3
    std::int32_t expected;
  };
  const Case cases[] = {
      {201, 2, {0, 3, 3, 3}, kRampSmooth + 3},  // N0 flat, N2 sloped
      {201, 2, {0, 3, 0, 3}, kRampSmooth + 5},  // both flat
      {201, 2, {3, 0, 3, 0}, kRampBase + 1},    // both sloped
      {225, 1, {3, 3, 3, 0}, kRampSmooth + 0},  // N3 first
      {225, 1, {3, 0, 3, 3}, kRampSmooth + 1},
      {200, 3, {3, 0, 3, 0}, kRampSmooth + 8},
      {200, 4, {0, 3, 3, 3}, kRampSmooth + 10},
      {210, 9, {0, 0, 0, 0}, kRampBase + 8},  // slope above 4: the ramp tile of the slope
      {199, 2, {0, 0, 0, 0}, 199},            // not a ramp tile
  };
  for (const Case& c : cases) {
    const auto points = neighbor_points(5, 5);
    const auto read = [&](const NeighborPoint& p) {
      for (std::size_t n = 0; n < 4; ++n) {
        if (points[n] == p) return c.slopes[n];
      }
      return std::uint8_t{99};
    };
    EXPECT_EQ(slope_fixed_tile_live(c.tile, c.slope, kRampBase, kRampSmooth, points, read), c.expected) << c.tile;
  }
  // A base of -1 holds only -1.
  const auto never = [](const NeighborPoint&) { return std::uint8_t{0}; };
  EXPECT_EQ(slope_fixed_tile_live(5, 2, -1, -1, neighbor_points(0, 0), never), 5);
}

TEST(FixupTilesTest, GroundsThenRampsInOrder) {
  const auto tiles = fixup_tiles(LatConfig::from_tile_keys(keys()), kRampBase, -1);
  std::vector<std::int32_t> expected = {10};
  for (int i = 21; i <= 35; ++i) expected.push_back(i);
  expected.push_back(50);
  for (int i = 61; i <= 75; ++i) expected.push_back(i);
  expected.push_back(80);
  for (int i = 86; i <= 100; ++i) expected.push_back(i);
  for (int i = 200; i <= 219; ++i) expected.push_back(i);
  EXPECT_EQ(tiles, expected);
  EXPECT_EQ(fixup_tiles(LatConfig{}, INT32_MAX - 5, INT32_MAX - 11),
            (std::vector<std::int32_t>{INT32_MAX - 11, INT32_MAX - 10, INT32_MAX - 9, INT32_MAX - 8, INT32_MAX - 7,
                                       INT32_MAX - 6, INT32_MAX - 5, INT32_MAX - 4, INT32_MAX - 3, INT32_MAX - 2,
                                       INT32_MAX - 1, INT32_MAX}));
}

TEST(LoadRecalcSweepsTest, TwoSweepsWithMissingNeighboursAsTileZero) {
  const LatConfig config = LatConfig::from_tile_keys(keys());
  // A row of three: rough, rough, a ramp of slope 1 (N3 and N1 along it).
  std::vector<LoadCell> cells = {{10, 0, 0, 0}, {10, 1, 0, 0}, {200, 2, 0, 0}, {65535, 3, 0, 0}};
  const SlopeOfTile slope_of = [](std::int32_t tile, std::uint8_t) -> std::uint8_t {
    if (tile >= kRampBase && tile < kRampBase + 20) return static_cast<std::uint8_t>(tile - kRampBase + 1);
    if (tile >= kRampSmooth && tile < kRampSmooth + 12) return static_cast<std::uint8_t>((tile - kRampSmooth) / 3 + 1);
    return 0;
  };
  const auto slopes = apply_load_recalc_sweeps(cells, config, kRampBase, kRampSmooth, slope_of);
  // Cell 0: N0, N2 and N3 are off the map (tile 0); N1 is rough: mask 1 + 4 + 8.
  EXPECT_EQ(cells[0].tile, 20 + 13);
  // Cell 1: N1 is a ramp, N0, N2 off the map; N3 fixed to a transition, still rough.
  EXPECT_EQ(cells[1].tile, 20 + 7);
  // Cell 2: N3 flat, N1 (tile 65535) flat: both flat, the third smooth tile of slope 1.
  EXPECT_EQ(cells[2].tile, kRampSmooth + 2);
  EXPECT_EQ(cells[3].tile, 65535);
  EXPECT_EQ(slopes, (std::vector<std::uint8_t>{0, 0, 1, 0}));

  const std::vector<LoadCell> probe = {{65535, 0, 0, 0}, {-4, 1, 0, 0}, {9, 2, 0, 0}};
  const LoadCellTable table(probe);
  EXPECT_EQ(neighbor_tile(probe, table, 0, 0), 0);
  EXPECT_EQ(neighbor_tile(probe, table, 1, 0), 0);
  EXPECT_EQ(neighbor_tile(probe, table, 2, 0), 9);
  EXPECT_EQ(neighbor_tile(probe, table, -1, 0), 0);
  EXPECT_EQ(neighbor_tile(probe, table, 65536, 0), 0);
  const std::vector<std::uint8_t> some = {1, 2, 3};
  EXPECT_EQ(neighbor_slope(some, table, 2, 0), 3);
  EXPECT_EQ(neighbor_slope(some, table, 2, 1), 0);
}

TEST(RuntimeLatSlopeTest, FixesOneCellOrStampsTheDummy) {
  const LatConfig config = LatConfig::from_tile_keys(keys());
  auto grid = terrain_test::row_major_grid(3, 3);
  for (std::size_t i = 0; i < grid.cells.len(); ++i) grid.cells.at_mut(i).final_tile_index = 10;
  grid.cells.at_mut(1).final_tile_index = 65535;  // N0 of the centre reads as 0: foreign
  grid.cells.at_mut(2).outside_playfield = true;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> changed = {{7, 7}};

  apply_runtime_lat_slope(grid, 1, 1, config, kRampBase, kRampSmooth, changed);
  EXPECT_EQ(grid.cells[4].final_tile_index, 21);
  apply_runtime_lat_slope(grid, 1, 1, config, kRampBase, kRampSmooth, changed);  // unchanged now
  grid.cells.at_mut(4).final_tile_index = 10;
  apply_runtime_lat_slope(grid, 1, 1, config, kRampBase, kRampSmooth, changed);  // listed once
  // The corner: N0 and N3 off the grid.
  apply_runtime_lat_slope(grid, 0, 0, config, kRampBase, kRampSmooth, changed);
  EXPECT_EQ(grid.cells[0].final_tile_index, 20 + 1 + 2 + 8);
  EXPECT_EQ(changed, (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{7, 7}, {1, 1}, {0, 0}}));

  struct Miss {
    std::uint16_t x, y;
  };
  for (const Miss m : {Miss{2, 0}, Miss{3, 1}, Miss{0xFFFF, 0}}) {
    const std::uint64_t writes = grid.cells_writes();
    apply_runtime_lat_slope(grid, m.x, m.y, config, kRampBase, kRampSmooth, changed);
    EXPECT_EQ(grid.cells_writes(), writes);
    EXPECT_EQ(grid.dummy_cell_requested_coord(),
              (std::pair<std::int32_t, std::int32_t>{static_cast<std::int16_t>(m.x), m.y}));
  }
  EXPECT_EQ(grid.cells[2].final_tile_index, 10);
  EXPECT_EQ(changed.size(), 3u);
}

}  // namespace
