/*
 * Runs the tree and rock passes on a small generated map and checks where things land. Both draw
 * from a seeded generator, so the same setup has to give the same result again. The trees also
 * depend on a snapshot of rock cells taken from the grid just before planting, which is why the
 * ground is shaped first and planted afterwards.
 */
#include "map/rmg/trees.h"

#include <gtest/gtest.h>

#include "map/rmg/grid.h"
#include "map/rmg/rng.h"
#include "map/rmg/rocks.h"
#include "map/rmg/tile_blocks.h"
#include "map/rmg/tiles.h"
#include "map/rmg/x87.h"

namespace {

using map::rmg::grid::RmgGrid;
using map::rmg::grid::RmgScratch;
using map::rmg::trees::RecalcRock;
using map::rmg::trees::TreeInputs;

struct Map {
  RmgGrid grid{70, 70};
  RmgScratch scratch = RmgScratch::from_geometry(70, 70);
  map::rmg::rng::RmgRng rng = map::rmg::rng::RmgRng::seeded(11);
  map::rmg::x87::Gaussian gaussian;
  map::rmg::tile_blocks::TheaterTileBlocks blocks;
  RecalcRock rock;
  // The snapshot is taken anew on each call and kept in the member, so a test can ask afterwards
  // which cells the planter saw as rock. Later changes to the grid are not in it.
  std::vector<map::rmg::trees::PlantedTree> plant(std::int32_t vegetation, std::uint8_t cliff_back = 0) {
    rock = RecalcRock::snapshot(grid, blocks, cliff_back, grid.side());
    map::rmg::trees::TreeContext ctx{grid, scratch, rng, gaussian, rock};
    return map::rmg::trees::run(ctx, TreeInputs{0, vegetation, 500, static_cast<std::int32_t>(grid.side())});
  }
};

TEST(RmgTrees, TotalsFollowSizeVegetationAndBudget) {
  using map::rmg::trees::tree_total;
  EXPECT_EQ(tree_total({0, 100, 500, 0}), 349);
  EXPECT_EQ(tree_total({7, 100, 500, 0}), 699);
  EXPECT_EQ(tree_total({0, 50, 500, 0}), 174);
  EXPECT_EQ(tree_total({3, 0, 500, 0}), 0);
}

TEST(RmgTrees, NoVegetationPlantsNothingAndDrawsNothing) {
  Map m;
  const auto before = m.rng;
  EXPECT_TRUE(m.plant(0).empty());
  EXPECT_EQ(m.rng, before);
}

TEST(RmgTrees, ClumpsPlantNamedTreesOnFreeGroundOutsideStartAreasAndRock) {
  Map m;
  for (std::int32_t y = 40; y < 60; ++y)
    for (std::int32_t x = 40; x < 60; ++x) m.scratch.get(x, y).in_start_area = 1;
  for (std::int32_t x = 70; x < 80; ++x) m.grid.get_mut(x, 59)->level = 9;  // row 60 lies behind a cliff
  const auto trees = m.plant(100, 2);
  ASSERT_FALSE(trees.empty());
  // 349 is what tree_total gives for these inputs; the bound lets the count run 35 past it.
  EXPECT_LE(trees.size(), 349u + 35u);
  for (const auto& tree : trees) {
    ASSERT_EQ(tree.name.size(), 6u);
    EXPECT_TRUE(tree.name.starts_with("TREE"));
    const int k = std::stoi(tree.name.substr(4));
    EXPECT_GE(k, 1);
    EXPECT_LE(k, 25);
    EXPECT_EQ(m.scratch.get(tree.x, tree.y).in_start_area, 0);
    EXPECT_FALSE(m.rock.is_rock(tree.x, tree.y));
    EXPECT_EQ(m.grid.get(tree.x, tree.y)->occupied, 1);
  }
  // Shows that the raised row did produce rock, so the check in the loop had something to catch.
  EXPECT_TRUE(m.rock.is_rock(75, 60));

  Map again;
  for (std::int32_t y = 40; y < 60; ++y)
    for (std::int32_t x = 40; x < 60; ++x) again.scratch.get(x, y).in_start_area = 1;
  for (std::int32_t x = 70; x < 80; ++x) again.grid.get_mut(x, 59)->level = 9;
  EXPECT_EQ(again.plant(100, 2), trees);
}

TEST(RmgRocks, RocksGoOnlyOnEmptyGroundOfTheirKind) {
  Map m;
  map::rmg::tiles::TileIds tiles;
  tiles.sand_lat = 300;
  // A value that rocks must overwrite with 0, so the check below can tell a written cell from one
  // left alone.
  for (auto& cell : m.grid.cells()) cell.overlay_data = 9;
  for (std::int32_t x = 40; x < 100; ++x) m.grid.get_mut(x, 50)->tile = 305;   // sand transitions
  for (std::int32_t x = 40; x < 100; ++x) m.grid.get_mut(x, 60)->overlay = 3;  // kept as they are
  map::rmg::rocks::RockContext ctx{m.grid, m.scratch, tiles, m.rng};
  const std::int32_t visited = map::rmg::rocks::run(ctx, {74, 82, static_cast<std::int32_t>(m.grid.side())});
  EXPECT_GT(visited, 0);
  std::int32_t rocks = 0;
  for (std::int32_t y = 0; y < static_cast<std::int32_t>(m.grid.side()); ++y)
    for (std::int32_t x = 0; x < static_cast<std::int32_t>(m.grid.side()); ++x) {
      // The scan covers the full square, whose corners lie outside the map's diamond and yield no
      // cell.
      const auto* cell = m.grid.get(x, y);
      if (cell == nullptr) continue;
      if (y == 60 && x >= 40 && x < 100) {
        EXPECT_EQ(cell->overlay, 3);
      }
      if (cell->overlay >= 168 && cell->overlay <= 177) {
        ++rocks;
        EXPECT_EQ(cell->overlay_data, 0);
        // Overlays 168 to 172 belong on sand and 173 to 177 on other ground; the equality checks
        // both directions at once.
        EXPECT_EQ(cell->overlay < 173, cell->tile == 305u);
      }
    }
  EXPECT_EQ(rocks, visited);  // every visited cell is clear or sand here
}

}  // namespace
