/*
 * Checks how a terrain grid finds its cells and guards access to them. Cells sit in row-major
 * order, index = y * width + x, and a mask says which of them are allocated; lookups and iteration
 * pass over the others although the store keeps them. Writes go through cell_mut, which raises
 * mutation_epoch, or set_cell_level, which does not. The side tables answer out-of-range queries
 * with a default or nullopt.
 */
#include "map/resolved_terrain/grid.h"

#include <gtest/gtest.h>

#include <vector>

#include "terrain_grid_test_support.h"

namespace {

using map::resolved_terrain::grid::ResolvedTerrainGrid;
using map::resolved_terrain::terrain_cell::LevelSpan;
using map::resolved_terrain::terrain_cell::OverlayPassability;
using map::resolved_terrain::terrain_cell::ResolvedTerrainCell;
using map::resolved_terrain::terrain_cell::SpeedCostProfile;
using terrain_test::masked_grid;
using terrain_test::row_major_grid;

TEST(ResolvedTerrainGrid, IndexAndCellRespectBoundsAndMask) {
  const ResolvedTerrainGrid grid = masked_grid(3, 2, {true, false, true, true, true});
  struct Case {
    std::uint16_t x, y;
    std::optional<std::size_t> index;
  };
  // On a grid 3 wide, (0, 1) is 1 * 3 + 0 = 3 and (2, 1) is 5. The mask has five entries for six
  // cells, so index 5 falls off its end and counts as unallocated.
  const std::vector<Case> cases = {
      {0, 0, 0},
      {1, 0, std::nullopt},
      {2, 1, std::nullopt},  // past the mask
      {0, 1, 3},
      {3, 0, std::nullopt},
      {0, 2, std::nullopt},
      {0xFFFF, 0, std::nullopt},  // a negative coordinate is out of bounds
  };
  for (const Case& c : cases) {
    EXPECT_EQ(grid.index(c.x, c.y), c.index) << c.x << "," << c.y;
    EXPECT_EQ(grid.cell(c.x, c.y) != nullptr, c.index.has_value()) << c.x << "," << c.y;
  }
  // The store still holds the unallocated cells.
  EXPECT_EQ(grid.cells.len(), 6u);
  EXPECT_EQ(grid.cells[1].rx, 1);
  EXPECT_FALSE(grid.is_allocated(1));
  EXPECT_FALSE(grid.is_allocated(5));
  // is_allocated is no bounds check: on this grid index 100 passes although there are four cells.
  EXPECT_TRUE(row_major_grid(2, 2).is_allocated(100));
}

TEST(ResolvedTerrainGrid, CellMutCountsSuccessfulAccesses) {
  ResolvedTerrainGrid grid = row_major_grid(4, 4);
  // x = 4 is one past the last column; a refused access must leave the epoch alone.
  EXPECT_EQ(grid.cell_mut(4, 0), nullptr);
  EXPECT_EQ(grid.mutation_epoch, 0u);
  ASSERT_NE(grid.cell_mut(1, 2), nullptr);
  grid.cell_mut(3, 3)->zone_type = 4;
  EXPECT_EQ(grid.mutation_epoch, 2u);
  EXPECT_EQ(grid.cell(3, 3)->zone_type, 4);
  EXPECT_EQ(grid.cells_writes(), 2u);
  // The cell read goes through the shadow.
  grid.cells.begin_shadow(5);
  // Index 5 is 1 * 4 + 1, the cell (1, 1), read below while the shadow is still open.
  grid.cells.get_mut(5)->level = 9;
  EXPECT_EQ(grid.cell(1, 1)->level, 9);
  grid.cells.end_shadow();
}

TEST(ResolvedTerrainGrid, SetCellLevelWidensTheSpan) {
  ResolvedTerrainGrid grid = row_major_grid(2, 2);
  grid.set_cell_level(1, 2);
  EXPECT_EQ(grid.level_span, (LevelSpan{0, 2}));
  // The cell stores the level as a byte and the span reads it as signed: -3 becomes 0xFD in the
  // cell but lowers the span to -3.
  grid.set_cell_level(3, static_cast<std::uint8_t>(-3));
  EXPECT_EQ(grid.level_span, (LevelSpan{-3, 2}));
  EXPECT_EQ(grid.cells[3].level, 0xFD);
  EXPECT_EQ(grid.mutation_epoch, 0u);
  EXPECT_DEATH(grid.set_cell_level(4, 1), "terrain cell index in range");
}

TEST(ResolvedTerrainGrid, TablesAndWaterSet) {
  ResolvedTerrainGrid grid = row_major_grid(1, 1);
  grid.land_speed_costs[11].hover = util::native_x87::NativeF32Bits::from_bits(0x3F000000);
  EXPECT_EQ(grid.land_speed_costs_of(11), grid.land_speed_costs[11]);
  EXPECT_EQ(grid.land_speed_costs_of(12), SpeedCostProfile{});
  // The largest unsigned index must not slip through as -1.
  EXPECT_EQ(grid.land_speed_costs_of(0xFFFFFFFF), SpeedCostProfile{});
  grid.overlay_passability.write() = {{true, false}, {false, true}};
  EXPECT_EQ(grid.overlay_passability_of(-1), std::nullopt);
  EXPECT_EQ(grid.overlay_passability_of(1), (OverlayPassability{false, true}));
  EXPECT_EQ(grid.overlay_passability_of(2), std::nullopt);
  // Without a water set the range is -1 to 12.
  for (const std::int32_t tile : {-1, 0, 12}) EXPECT_TRUE(grid.tile_is_water_set(tile)) << tile;
  for (const std::int32_t tile : {-2, 13}) EXPECT_FALSE(grid.tile_is_water_set(tile)) << tile;
  // The end of the range does not wrap.
  grid.water_tiles.water_base = 0x7FFFFFF8;
  // Fourteen tiles from 0x7FFFFFF8 would run past the int32 limit. -0x7FFFFFFF is what a wrapped
  // base + 9 gives, so overflowing arithmetic would accept it.
  EXPECT_TRUE(grid.tile_is_water_set(0x7FFFFFFF));
  EXPECT_FALSE(grid.tile_is_water_set(0x7FFFFFF7));
  EXPECT_FALSE(grid.tile_is_water_set(-0x7FFFFFFF));
}

TEST(ResolvedTerrainGrid, IterSkipsUnallocatedCells) {
  struct Case {
    std::vector<bool> mask;
    std::vector<std::size_t> indices;
  };
  const std::vector<Case> cases = {
      {{true, false, false, true}, {0, 3}},
      {{false, false, false, false}, {}},
      {{false, true}, {1}},  // a short mask hides the rest
  };
  for (const Case& c : cases) {
    const ResolvedTerrainGrid grid = masked_grid(2, 2, c.mask);
    std::vector<std::size_t> seen;
    // Turns the cell's own coordinates back into an index, row * 2 + column, so a cell stored in
    // the wrong place shows up as well.
    for (const ResolvedTerrainCell& cell : grid.iter()) seen.push_back(std::size_t{cell.ry} * 2 + cell.rx);
    EXPECT_EQ(seen, c.indices);
  }
  std::size_t all = 0;
  const ResolvedTerrainGrid full = row_major_grid(3, 3);
  for (const ResolvedTerrainCell& cell : full.iter()) EXPECT_EQ(cell.rx + 3u * cell.ry, all++);
  EXPECT_EQ(all, 9u);
}

}  // namespace
