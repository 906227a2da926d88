/*
 * Checks when a cell's pavement counts as able to show damage, and how pavement flags are stored.
 * The gate takes a cell identity, which may be the shared dummy, and answers from the cell's own
 * flag until the grid has a tile registry; from then on it looks up the cell's tile and sub-tile
 * in the tile headers.
 */
#include "map/resolved_terrain/pavement.h"

#include <gtest/gtest.h>

#include <string>

#include "assets/tests/store_test_support.h"
#include "terrain_grid_test_support.h"

namespace {

namespace pv = map::resolved_terrain::pavement;
using map::cell_grid::NativeCellIdentity;
using map::resolved_terrain::terrain_cell::PristineTmpHeader;

TEST(PavementTest, GateReadsTheTilesDamagedFlag) {
  auto grid = terrain_test::row_major_grid(4, 4);
  grid.cells.at_mut(1).has_damaged_data = true;
  // Without tile data the cell's own flag answers.
  EXPECT_TRUE(pv::pavement_gate(grid, NativeCellIdentity::real(1)));
  EXPECT_FALSE(pv::pavement_gate(grid, NativeCellIdentity::real(2)));
  EXPECT_FALSE(pv::pavement_gate(grid, NativeCellIdentity::dummy()));

  grid.tile_registry_len = 10;
  std::map<std::uint16_t, PristineTmpHeader> heights;
  // Tile 7 has two entries and the second is flagged, so the sub-tile alone decides the answer.
  heights[7] = PristineTmpHeader{{{30, false}, {30, true}}, 1};
  grid.native_tmp_draw_heights = util::synced::Synced<std::map<std::uint16_t, PristineTmpHeader>>(heights);
  auto& cell = grid.cells.at_mut(2);
  cell.final_tile_index = 7;
  cell.final_sub_tile = 3;  // entry 3 mod 2 = 1
  EXPECT_TRUE(pv::pavement_gate(grid, NativeCellIdentity::real(2)));
  // 2 mod 2 = 0 picks the entry without the flag.
  cell.final_sub_tile = 2;
  EXPECT_FALSE(pv::pavement_gate(grid, NativeCellIdentity::real(2)));

  test_log::capture().take();
  // Cell 1 still has its own flag set, but once there is a registry that flag no longer answers: a
  // tile without a header gives false and an error line.
  EXPECT_FALSE(pv::pavement_gate(grid, NativeCellIdentity::real(1)));  // tile 0 is not held
  const auto lines = test_log::capture().take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, util::log::Level::Error);
  EXPECT_EQ(lines[0].message, "pavement update lacks resident pristine tile 0");
}

TEST(PavementTest, FlagsAreReadAndWrittenInPlace) {
  std::vector<bool> mask(16, true);
  // Index 5 is cell 1,1 of the 4-wide grid, and index 6 is cell 2,1.
  mask[5] = false;
  auto grid = terrain_test::masked_grid(4, 4, mask);
  pv::write_pavement_flags(grid, NativeCellIdentity::real(6), 0x2100);
  pv::write_pavement_flags(grid, NativeCellIdentity::real(5), 0x2000);
  EXPECT_EQ(grid.cells[6].bridge_facts.raw_flags, 0x2100u);
  EXPECT_TRUE(pv::pavement_damaged_at(grid, 2, 1));
  EXPECT_FALSE(pv::pavement_damaged_at(grid, 1, 1));  // unallocated
  EXPECT_FALSE(pv::pavement_damaged_at(grid, 4, 1));  // x = width
  // Flags written to the dummy identity land in the grid's shared dummy cell.
  pv::write_pavement_flags(grid, NativeCellIdentity::dummy(), 0x2000);
  EXPECT_EQ(grid.shared_cell_dummy.raw_flags(), 0x2000u);
}

}  // namespace
