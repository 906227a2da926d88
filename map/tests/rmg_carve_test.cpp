/*
 * Ramps between height levels, and low bridges over water, are cut here on small made-up maps.
 * Step supplies a plateau beside low ground, Strait turns it into two shores with water between,
 * and both lend their state to the carving calls through context(), so the effects show up in the
 * fixture. The tests go from a single ramp shape, over the choice of shape at a border cell, to
 * connect_regions, which works on a whole region table. Next to the cells they compare the
 * generator, since the number of jitters drawn is part of the result.
 */
#include "map/rmg/carve.h"

#include <gtest/gtest.h>

#include "map/rmg/bridge_deck.h"
#include "map/rmg/connection.h"
#include "map/rmg/grid.h"
#include "map/rmg/regions.h"
#include "map/rmg/rng.h"
#include "map/rmg/tile_blocks.h"
#include "map/rmg/tiles.h"

namespace {

namespace carve = map::rmg::carve;
using map::rmg::connector::CarveContext;
using map::rmg::connector::RampRequest;
using map::rmg::grid::RmgGrid;
using map::rmg::grid::RmgScratch;
using map::rmg::rng::RmgRng;

constexpr std::int32_t kRampBase = 400;
// The plateau stands four levels above the low ground, which a straight ramp descends one level
// per cell.
constexpr std::uint8_t kUpper = 8;
constexpr std::uint8_t kLower = 4;

// A plateau (region 1, level 8) east of column 80, low ground (region 2)
// west of it.
struct Step {
  RmgGrid grid{70, 70};
  RmgScratch scratch = RmgScratch::from_geometry(70, 70);
  map::rmg::tiles::TileIds tiles;
  map::rmg::tile_blocks::TheaterTileBlocks blocks;
  RmgRng rng = RmgRng::seeded(31);
  // Joins region 1 to region 2. The levels must match those the constructor writes to the grid.
  const RampRequest request{1, 2, kUpper, kLower};

