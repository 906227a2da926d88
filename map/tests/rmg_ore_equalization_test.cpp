/*
 * Checks that the ore amounts around several starts are brought to one common target. A fixture
 * holds the grid, scratch data, tile ids and a seeded generator; tests lay ore beside the starts,
 * run the equalizer through a context built on that fixture, then count the ore again or look at
 * single cells. The equalizer changes the fixture's own grid, so later counts see its work.
 */
#include "map/rmg/ore_equalization.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "map/rmg/grid.h"
#include "map/rmg/rng.h"
#include "map/rmg/tiles.h"

namespace {

using map::rmg::fairness::FairCtx;
using map::rmg::fairness::Start;
using map::rmg::grid::RmgGrid;
using map::rmg::grid::RmgScratch;
using map::rmg::ore_equalization::kOwnField;

// A 160 x 160 map with starts far enough apart for their own fields.
struct Map {
  RmgGrid grid{160, 160};
  RmgScratch scratch = RmgScratch::from_geometry(160, 160);
  map::rmg::tiles::TileIds tiles;
  map::rmg::rng::RmgRng rng = map::rmg::rng::RmgRng::seeded(5);
  std::vector<Start> starts = {{130, 130}, {200, 200}, {230, 130}};
  FairCtx ctx() { return FairCtx{grid, scratch, tiles, 164, 2, 5, 160, 160}; }

  // v ore cells of value 1 in the own field of start k.
  void seed_ore(std::size_t k, std::int32_t v) {
    // The column stands ten cells beside the start and runs from y - 20 towards larger y, so i =
    // 20 is the nearest cell, at squared distance 100. The pointer is used unchecked, so the
    // column must stay on the map.
    for (std::int32_t i = 0; i < v; ++i) {
      auto* cell = grid.get_mut(starts[k].first + 10, starts[k].second - 20 + i);
      cell->overlay = 102;
      cell->overlay_data = 0;
    }
  }
  std::vector<std::int64_t> values() {
    return map::rmg::fairness::ore_by_start(ctx(), starts, map::rmg::fairness::kInnerRing);
  }
};

TEST(RmgOreEqualization, StartsMeetTheMedian) {
  Map m;
  m.seed_ore(0, 10);
  m.seed_ore(1, 40);
  m.seed_ore(2, 25);
  EXPECT_EQ(m.values(), (std::vector<std::int64_t>{10, 40, 25}));
  // Sorted, the amounts are 10, 25 and 40, so the first start gains 15, the second loses 15 and
  // the third stays as it is.
  const std::int64_t target = map::rmg::ore_equalization::equalize_ring(m.ctx(), m.starts, kOwnField, 0, 1, m.rng);
  EXPECT_EQ(target, 25);
  EXPECT_EQ(m.values(), (std::vector<std::int64_t>{25, 25, 25}));

  // The farthest cells of the rich start went first.
  EXPECT_EQ(m.grid.get(210, 180)->overlay, -1);   // squared distance 500
  EXPECT_EQ(m.grid.get(210, 200)->overlay, 102);  // 100
}

TEST(RmgOreEqualization, TheUpperMiddleIsTheTargetOfAnEvenCount) {
  Map m;
  m.starts.pop_back();
  m.seed_ore(0, 10);
  m.seed_ore(1, 30);
  EXPECT_EQ(map::rmg::ore_equalization::equalize_ring(m.ctx(), m.starts, kOwnField, 0, 1, m.rng), 30);
  EXPECT_EQ(m.values(), (std::vector<std::int64_t>{30, 30}));
  EXPECT_EQ(m.grid.get(210, 180)->overlay, 102);  // the richer start is untouched
}

TEST(RmgOreEqualization, PlacementsTakeAtMostTheLargestAmount) {
  Map m;
  m.starts.pop_back();
  m.seed_ore(1, 7);
  // With amounts 0 and 7 the target is 7, reached in portions of at most 3: 3 + 3 + 1. A cell's
  // value is overlay_data + 1, hence the data 2, 2 and 0.
  map::rmg::ore_equalization::equalize_ring(m.ctx(), m.starts, kOwnField, 0, 3, m.rng);
  std::vector<int> data;
  map::rmg::fairness::square(m.starts[0], 24, [&](std::int32_t x, std::int32_t y) {
    const auto* cell = m.grid.get(x, y);
    if (cell != nullptr && cell->overlay >= 102 && cell->overlay <= 113) data.push_back(cell->overlay_data);
  });
  std::sort(data.begin(), data.end());
  EXPECT_EQ(data, (std::vector<int>{0, 2, 2}));
  EXPECT_EQ(m.values()[0], 7);
}

TEST(RmgOreEqualization, NothingToEqualizeDrawsNothing) {
  Map m;
  // The copy compares equal afterwards only if the generator has not advanced.
  const auto before = m.rng;
  EXPECT_EQ(map::rmg::ore_equalization::equalize_ring(m.ctx(), {}, kOwnField, 0, 1, m.rng), 0);
  m.seed_ore(0, 3);
  m.seed_ore(1, 3);
  m.seed_ore(2, 3);
  const auto cells = m.grid.cells();
  map::rmg::ore_equalization::equalize_ore(m.ctx(), m.starts, 1234);
  EXPECT_EQ(m.grid.cells(), cells);  // all equal already; the second field's floor is 3 / 4 = 0
  EXPECT_EQ(m.rng, before);
}

}  // namespace
