/*
 * Checks how paving areas, zone classes and player starts come out of a map grid. Most tests build
 * a 70 by 70 grid, change a few cells through get_mut and call the generator functions directly.
 * Data runs from zones::compute, which turns grid, tile blocks and inputs into a ZoneField, to
 * starts::run, which reserves start cells and records regions, and then to mark_start_areas, which
 * needs the outcome of run. Grid, generator and regions change along the way, so a repeat needs a
 * fresh FlatMap.
 */
#include "map/rmg/starts.h"

#include <gtest/gtest.h>

#include "map/rmg/area.h"
#include "map/rmg/grid.h"
#include "map/rmg/regions.h"
#include "map/rmg/rng.h"
#include "map/rmg/tile_blocks.h"
#include "map/rmg/tiles.h"
#include "map/rmg/zones.h"

namespace {

using map::rmg::grid::RmgGrid;
using map::rmg::grid::RmgScratch;
using map::rmg::tile_blocks::TheaterTileBlocks;
using map::rmg::tile_blocks::TileBlock;
using map::rmg::tile_blocks::TileBlockCell;
using map::rmg::zones::ZoneField;
using map::rmg::zones::ZoneInputs;

constexpr std::uint8_t kRockLand = 3;

// The local rectangle starts at (2, 5) and map_width is w + 4, so a width of 70 gives 74, the same
// base the direct in_playable_area checks pass.
ZoneInputs inputs_for(std::int32_t w, std::int32_t h) {
  ZoneInputs in;
  in.map_width = w + 4;
  in.local = {2, 5, w, h};
  return in;
}

ZoneField zones_of(RmgGrid& grid, const TheaterTileBlocks& blocks, const ZoneInputs& in, bool ground_only = false) {
  auto field = map::rmg::zones::compute(grid, blocks, in, ground_only);
  EXPECT_TRUE(field.has_value());
  return std::move(*field);
}

std::size_t count_class(const ZoneField& f, std::uint8_t c) {
  return std::count(f.classes.begin(), f.classes.end(), c);
}

TEST(RmgArea, PavingNeedsCornersInTheMapAndPavableGround) {
  RmgGrid grid(70, 70);
  const RmgScratch scratch = RmgScratch::from_geometry(70, 70);
  map::rmg::tiles::TileIds tiles;
  tiles.paved_roads = 100;
  tiles.paved_road_ends = 120;
  tiles.pave = 200;
  tiles.rough = 300;
  using map::rmg::area::area_admits_paving;
  using map::rmg::area::Rect;
  EXPECT_TRUE(area_admits_paving(grid, scratch, tiles, {40, 40, 6, 6}, false, false));
  EXPECT_FALSE(area_admits_paving(grid, scratch, tiles, {36, 36, 6, 6}, false, false));  // (36, 36) is off the map
  EXPECT_TRUE(area_admits_paving(grid, scratch, tiles, {40, 40, 0, 3}, false, false));  // degenerate corners in the map
  struct Case {
    std::uint32_t tile;
    bool roads, ends, expected;
  };
  // Cell (42, 43) lies inside the 6 by 6 area at (40, 40), so one bad tile refuses the whole area.
  // Tile 114 is in the road range from 100 and needs the roads flag, 123 is in the range from 120
  // and needs the ends flag, 215 passes without flags, and rough tile 300 fails even with both.
  for (const Case& c : {Case{100, false, false, false}, Case{114, true, false, true}, Case{120, false, false, false},
                        Case{123, false, true, true}, Case{215, false, false, true}, Case{0, false, false, true},
                        Case{300, true, true, false}}) {
    grid.get_mut(42, 43)->tile = c.tile;
    EXPECT_EQ(area_admits_paving(grid, scratch, tiles, {40, 40, 6, 6}, c.roads, c.ends), c.expected) << c.tile;
  }
}

TEST(RmgZones, PlayableAreaAndCliffBackTests) {
  using map::rmg::zones::in_playable_area;
  const map::rmg::zones::LocalRect local{2, 5, 70, 70};
  // base = 74 + level: base + 10 < s <= base + 152 and -70 < d < 70.
  EXPECT_FALSE(in_playable_area(74, local, 42, 42, 0, 0));  // s = 84 = base + 10
  EXPECT_TRUE(in_playable_area(74, local, 43, 42, 0, 0));
  // With the ramp, base becomes 75 and the lower bound 85, which s = 85 no longer exceeds.
  EXPECT_FALSE(in_playable_area(74, local, 43, 42, 0, 1));   // a ramp near the top counts one level higher
  EXPECT_FALSE(in_playable_area(74, local, 150, 80, 0, 0));  // d = 70

  RmgGrid grid(70, 70);
  grid.get_mut(40, 39)->level = 8;  // (0, -1) of (40, 40): four levels up
  EXPECT_TRUE(map::rmg::zones::behind_cliff(grid, 40, 40));
  grid.get_mut(40, 39)->level = 7;
  EXPECT_FALSE(map::rmg::zones::behind_cliff(grid, 40, 40));
  grid.get_mut(42, 42)->level = 8;  // (2, 2), not a direct neighbour
  EXPECT_TRUE(map::rmg::zones::behind_cliff(grid, 40, 40));
  // Seen from (41, 40) the raised cells sit at (-1, -1), only three levels up, and at (1, 2),
  // which does not count as a cliff offset.
  EXPECT_FALSE(map::rmg::zones::behind_cliff(grid, 41, 40));
}

TEST(RmgZones, ClassesFollowLandOverlaysAndTheArea) {
  const std::int32_t w = 70;
  RmgGrid grid(w, w);
  TheaterTileBlocks blocks;
  blocks.insert(5, TileBlock{{TileBlockCell{0, 9, 0}}, 1, 1});   // water
  blocks.insert(6, TileBlock{{TileBlockCell{0, 10, 0}}, 1, 1});  // beach
  ZoneInputs in = inputs_for(w, w);
  in.wheel_impassable[kRockLand] = true;
  const map::rmg::zones::OverlayZoneFacts facts[] = {{false, true, 2, 0}};
  in.overlay_facts = facts;
  grid.get_mut(50, 50)->tile = 5;
  grid.get_mut(51, 50)->tile = 6;
  // Overlay 0 selects facts[0], whose third value, 2, is the class expected for this cell below.
  grid.get_mut(52, 50)->overlay = 0;
  grid.get_mut(3, 72)->overlay = 0;  // outside the playable area
  grid.get_mut(60, 59)->level = 8;   // (60, 60) lies behind a cliff
  in.cliff_back = 2;
  const ZoneField f = zones_of(grid, blocks, in);
  const auto at = [&](std::int32_t x, std::int32_t y) { return f.classes[static_cast<std::size_t>(y) * f.stride + x]; };
  // Cells at level 4 lie in the playable area from x + y = 89 on.
  EXPECT_EQ(at(50, 50), 4);
  EXPECT_EQ(at(51, 50), 3);
  EXPECT_EQ(at(52, 50), 2);
  // s = 3 + 72 = 75 is below 89, and being outside wins over the class the overlay would give.
  EXPECT_EQ(at(3, 72), 7);
  EXPECT_EQ(at(60, 60), 6);
  EXPECT_EQ(at(55, 45), 0);
  EXPECT_EQ(at(40, 40), 7);
  EXPECT_TRUE(f.is_reference_ground(55, 45));
  EXPECT_FALSE(f.is_reference_ground(50, 50));
  EXPECT_EQ(f.component_of_zone[0], -1);

  // A cliff_back of 0 switches the cliff rule off, so (60, 60) falls back to class 0. The
  // recalc_land calls below are passed 2 and still report rock there.
  in.cliff_back = 0;
  EXPECT_EQ(zones_of(grid, blocks, in).classes[60 * f.stride + 60], 0);
  EXPECT_EQ(map::rmg::zones::recalc_land(grid, blocks, 2, false, 0, 60, 60), kRockLand);
  EXPECT_EQ(map::rmg::zones::recalc_land(grid, blocks, 2, true, 4, 55, 45), 4);
  EXPECT_EQ(map::rmg::zones::recalc_land(grid, blocks, 2, false, 0, 0, 0), 0);
}

// Tile 5 is water on the whole grid, so no cell has class 0 and the mixed run has to take a water
// zone as its reference.
TEST(RmgZones, AllWaterIsReferenceGroundOnlyWithoutGroundOnly) {
  RmgGrid grid(70, 70);
  for (auto& cell : grid.cells()) cell.tile = 5;
  TheaterTileBlocks blocks;
  blocks.insert(5, TileBlock{{TileBlockCell{0, 9, 0}}, 1, 1});
  const ZoneField mixed = zones_of(grid, blocks, inputs_for(70, 70), false);
  EXPECT_GT(count_class(mixed, 4), 0u);
  EXPECT_EQ(count_class(mixed, 0), 0u);
  EXPECT_GT(mixed.reference_zone, 0);
  const ZoneField ground = zones_of(grid, blocks, inputs_for(70, 70), true);
  EXPECT_EQ(ground.reference_component, 1);  // the water zone takes no part
}

TEST(RmgZones, ZoneNumbersBeyondSixteenBitsAreRefused) {
  const std::int32_t w = 250;
  RmgGrid grid(w, w);
  // No cell shares its class with any of its eight neighbours: one zone per cell.
  const map::rmg::zones::OverlayZoneFacts facts[] = {
      {false, true, 0, 0}, {false, true, 1, 0}, {false, true, 2, 0}, {false, true, 3, 0}};
  // The overlay index is the parity of x plus twice the parity of y: (0, 0) gives 0, (1, 0) gives
  // 1, (0, 1) gives 2 and (1, 1) gives 3. A step to a neighbour changes at least one parity and so
  // the class. The square of side() also spans positions off the map, where get_mut returns null.
  for (std::int32_t y = 0; y < static_cast<std::int32_t>(grid.side()); ++y)
    for (std::int32_t x = 0; x < static_cast<std::int32_t>(grid.side()); ++x)
      if (auto* cell = grid.get_mut(x, y)) cell->overlay = (x % 2) + 2 * (y % 2);
  ZoneInputs in = inputs_for(w, w);
  in.overlay_facts = facts;
  const auto field = map::rmg::zones::compute(grid, TheaterTileBlocks{}, in, false);
  ASSERT_FALSE(field.has_value());
  EXPECT_GT(field.error().value, 32767u);
}

TEST(RmgStarts, MinimumRegionSizesRoundTowardZero) {
  EXPECT_EQ(map::rmg::starts::minimum_region_size(10, 250, 250), 1499);
  EXPECT_EQ(map::rmg::starts::minimum_region_size(2, 160, 160), 767);
  EXPECT_EQ(map::rmg::starts::minimum_region_size(2, 73, 76), 400);
}

// Owns the state that StartsContext hands to starts::run, so reserved cells, regions and the
// generator's position can be read here after the call.
struct FlatMap {
  std::int32_t w = 70;
  RmgGrid grid{70, 70};
  RmgScratch scratch = RmgScratch::from_geometry(70, 70);
  map::rmg::tiles::TileIds tiles;
  map::rmg::rng::RmgRng rng = map::rmg::rng::RmgRng::seeded(321);
  map::rmg::regions::Regions regions;
  TheaterTileBlocks blocks;

