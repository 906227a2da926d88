#include "map/rmg/fairness.h"

#include <gtest/gtest.h>

#include "map/rmg/grid.h"
#include "map/rmg/tiles.h"

namespace {

using map::rmg::fairness::FairCtx;
using map::rmg::fairness::FairnessReport;
using map::rmg::fairness::Start;
using map::rmg::grid::RmgGrid;
using map::rmg::grid::RmgScratch;

struct Map {
  RmgGrid grid{70, 70};
  RmgScratch scratch = RmgScratch::from_geometry(70, 70);
  map::rmg::tiles::TileIds tiles;
  FairCtx ctx() { return FairCtx{grid, scratch, tiles, 74, 2, 5, 70, 70}; }
};

TEST(RmgFairness, OreValuesAndRings) {
  using map::rmg::fairness::ore_value;
  EXPECT_EQ(ore_value(38, 11), 24);
  EXPECT_EQ(ore_value(102, 0), 1);
  EXPECT_EQ(ore_value(114, 3), 0);
  EXPECT_EQ(ore_value(-1, 5), 0);

  const std::vector<Start> starts = {{60, 60}, {80, 60}, {70, 80}, {80, 60}};
  using map::rmg::fairness::owner;
  EXPECT_EQ(owner(starts, 70, 60, {7, 24}), (std::pair<bool, std::size_t>{true, 0}));  // tie: the lower index
  EXPECT_EQ(owner(starts, 87, 60, {7, 24}), (std::pair<bool, std::size_t>{true, 1}));  // exactly 7
  EXPECT_EQ(owner(starts, 81, 60, {7, 24}), (std::pair<bool, std::size_t>{false, 1}));
  EXPECT_EQ(owner({}, 1, 1, {7, 24}), (std::pair<bool, std::size_t>{false, 0}));
}

TEST(RmgFairness, OreIsCreditedToTheNearestStartInItsRing) {
  Map m;
  const std::vector<Start> starts = {{60, 60}, {100, 60}};
  m.grid.get_mut(67, 60)->overlay = 102;  // distance 7: inner ring of start 0
  m.grid.get_mut(67, 60)->overlay_data = 4;
  m.grid.get_mut(60, 84)->overlay = 30;  // distance 24
  m.grid.get_mut(60, 84)->overlay_data = 0;
  m.grid.get_mut(84, 60)->overlay = 102;   // squared distance 576 to start 0, but start 1 is nearer (256)
  m.grid.get_mut(100, 85)->overlay = 105;  // 25: the outer ring of start 1
  m.grid.get_mut(60, 80)->overlay = 102;
  m.grid.get_mut(60, 80)->level = 60;  // far outside the height-adjusted playfield
  const auto inner = map::rmg::fairness::ore_by_start(m.ctx(), starts, map::rmg::fairness::kInnerRing);
  EXPECT_EQ(inner, (std::vector<std::int64_t>{5 + 2, 1}));
  const auto outer = map::rmg::fairness::ore_by_start(m.ctx(), starts, map::rmg::fairness::kOuterRing);
  EXPECT_EQ(outer, (std::vector<std::int64_t>{0, 1}));
}

TEST(RmgFairness, MeasureCountsSpacingRoomAndSea) {
  Map m;
  m.tiles.water_base = 500;
  m.tiles.shore = 600;
  m.tiles.pave = 300;
  m.tiles.cliffs.waterfall_north = m.tiles.cliffs.waterfall_east = 700;
  m.tiles.cliffs.waterfall_south = m.tiles.cliffs.waterfall_west = 700;
  const std::vector<Start> starts = {{60, 60}, {90, 60}};
  m.grid.get_mut(61, 61)->overlay = 5;  // not room
  m.grid.get_mut(62, 61)->tile = 300;   // pavement is room
  m.grid.get_mut(63, 61)->ramp = 1;     // not room
  m.grid.get_mut(90, 70)->tile = 505;   // sea for start 1
  const FairnessReport r = map::rmg::fairness::measure(m.ctx(), starts, 2, 0, true, false);
  EXPECT_EQ(r.closest_starts_sq, 900);
  EXPECT_EQ(r.room_min, 361 - 2);
  EXPECT_EQ(r.room_max, 361);
  EXPECT_EQ(r.sea_min, 0);
  EXPECT_EQ(r.sea_max, 1);
  EXPECT_GT(r.cells_per_player, 0);
  EXPECT_TRUE(r.sea_access);
  EXPECT_FALSE(r.is_fair());  // no sea at start 0 with sea access on

  const FairnessReport none = map::rmg::fairness::measure(m.ctx(), {}, 2, 2, false, false);
  EXPECT_EQ(none.closest_starts_sq, 0);
  EXPECT_EQ(none.ore_max, 0);
  EXPECT_EQ(none.missing_starts, 2);
  const auto shown = none.readout();
  EXPECT_EQ(shown.ore, 100);
  EXPECT_EQ(shown.sea, 100);
  EXPECT_EQ(shown.spacing, 0);
}

TEST(RmgFairness, ReadoutsAndJudging) {
  FairnessReport r;
  r.ore_min = 3;
  r.ore_max = 4;
  r.expansion_min = 0;
  r.expansion_max = 5;
  r.closest_starts_sq = 2500;
  r.cells_per_player = 10000;
  EXPECT_EQ(r.readout().ore, 75);
  EXPECT_EQ(r.readout().expansion, 0);
  EXPECT_EQ(r.readout().spacing, 50);
  EXPECT_FALSE(r.is_fair());  // the expansion test fails

  FairnessReport fair;
  fair.closest_starts_sq = 3600;
  fair.cells_per_player = 100;
  fair.ore_min = fair.ore_max = 10;
  fair.room_min = 300;
  fair.room_max = 361;
  EXPECT_TRUE(fair.is_fair());
  EXPECT_TRUE(fair.is_acceptable());
  EXPECT_EQ(fair.score(), 1000 + 1000 + 1000 + 831);
  fair.base_room = true;
  EXPECT_TRUE(fair.is_acceptable());
  EXPECT_EQ(fair.score(), 1000 + 1000 + 1000 + 831 + 831 + 1000);
  fair.room_min = 215;
  fair.room_max = 216;
  EXPECT_FALSE(fair.is_acceptable());  // room_min below 216
  fair.missing_starts = 1;
  EXPECT_FALSE(fair.is_fair());
  EXPECT_LT(fair.score(), 0);
}

}  // namespace
