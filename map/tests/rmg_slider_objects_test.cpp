/*
 * Tests the placing of extra objects on a generated map: site search and fit, the number of extra
 * tech buildings, and the scattering of units, derelicts and tech buildings. A shared fixture
 * supplies an empty grid, its scratch data and an output that collects objects with a matching
 * trace. The placement calls mark cells as occupied and append to that output, so the tests read
 * the results from the fixture's own lists. Random choices are checked through limits and
 * distances and by repeating a run, not through fixed positions.
 */
#include "map/rmg/slider_objects.h"

#include <gtest/gtest.h>

#include "map/rmg/grid.h"
#include "map/rmg/rng.h"
#include "map/rmg/sites.h"
#include "map/rmg/tiles.h"

namespace {

namespace sites = map::rmg::sites;
namespace embellish = map::rmg::embellish;
using map::entities::EntityCategory;
using map::rmg::grid::RmgGrid;
using map::rmg::grid::RmgScratch;
using map::rmg::urban_records::ObjectOutput;
using map::rmg::urban_records::UrbanObject;

// The output writes into the lists declared above it, so it must stay below them: members are
// initialised in declaration order. The 10 is the index given to the first placed entity, as if
// ten others existed already.
struct Field {
  RmgGrid grid{70, 70};
  RmgScratch scratch = RmgScratch::from_geometry(70, 70);
  map::rmg::tiles::TileIds tiles;
  std::vector<UrbanObject> objects;
  map::rmg_construction_trace::RmgConstructionTrace trace;
  std::vector<map::rmg::tech_buildings::TechPlacement> terrain;
  ObjectOutput out{objects, trace, terrain, 10};