  map::rmg::starts::StartsOutcome run(std::int32_t players, const ZoneField* field = nullptr) {
    // Computed from the grid at call time, so earlier cell edits count. It does not use the
    // generator, so it cannot disturb the draw checks even when a caller passes its own field.
    const ZoneField own = zones_of(grid, blocks, inputs_for(w, w));
    map::rmg::starts::StartsContext ctx{grid, scratch, tiles, rng, regions};
    return map::rmg::starts::run(ctx, {players, players, 50, w, w, w + 4}, field ? *field : own);
  }
};

TEST(RmgStarts, OneOpenRegionTakesEveryPlayerInTheBaseRoom) {
  FlatMap a;
  const auto outcome = a.run(3);
  ASSERT_EQ(outcome.starts.size(), 3u);
  EXPECT_EQ(outcome.missing, 0u);
  ASSERT_EQ(outcome.start_regions.size(), 1u);
  ASSERT_EQ(a.regions.regions.size(), 1u);
  EXPECT_EQ(a.regions.regions[0].start_quota, 3);
  EXPECT_TRUE(a.regions.regions[0].start_cells.has_value());
  // The local rectangle {2, 5, 70, 70} drawn in by 4 on each side: 2 + 4, 5 + 4 and 70 - 8.
  const map::rmg::zones::LocalRect room{6, 9, 62, 62};
  for (const auto& start : outcome.starts) {
    ASSERT_TRUE(start.has_value());
    EXPECT_TRUE(map::rmg::zones::in_playable_area(74, room, start->first, start->second, 4, 0));
    EXPECT_EQ(a.grid.get(start->first, start->second)->reserved, 1);
  }
  EXPECT_NE(outcome.starts[0], outcome.starts[1]);

  FlatMap b;
  EXPECT_EQ(b.run(3), outcome);  // the same seed and grid give the same starts
  EXPECT_EQ(b.rng, a.rng);

  map::rmg::starts::mark_start_areas(a.grid, a.scratch, {3, 3, 50, 70, 70, 74}, outcome);
  std::size_t marked = 0;
  // The flags add up as 0 or 1. With up to 400 cells per start, three starts give at most 1200,
  // and a total above 400 cannot come from a single area.
  for (const auto& cell : a.scratch.cells) marked += cell.in_start_area;
  EXPECT_LE(marked, 3u * 400u);
  EXPECT_GT(marked, 400u);
}

TEST(RmgStarts, NoReferenceGroundLeavesEveryPlayerMissingWithoutDraws) {
  FlatMap a;
  ZoneField none;
  none.stride = a.grid.side();
  none.classes.assign(none.stride * none.stride, map::rmg::zones::kOutside);
  none.zone_of_cell.assign(none.classes.size(), 0);
  // Zone 0 with component -1 marks cells that belong to no component, so run finds nothing to
  // place on and must leave the generator alone.
  none.component_of_zone = {-1};
  const auto before = a.rng;
  const auto outcome = a.run(4, &none);
  EXPECT_EQ(outcome.missing, 4u);
  EXPECT_TRUE(a.regions.regions.empty());
  EXPECT_EQ(a.rng, before);
}

TEST(RmgStarts, StartAreasStayOnClearGround) {
  FlatMap a;
  const auto outcome = a.run(2);
  const auto [sx, sy] = *outcome.starts[0];
  // Changed after run, so the start stays where it was and marking alone meets the foreign tile.
  a.grid.get_mut(sx + 1, sy)->tile = 77;
  map::rmg::starts::mark_start_areas(a.grid, a.scratch, {2, 2, 50, 70, 70, 74}, outcome);
  EXPECT_EQ(a.scratch.get(sx + 1, sy).in_start_area, 0);
  EXPECT_EQ(a.scratch.get(sx, sy).in_start_area, 1);
}

}  // namespace