  Step() {
    tiles.ramp_base = kRampBase;
    tiles.slope_set_pieces = 450;
    for (std::int32_t y = 0; y < 200; ++y)
      for (std::int32_t x = 0; x < 200; ++x)
        if (auto* c = grid.get_mut(x, y)) {
          c->level = x >= 80 ? kUpper : kLower;
          scratch.get(x, y).region = x >= 80 ? 1 : 2;
        }
  }
  // Refers to the members, so the Step must outlive it and a carve changes the Step itself.
  CarveContext context() { return {grid, scratch, tiles, blocks, rng, {74, 2, 5, 70, 70}, 0}; }
  const map::rmg::grid::GridCell& at(std::int32_t x, std::int32_t y) const { return *grid.get(x, y); }
};

TEST(RmgCarve, AStraightRampWithoutOffsetLaysOnlyStraightRows) {
  Step s;
  auto ctx = s.context();
  const RmgRng before = s.rng;
  // L is the distance in y, 85 - 75 = 10, and d the offset in x, 79 - 79 = 0. The ramp runs from
  // 75 + 3 = 78 to 85 - 3 = 82, which is L - 5 - d = 5 straight rows.
  ASSERT_TRUE(carve::carve_straight_ramp_clear_west(ctx, s.request, 79, 75, 79, 85));
  EXPECT_EQ(s.rng, before);  // no jitter when the ends line up
  // L = 10, d = 0: five straight rows 78..82 of kind 1 stepping down.
  for (std::int32_t y = 78; y <= 82; ++y) {
    for (std::int32_t i = 0; i < 4; ++i) {
      const auto& c = s.at(79 - i, y);
      EXPECT_EQ(c.ramp, 1) << y << " " << i;
      EXPECT_EQ(c.tile, static_cast<std::uint32_t>(kRampBase));
      // From x = 79 westward the levels are 7, 6, 5 and 4, so the last ramp cell meets the low
      // ground at its own level. The ramp belongs to the lower region.
      EXPECT_EQ(c.level, kUpper - 1 - i);
      EXPECT_EQ(s.scratch.get(79 - i, y).region, 2);
    }
  }
  EXPECT_EQ(s.at(79, 77).ramp, 0);
  EXPECT_EQ(s.at(79, 83).ramp, 0);
  // The high fill reaches the ramp's column; the low fill lies west of it.
  EXPECT_EQ(s.at(79, 76).level, kUpper);
  // This cell started as low ground of region 2. The fill changes its region along with its level,
  // or the two maps would disagree about where the plateau ends.
  EXPECT_EQ(s.scratch.get(79, 76).region, 1);
  EXPECT_EQ(s.at(74, 76).level, kLower);
}

TEST(RmgCarve, ShortestRampIsAllSlantedRowsAndDrawsItsOrder) {
  Step s;
  auto ctx = s.context();
  RmgRng expected = s.rng;
  (void)map::rmg::connector::jitter(expected);
  // L - 5 = d: five slanted rows, no straight row.
  ASSERT_TRUE(carve::carve_straight_ramp_clear_west(ctx, s.request, 79, 75, 84, 85));
  EXPECT_EQ(s.rng, expected);
  std::int32_t kind1 = 0;
  for (std::int32_t y = 70; y < 90; ++y)
    for (std::int32_t x = 60; x < 100; ++x) kind1 += s.at(x, y).ramp == 1;
  // No cell of kind 1 means that no straight row was laid: L - 5 - d = 10 - 5 - 5 = 0.
  EXPECT_EQ(kind1, 0);
  // The first slanted row: kinds 12, 16, 16, 16, 8 at 1, 2, 3, 4, 4 below.
  const std::int32_t row = 78;
  const std::int32_t x0 = 80;
  const std::uint8_t kinds[5] = {12, 16, 16, 16, 8};
  // With the plateau at 8 the levels are 7, 6, 5, 4 and 4. A slanted row takes five cells where a
  // straight one takes four.
  const std::int32_t below[5] = {1, 2, 3, 4, 4};
  for (std::int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(s.at(x0 - i, row).ramp, kinds[i]) << i;
    EXPECT_EQ(s.at(x0 - i, row).level, kUpper - below[i]) << i;
  }
}

TEST(RmgCarve, RefusalsWriteAndDrawNothing) {
  Step s;
  auto ctx = s.context();
  const auto cells = s.grid.cells();
  const RmgRng before = s.rng;
  // Here d is 85 - 79 = 6 against L - 5 = 5, one more than the ramp can shift.
  EXPECT_FALSE(carve::carve_straight_ramp_clear_west(ctx, s.request, 79, 75, 85, 85));  // L - 5 < d
  EXPECT_FALSE(carve::carve_corner_ramp_north_east(ctx, s.request, 79, 75, 81, 85));    // W = 2
  EXPECT_FALSE(carve::carve_corner_ramp_north_east(ctx, s.request, 79, 75, 85, 77));    // H = 2
  // A cell deep in the plateau: all eight blocks hold it.
  EXPECT_FALSE(carve::try_carve_connector_at_cell(ctx, s.request, 100, 80, 0));
  // A refusal has to come before the first write and the first draw, so that another shape or cell
  // can be tried from an unchanged state.
  EXPECT_EQ(s.grid.cells(), cells);
  EXPECT_EQ(s.rng, before);
}

TEST(RmgCarve, AWestFacingBorderCellDrawsTwoJittersAndCuts) {
  Step s;
  auto ctx = s.context();
  RmgRng expected = s.rng;
  (void)map::rmg::connector::jitter(expected);
  (void)map::rmg::connector::jitter(expected);
  // Column 80 is the plateau's first, with low ground to its west. Two draws come with the
  // attempt; a third follows if the ends do not line up, so the check below accepts either count.
  const bool cut = carve::try_carve_connector_at_cell(ctx, s.request, 80, 80, 0);
  EXPECT_TRUE(cut);
  if (s.rng != expected) {
    // A cut with offset ends draws one more jitter for its row order.
    (void)map::rmg::connector::jitter(expected);
  }
  EXPECT_EQ(s.rng, expected);
  std::int32_t ramps = 0;
  for (std::int32_t y = 60; y < 100; ++y)
    for (std::int32_t x = 60; x < 100; ++x) ramps += s.at(x, y).ramp != 0;
  EXPECT_GT(ramps, 0);
}

TEST(RmgConnection, PlateausGetTheirRampsAndAdjacencyIsListed) {
  Step s;
  // The last argument bounds the ids: 3 lets through 1 and 2, the same bound as table.next_id
  // below.
  EXPECT_EQ(map::rmg::adjacency::neighbour_ids(s.scratch, 1, 3), (std::vector<std::int32_t>{2}));
  EXPECT_EQ(map::rmg::adjacency::neighbour_ids(s.scratch, 2, 3), (std::vector<std::int32_t>{1}));
  EXPECT_TRUE(map::rmg::adjacency::neighbour_ids(s.scratch, 2, 1).empty());  // ids past the count are ignored
  map::rmg::regions::Regions table;
  table.regions.push_back({{}, std::nullopt, 1, 0, 0, false, kUpper});
  table.regions.push_back({{}, std::nullopt, 2, 0, 0, false, kLower});
  table.next_id = 3;
  // Connecting writes ramps into the grid, so both access values start from a new Step. At 0 the
  // border gets exactly one ramp, at 100 between one and three.
  for (std::int32_t access : {0, 100}) {
    Step t;
    auto ctx = t.context();
    std::vector<map::rmg::emit::NamedCell> placed;
    map::rmg_construction_trace::RmgConstructionTrace trace;
    const auto out = map::rmg::carve_driver::connect_regions(ctx, table, access, placed, trace);
    EXPECT_EQ(out.bridge_decks, 0);
    EXPECT_TRUE(placed.empty());
    EXPECT_GE(out.ramps, 1) << access;
    EXPECT_LE(out.ramps, access == 0 ? 1 : 3) << access;
  }
}

// Land regions 1 (west) and 2 (east) on both sides of a water strip, region 9,
// in columns 78 to 82.
struct Strait : Step {
  // Step's constructor has run first, so this loop flattens its plateau and rewrites the regions.
  // water_base has to be 100 for the strip's tile to count as water.
  Strait() {
    tiles.water_base = 100;
    tiles.shore = 200;
    tiles.pave = 500;
    tiles.paved_roads = 520;
    tiles.paved_road_ends = 540;
    for (std::int32_t y = 0; y < 200; ++y)
      for (std::int32_t x = 0; x < 200; ++x)
        if (auto* c = grid.get_mut(x, y)) {
          c->level = kLower;
          const bool water = x >= 78 && x <= 82;
          if (water) c->tile = 100;
          scratch.get(x, y).region = water ? 9 : x < 78 ? 1 : 2;
        }
  }
};

TEST(RmgBridgeDeck, AStraitGetsAWestEastDeckWithRoadEndsAndHuts) {
  Strait s;
  auto ctx = s.context();
  // One building is already listed so that the trace shows positions in placed: the huts must be
  // entities 1 and 2, not 0 and 1.
  std::vector<map::rmg::emit::NamedCell> placed = {{"CAOILD", 1, 1}};
  map::rmg_construction_trace::RmgConstructionTrace trace;
  const RmgRng before = s.rng;
  EXPECT_FALSE(map::rmg::bridge_deck::place_low_bridge_deck(ctx, 8, 1, 2, placed, trace));  // no such water
  EXPECT_EQ(s.rng, before);
  ASSERT_TRUE(map::rmg::bridge_deck::place_low_bridge_deck(ctx, 9, 1, 2, placed, trace));
  // The test does not fix where along the strait the deck lies. Its first row is found by overlay
  // 94 in column 77, the last land before the water.
  std::int32_t row = -1;
  for (std::int32_t y = 0; y < 200 && row < 0; ++y)
    if (const auto* c = s.grid.get(77, y); c && c->overlay == 94) row = y;
  ASSERT_GE(row, 0);
  for (std::int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(s.at(77, row + i).overlay, 94);
    EXPECT_EQ(s.at(83, row + i).overlay, 92);
    // 80 & 3 is 0, so column 80 carries overlay 74. overlay_data numbers the three rows of the
    // deck 0, 1 and 2.
    EXPECT_EQ(s.at(80, row + i).overlay, 74 + (80 & 3));
    EXPECT_EQ(s.at(80, row + i).overlay_data, i);
  }
  EXPECT_EQ(s.at(80, row + 3).overlay, -1);
  // Two huts after the building already listed, traced as deck huts.
  ASSERT_EQ(placed.size(), 3u);
  ASSERT_EQ(trace.entries.size(), 2u);
  EXPECT_EQ(placed[1].name, "CABHUT");
  EXPECT_EQ(trace.entries[0].entity_index, 1u);
  EXPECT_EQ(trace.entries[1].entity_index, 2u);
  EXPECT_EQ(trace.entries[1].source, 0);
}

TEST(RmgBridgeDeck, HutRectanglesIncludeTheirFarBounds) {
  Step s;
  std::vector<map::rmg::emit::NamedCell> placed;
  map::rmg_construction_trace::RmgConstructionTrace trace;
  // Blocks columns 80 to 84 in rows 80 to 82, which leaves column 85 of the offered cells.
  for (std::int32_t y = 80; y <= 82; ++y)
    for (std::int32_t x = 80; x <= 84; ++x) s.grid.get_mut(x, y)->occupied = 1;
  // A 5 x 2 rectangle offers 6 x 3 cells: the free one is column 85.
  ASSERT_TRUE(map::rmg::bridge_deck::place_hut_in_rect(s.grid, {80, 80, 5, 2}, placed, trace));
  EXPECT_EQ(placed[0].x, 85);
  EXPECT_EQ(placed[0].y, 80);
  // A width of -1 puts the far bound at 79, before the near one, so there is no cell to offer.
  EXPECT_FALSE(map::rmg::bridge_deck::place_hut_in_rect(s.grid, {80, 80, -1, 2}, placed, trace));
  for (std::uint32_t seed : {1u, 2u}) {
    RmgRng a = RmgRng::seeded(seed);
    // Two generators in the same state show that draw_cell_index agrees with uniform(0, n - 1) in
    // its result and in the words it uses.
    RmgRng b = a;
    for (std::int64_t n : {1, 7, 1000, 24649})
      EXPECT_EQ(static_cast<std::int32_t>(map::rmg::bridge_deck::draw_cell_index(a, n)),
                b.uniform(0, static_cast<std::int32_t>(n - 1)));
    EXPECT_EQ(a, b);
  }
}

}  // namespace
