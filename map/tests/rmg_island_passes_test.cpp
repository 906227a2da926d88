/*
 * Checks that low cells squeezed between ground one cliff step higher are lifted to it, and that
 * the returned regions are numbered by position. The fixture owns the grid, scratch, tile bases
 * and generator; a test shapes the levels first and then calls run, which changes that same grid.
 */
#include "map/rmg/island_passes.h"

#include <gtest/gtest.h>

#include "map/rmg/grid.h"
#include "map/rmg/rng.h"
#include "map/rmg/tiles.h"

namespace {

using map::rmg::grid::RmgGrid;
using map::rmg::grid::RmgScratch;

struct Map {
  RmgGrid grid{70, 70};
  RmgScratch scratch = RmgScratch::from_geometry(70, 70);
  map::rmg::tiles::TileIds tiles;
  map::rmg::rng::RmgRng rng = map::rmg::rng::RmgRng::seeded(1);
  Map() {
    tiles.shore = 600;
    tiles.water_base = 500;
    tiles.cliffs.waterfall_north = tiles.cliffs.waterfall_east = 700;
    tiles.cliffs.waterfall_south = tiles.cliffs.waterfall_west = 700;
  }
  void raise(std::int32_t x0, std::int32_t y0, std::int32_t w, std::int32_t h, std::uint8_t level) {
    for (std::int32_t y = y0; y < y0 + h; ++y)
      for (std::int32_t x = x0; x < x0 + w; ++x) grid.get_mut(x, y)->level = level;
  }
  std::uint8_t level(std::int32_t x, std::int32_t y) { return grid.get(x, y)->level; }
  map::rmg::regions::Regions run() {
    map::rmg::regions::RegionsContext ctx{grid, scratch, tiles, rng, 3, 4};
    return map::rmg::island_passes::run(ctx);
  }
};

TEST(RmgIslandPasses, MasksCountNeighboursOneCliffStepUp) {
  Map m;
  m.grid.get_mut(50, 44)->level = 8;   // N
  m.grid.get_mut(51, 44)->level = 8;   // NE
  m.grid.get_mut(49, 45)->level = 12;  // W, two steps up: not counted
  using map::rmg::island_passes::ring_mask;
  // Cells start at level 4, so 8 is one cliff step up and 12 is two. N and NE supply the two bits
  // of 0x81 and W adds none.
  EXPECT_EQ(ring_mask(m.grid, m.scratch, m.tiles, 50, 45), 0x81);
  // Flags are stored by row x + y and column x: with a side of 157, cell (50, 45) sits at 95 * 157
  // + 50 = 14965. Clearing the cell's own flag empties its mask whatever its neighbours are.
  m.scratch.cell_flags[static_cast<std::size_t>((50 + 45) * m.grid.side() + 50)] = 0;
  EXPECT_EQ(ring_mask(m.grid, m.scratch, m.tiles, 50, 45), 0);
}

TEST(RmgIslandPasses, NarrowValleysAreRaisedWhole) {
  Map m;
  m.raise(40, 40, 30, 5, 8);  // north plateau
  m.raise(40, 46, 30, 5, 8);  // south plateau: row 45 is a valley one cell wide
  m.raise(80, 40, 5, 20, 8);  // west plateau
  m.raise(87, 40, 5, 20, 8);  // east plateau: columns 85 and 86 form a valley two cells wide
  m.run();
  // The middle of each valley is what counts: columns 45 to 64 of 40 to 69 here, rows 45 to 54 of
  // 40 to 59 below. The open ends carry no expectation.
  for (std::int32_t x = 45; x < 65; ++x) EXPECT_EQ(m.level(x, 45), 8) << x;
  for (std::int32_t y = 45; y < 55; ++y) {
    EXPECT_EQ(m.level(85, y), 8) << y;
    EXPECT_EQ(m.level(86, y), 8) << y;
  }
  EXPECT_EQ(m.level(100, 70), 4);  // open ground stays
}

TEST(RmgIslandPasses, FlaggedCellsAndHigherStepsStayDown) {
  Map m;
  m.raise(40, 40, 30, 5, 12);  // eight levels up: no pinch
  m.raise(40, 46, 30, 5, 12);
  const auto regions = m.run();
  EXPECT_EQ(m.level(50, 45), 4);
  EXPECT_FALSE(regions.regions.empty());
  // Ids run from 0 without gaps in list order, so an id can index the list.
  for (std::size_t i = 0; i < regions.regions.size(); ++i)
    EXPECT_EQ(regions.regions[i].id, static_cast<std::int32_t>(i));
}

}  // namespace
