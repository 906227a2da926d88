#include "map/rmg/embellish.h"

#include <gtest/gtest.h>

#include "map/rmg/grid.h"
#include "map/rmg/sites.h"
#include "map/rmg/tiles.h"

namespace {

namespace embellish = map::rmg::embellish;
using map::rmg::grid::RmgGrid;
using map::rmg::grid::RmgScratch;
using map::rmg::tech_buildings::TechPlacement;
using map::rmg::urban_records::ObjectOutput;
using map::rmg::urban_records::UrbanObject;

constexpr std::int32_t kPave = 500;

struct Field {
  RmgGrid grid{70, 70};
  RmgScratch scratch = RmgScratch::from_geometry(70, 70);
  map::rmg::tiles::TileIds tiles;
  std::vector<UrbanObject> objects;
  map::rmg_construction_trace::RmgConstructionTrace trace;
  std::vector<TechPlacement> terrain;
  ObjectOutput out{objects, trace, terrain, 0};
  std::vector<map::rmg::fairness::Start> starts = {{60, 60}, {110, 100}};
  map::rmg::urban_catalog::UrbanCatalog catalog;

  Field() { tiles.pave = kPave; }
  map::rmg::fairness::FairCtx ctx(std::int32_t width = 70) { return {grid, scratch, tiles, 74, 2, 5, width, 70}; }
  bool run(const embellish::EmbellishInputs& in, std::span<const map::rmg::urban_catalog::TechType> tech = {}) {
    return embellish::run(ctx(), in, starts, catalog, tech, out);
  }
};

TEST(RmgEmbellish, NothingInPlayOrNoPaveTileDoesNothing) {
  Field f;
  embellish::EmbellishInputs in;
  in.roads = 1;
  in.centre_gems = 2;
  const auto cells = f.grid.cells();
  EXPECT_FALSE(embellish::run(f.ctx(0), in, f.starts, f.catalog, {}, f.out));
  EXPECT_EQ(f.grid.cells(), cells);
  f.tiles.pave = -1;
  in.centre_gems = 0;
  EXPECT_FALSE(f.run(in));
  EXPECT_EQ(f.grid.cells(), cells);
}

TEST(RmgEmbellish, RoadsRunFromEveryStartToTheHub) {
  Field f;
  embellish::EmbellishInputs in;
  in.roads = 1;
  ASSERT_TRUE(f.run(in));
  for (const auto& [x, y] : f.starts) {
    EXPECT_EQ(f.grid.get(x, y)->tile, static_cast<std::uint32_t>(kPave));
    EXPECT_EQ(f.grid.get(x + 1, y + 1)->tile, static_cast<std::uint32_t>(kPave));
  }
  // An occupied cell is never paved.
  Field g;
  g.grid.get_mut(60, 60)->occupied = 1;
  g.run(in);
  EXPECT_NE(g.grid.get(60, 60)->tile, static_cast<std::uint32_t>(kPave));
  EXPECT_EQ(g.grid.get(61, 60)->tile, static_cast<std::uint32_t>(kPave));
}

TEST(RmgEmbellish, BaseRoomClearsTreesNearStarts) {
  Field f;
  f.terrain = {{"TREE05", 69, 69}, {"Tree12", 51, 51}, {"TREE06", 70, 60}, {"ATREE", 60, 61}, {"CAMISC", 60, 62}};
  for (const auto& t : f.terrain) f.grid.get_mut(t.x, t.y)->occupied = 1;
  embellish::EmbellishInputs in;
  in.base_room = 1;
  EXPECT_FALSE(f.run(in));
  ASSERT_EQ(f.terrain.size(), 3u);
  EXPECT_EQ(f.terrain[0].name, "TREE06");  // ten cells off in x
  EXPECT_EQ(f.terrain[1].name, "ATREE");
  EXPECT_EQ(f.grid.get(69, 69)->occupied, 0);
  EXPECT_EQ(f.grid.get(70, 60)->occupied, 1);
}

TEST(RmgEmbellish, FairTechLandmarkAndCentreGems) {
  Field f;
  const std::vector<map::rmg::urban_catalog::TechType> tech = {{"caoild", {{0, 0}, {1, 0}, {0, 1}, {1, 1}}}};
  f.catalog.landmarks = {{"MARKA", std::vector<map::rmg::urban_catalog::Cell>{{0, 0}}}, {"MARKB", std::nullopt}};
  embellish::EmbellishInputs in;
  in.fair_tech = 1;
  in.fair_tech_name = "CAOILD";
  in.landmark = 1;
  in.centre_gems = 2;
  in.seed16 = 5;
  f.run(in, tech);
  std::size_t oil = 0;
  std::size_t marks = 0;
  for (const auto& o : f.objects) {
    if (o.name == "caoild") {
      ++oil;
      // Distance 13 comes first and is free on open ground.
      const bool at13 = map::rmg::sites::distance_sq(o.x, o.y, 60, 60) == 169 ||
                        map::rmg::sites::distance_sq(o.x, o.y, 110, 100) == 169;
      EXPECT_TRUE(at13) << o.x << "," << o.y;
    }
    if (o.name == "MARKA") ++marks;
  }
  EXPECT_EQ(oil, 2u);
  EXPECT_EQ(marks, 1u);
  std::size_t gems = 0;
  std::size_t seed_cells = 0;
  for (const auto& cell : f.grid.cells()) {
    if (cell.overlay >= 27 && cell.overlay < 39) {
      ++gems;
      EXPECT_GE(cell.overlay_data, 2);
      EXPECT_LE(cell.overlay_data, 11);
      seed_cells += cell.overlay_data == 11;
    }
  }
  EXPECT_EQ(gems, 160u);
  EXPECT_GE(seed_cells, 1u);
}

TEST(RmgEmbellish, FencesLinkToTheirNeighbours) {
  Field f;
  embellish::EmbellishInputs in;
  in.farm_fence = 9;
  for (std::int32_t x = 80; x <= 82; ++x) f.grid.get_mut(x, 80)->overlay = 9;
  f.grid.get_mut(90, 90)->overlay = 9;
  f.grid.get_mut(90, 90)->overlay_data = 7;
  f.grid.get_mut(95, 95)->overlay = 8;  // another type: left alone
  f.grid.get_mut(95, 95)->overlay_data = 7;
  f.run(in);
  EXPECT_EQ(f.grid.get(81, 80)->overlay_data, 10);  // east and west
  EXPECT_EQ(f.grid.get(80, 80)->overlay_data, 2);
  EXPECT_EQ(f.grid.get(82, 80)->overlay_data, 8);
  EXPECT_EQ(f.grid.get(90, 90)->overlay_data, 0);
  EXPECT_EQ(f.grid.get(95, 95)->overlay_data, 7);
}

TEST(RmgEmbellish, FarmsteadsNeedABarnAndKeepApart) {
  using Foot = std::vector<map::rmg::urban_catalog::Cell>;
  Field f;
  f.catalog.farms = {{"SHEDA", Foot{{0, 0}}}, {"BARNA", Foot{{0, 0}, {1, 0}}}, {"GONE", std::nullopt}};
  embellish::EmbellishInputs in;
  in.countryside = 1;
  in.farm_fence = 9;
  in.seed16 = 3;
  f.run(in);
  for (const auto& o : f.objects) EXPECT_NE(o.name, "GONE");
  // Two cells per local cell: 9800 play cells / 3200 ask for three
  // farmsteads, a barn first (away from the starts), then one to three
  // outbuildings each at most.
  const std::size_t play = map::rmg::sites::play_cells(f.ctx()).size();
  ASSERT_EQ(play / 3200, 3u);
  ASSERT_GE(f.objects.size(), 3u);
  EXPECT_LE(f.objects.size(), 12u);
  EXPECT_EQ(f.objects[0].name, "BARNA");
  for (const auto& s : f.starts)
    EXPECT_GE(map::rmg::sites::distance_sq(f.objects[0].x, f.objects[0].y, s.first, s.second), 256);

  // Without a barn nothing is built.
  Field sheds;
  sheds.catalog.farms = {{"SHEDA", Foot{{0, 0}}}};
  sheds.run(in);
  EXPECT_TRUE(sheds.objects.empty());
}

}  // namespace