  Field() { tiles.water_base = 100; }
  map::rmg::fairness::FairCtx ctx() { return {grid, scratch, tiles, 74, 2, 5, 70, 70}; }
};

TEST(RmgSites, RingsAndFits) {
  EXPECT_EQ(sites::ring(5, 5, 0), (std::vector<sites::Cell>{{5, 5}}));
  const auto r2 = sites::ring(5, 5, 2);
  // A ring of radius 2 has 16 cells. The first ten alternate between the top and bottom rows for x
  // from 3 to 7; the last six alternate between the left and right columns for y from 4 to 6, so
  // no corner is repeated. Callers that take the first fit depend on this order.
  ASSERT_EQ(r2.size(), 16u);
  EXPECT_EQ(r2[0], sites::Cell(3, 3));
  EXPECT_EQ(r2[1], sites::Cell(3, 7));
  EXPECT_EQ(r2[9], sites::Cell(7, 7));
  EXPECT_EQ(r2[10], sites::Cell(3, 4));
  EXPECT_EQ(r2[11], sites::Cell(7, 4));
  EXPECT_EQ(r2[15], sites::Cell(7, 6));

  Field f;
  const auto ctx = f.ctx();
  EXPECT_TRUE(sites::site_fits(ctx, 80, 80, {}, 1, 0));
  EXPECT_FALSE(sites::site_fits(ctx, 0, 0, {}, 1, 0));  // off the map
  const std::vector<map::rmg::urban_catalog::Cell> one = {{0, 0}};
  EXPECT_TRUE(sites::site_fits(ctx, 80, 80, one, 1, 0));
  // The context sees this change although it was built earlier, because it refers to the fixture's
  // grid. With margin 1 the diagonal neighbour of (80, 80) must be level too; with margin 0 it is
  // not looked at.
  f.grid.get_mut(81, 81)->level = 5;  // a margin cell on another level
  EXPECT_FALSE(sites::site_fits(ctx, 80, 80, one, 1, 0));
  EXPECT_TRUE(sites::site_fits(ctx, 80, 80, one, 0, 0));
  f.scratch.get(80, 80).in_start_area = 1;
  EXPECT_FALSE(sites::site_fits(ctx, 80, 80, one, 0, 0));
  EXPECT_TRUE(sites::site_fits(ctx, 80, 80, one, 0, 2));  // bare start-area cells pass in mode 2

  sites::place_building(f.grid, f.out, "CAMISC", one, 50, 45);
  sites::place_building(f.grid, f.out, "CAMISC", one, 52, 45);
  ASSERT_EQ(f.trace.entries.size(), 2u);
  // Entity indices continue from the output's base, 10 + 0 and 10 + 1, whereas the ordinal counts
  // from the base-free position.
  EXPECT_EQ(f.trace.entries[0].entity_index, 10u);
  EXPECT_EQ(f.trace.entries[1].entity_index, 11u);
  EXPECT_EQ(f.trace.entries[1].ordinal, 1u);
  EXPECT_EQ(f.trace.entries[1].source, 2);
  EXPECT_EQ(f.grid.get(52, 45)->occupied, 1);
  EXPECT_EQ(f.objects[1].kind, EntityCategory::Structure);
}

TEST(RmgSliderObjects, ExtraTechCountsAgainstThePlacedOnes) {
  // The full amount is 40, so three placed leave 37, and 45 placed give 0 rather than a negative
  // count.
  EXPECT_EQ(embellish::extra_tech(100, 3), 37);
  EXPECT_EQ(embellish::extra_tech(100, 45), 0);
  EXPECT_EQ(embellish::extra_tech(250, 0), 40);  // above 100 counts as 100
  // One per cent of 40 is 0.4, which still yields one building; zero per cent yields none.
  EXPECT_EQ(embellish::extra_tech(1, 0), 1);
  EXPECT_EQ(embellish::extra_tech(0, 0), 0);
}

TEST(RmgSliderObjects, UnitsScatterAwayFromStartsWithTheirFacings) {
  Field f;
  map::rmg::urban_catalog::UrbanCatalog catalog;
  catalog.civilians.infantry_land = {"WALKERA", "WALKERB"};
  catalog.civilians.vehicles_land = {"CARTA"};
  catalog.civilians.infantry_water = {"SWIMMER"};  // no water on this map: none placed
  const std::vector<map::rmg::fairness::Start> starts = {{60, 50}};
  embellish::SliderInputs in;
  in.civilians = 50;
  in.seed16 = 77;
  embellish::place_slider_objects(f.ctx(), in, starts, catalog, {}, 0, f.out);
  // 50 per cent: 60 wanted, capped by the play cells / 90.
  ASSERT_FALSE(f.objects.empty());
  EXPECT_LE(f.objects.size(), 60u);
  EXPECT_EQ(f.trace.entries.size(), f.objects.size());
  for (std::size_t i = 0; i < f.objects.size(); ++i) {
    const auto& o = f.objects[i];
    EXPECT_NE(o.name, "SWIMMER");
    EXPECT_EQ(o.kind, o.name == "CARTA" ? EntityCategory::Unit : EntityCategory::Infantry);
    EXPECT_EQ(o.facing % 32, 0);
    // 196 is 14 squared, so a unit stands at least 14 cells from the start. The 9 below keeps
    // units at least 3 cells apart; comparing squares avoids a root.
    EXPECT_GE(sites::distance_sq(o.x, o.y, 60, 50), 196);
    EXPECT_EQ(f.grid.get(o.x, o.y)->occupied, 1);
    EXPECT_EQ(f.trace.entries[i].entity_index, 10 + i);
    for (std::size_t j = 0; j < i; ++j) EXPECT_GE(sites::distance_sq(o.x, o.y, f.objects[j].x, f.objects[j].y), 9);
  }
  // The same inputs place the same objects.
  Field again;
  // The seed in the inputs fixes the outcome, since no generator is passed in. The second run
  // needs a new fixture because the first one left occupied cells.
  embellish::place_slider_objects(again.ctx(), in, starts, catalog, {}, 0, again.out);
  EXPECT_EQ(again.objects, f.objects);
}

TEST(RmgSliderObjects, DerelictsAndExtraTechBuildingsTakeFreeGround) {
  Field f;
  map::rmg::urban_catalog::UrbanCatalog catalog;
  catalog.derelicts = {{"RUINA", std::vector<map::rmg::urban_catalog::Cell>{{0, 0}, {1, 0}}},
                       {"RUINB", std::nullopt}};  // not in the rules: never used
  const std::vector<map::rmg::urban_catalog::TechType> tech = {{"CAOILD", {{0, 0}, {1, 0}, {0, 1}, {1, 1}}}};
  embellish::SliderInputs in;
  // Ten per cent of 40 is four; the 1 passed below is the number already placed, which leaves the
  // three counted at the end.
  in.tech = 10;  // four wanted, one already placed
  in.derelicts = 100;
  embellish::place_slider_objects(f.ctx(), in, {}, catalog, tech, 1, f.out);
  std::size_t oil = 0;
  std::size_t ruins = 0;
  for (const auto& o : f.objects) {
    EXPECT_NE(o.name, "RUINB");
    if (o.name == "CAOILD") {
      ++oil;
      // The spare value tells the two kinds apart: 0 for tech buildings and 1 for derelicts.
      EXPECT_EQ(o.spare, 0);
    }
    if (o.name == "RUINA") {
      ++ruins;
      EXPECT_EQ(o.spare, 1);
    }
  }
  EXPECT_EQ(oil, 3u);
  EXPECT_GE(ruins, 1u);
  EXPECT_LE(ruins, 13u);  // 12 000 play cells / 900

  // Nothing asked: nothing done.
  Field none;
  // The catalog and the tech list are filled here, so it is the zero inputs that keep the map
  // empty.
  embellish::place_slider_objects(none.ctx(), {}, {}, catalog, tech, 0, none.out);
  EXPECT_TRUE(none.objects.empty());
}

}  // namespace
