/*
 * Checks how tiberium fields are grown on a map, one at a time through place_field and as a whole
 * through run. The Field fixture owns the grid, generators, regions and starts, and context()
 * bundles them for a call. Results are read back from the overlays left in the grid and from the
 * trees in the outcome. Growing changes both grid and generator, so a comparison starts from a new
 * Field.
 */
#include "map/rmg/tiberium.h"

#include <gtest/gtest.h>

#include "map/rmg/grid.h"
#include "map/rmg/regions.h"
#include "map/rmg/rng.h"
#include "map/rmg/tiles.h"
#include "map/rmg/x87.h"

namespace {

using map::rmg::grid::RmgGrid;
using map::rmg::grid::RmgScratch;
using map::rmg::tiberium::holds_tiberium;
using map::rmg::tiberium::TiberiumOutcome;

struct Field {
  RmgGrid grid{70, 70};
  RmgScratch scratch = RmgScratch::from_geometry(70, 70);
  map::rmg::tiles::TileIds tiles;
  map::rmg::rng::RmgRng rng = map::rmg::rng::RmgRng::seeded(77);
  map::rmg::x87::Gaussian gaussian;
  map::rmg::regions::Regions regions;
  std::vector<std::optional<map::rmg::tiberium::Cell>> starts;
  map::rmg::tiberium::TiberiumInputs inputs{1, 1, 50, 2500, 5500, 74, 2, 5, 70, 70};

  map::rmg::tiberium::TiberiumContext context() { return {grid, scratch, tiles, rng, gaussian, regions, starts}; }
  TiberiumOutcome grow(std::int32_t x, std::int32_t y, std::int32_t size, bool gem) {
    TiberiumOutcome out;
    auto ctx = context();
    map::rmg::tiberium::place_field(ctx, inputs, x, y, size, 1, gem, out);
    return out;
  }
  // Each placement is a new overlay or one more density step.
  std::int32_t weight(std::int32_t base) const {
    // A cell whose overlay_data is 3 counts as 1 + 3 = 4 placements. Gems use the twelve overlays
    // from 27 and ore the twelve from 102, so the two sums stay apart.
    std::int32_t w = 0;
    for (const auto& cell : grid.cells())
      if (cell.overlay >= base && cell.overlay < base + 12) w += 1 + cell.overlay_data;
    return w;
  }
};

TEST(RmgTiberium, OreFieldsPlantATreeAndPlaceTheirSize) {
  Field f;
  const TiberiumOutcome out = f.grow(50, 45, 60, false);
  ASSERT_EQ(out.trees.size(), 1u);
  EXPECT_TRUE(out.trees[0].name == "TIBTRE01" || out.trees[0].name == "TIBTRE02" || out.trees[0].name == "TIBTRE03");
  EXPECT_EQ(std::pair(out.trees[0].x, out.trees[0].y), (std::pair<std::int16_t, std::int16_t>(50, 45)));
  EXPECT_EQ(f.grid.get(50, 45)->occupied, 1);
  // The sum matches the requested size, so thickening a cell uses up the size just as covering a
  // new one does.
  EXPECT_EQ(f.weight(102), 60);
  EXPECT_EQ(f.weight(27), 0);

  Field g;
  // Gem fields plant no tree, which leaves the centre cell unoccupied.
  EXPECT_TRUE(g.grow(50, 45, 60, true).trees.empty());
  EXPECT_EQ(g.weight(27), 60);
  EXPECT_EQ(g.grid.get(50, 45)->occupied, 0);

  Field again;
  again.grow(50, 45, 60, false);
  EXPECT_EQ(again.grid.cells(), f.grid.cells());  // the same draws give the same field
  EXPECT_TRUE(holds_tiberium(27) && holds_tiberium(113) && !holds_tiberium(26) && !holds_tiberium(114));
}

TEST(RmgTiberium, AStartAreaCentreMovesTheOriginToItsFirstNeighbourOutside) {
  Field f;
  f.scratch.get(50, 45).in_start_area = 1;
  const TiberiumOutcome out = f.grow(50, 45, 20, false);
  ASSERT_EQ(out.trees.size(), 1u);
  EXPECT_NE(std::pair(out.trees[0].x, out.trees[0].y), (std::pair<std::int16_t, std::int16_t>(50, 45)));
  // -1 means no overlay: the start-area cell itself stays bare.
  EXPECT_EQ(f.grid.get(50, 45)->overlay, -1);
}

TEST(RmgTiberium, AFieldOffTheMapRecordsNoTreesButDrawsAsBefore) {
  Field f;
  const auto before = f.rng;
  const TiberiumOutcome out = f.grow(0, 0, 500, false);
  EXPECT_TRUE(out.trees.empty());
  EXPECT_NE(f.rng, before);  // ten starts, each with its tree draw
  // The size of 500 is not reached, so growth has to end by itself.
  EXPECT_EQ(f.weight(102), 0);
}

TEST(RmgTiberium, RegionsGetSpareAndHomeFields) {
  Field f;
  map::rmg::regions::RmgRegion region;
  region.id = 0;
  region.start_quota = 2;
  region.cells = {{50, 45}};
  region.start_cells = std::vector<map::rmg::tiberium::Cell>{{70, 40}, {40, 70}};
  // push_back copies the region, so the same one can serve the second fixture below.
  f.regions.regions.push_back(region);
  f.starts = {map::rmg::tiberium::Cell{60, 50}, std::nullopt};
  auto ctx = f.context();
  const TiberiumOutcome out = map::rmg::tiberium::run(ctx, f.inputs);
  // Two spare fields (ore, one of them gem with the nearest-spare flag of a continent) and two home fields.
  EXPECT_GT(f.weight(27), 0);
  EXPECT_GT(f.weight(102), 500);
  EXPECT_FALSE(out.trees.empty());
  for (const auto& tree : out.trees)
    EXPECT_NE(std::pair(tree.x, tree.y), (std::pair<std::int16_t, std::int16_t>(0, 0)));

  Field empty;
  empty.regions.regions.push_back(region);
  // The list is present but empty while the quota is still 2, and the run then yields no trees.
  empty.regions.regions[0].start_cells = std::vector<map::rmg::tiberium::Cell>{};
  auto ectx = empty.context();
  EXPECT_TRUE(map::rmg::tiberium::run(ectx, empty.inputs).trees.empty());
}

}  // namespace
