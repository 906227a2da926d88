/*
 * Checks how a terrain grid turns cell coordinates into storage indices and back. The native
 * lookup folds a coordinate through a cell number, the canonical one takes it as it stands, and
 * the regular one is plain arithmetic that answers only while the grid is regular. On a miss,
 * native_cell_identity returns the dummy and records the requested coordinate in it, which later
 * reads of the dummy's coordinate see. Regularity is cached on first use, so cells are changed
 * before it is asked for, except where the cache itself is tested.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "map/resolved_terrain/grid.h"
#include "terrain_grid_test_support.h"

namespace {

using map::cell_grid::CellXY;
using map::cell_grid::NativeCellIdentity;
using map::resolved_terrain::grid::ResolvedTerrainGrid;
using terrain_test::masked_grid;
using terrain_test::row_major_grid;

TEST(NativeCellLookup, FoldsCoordinatesLikeTheEngine) {
  struct Case {
    std::uint16_t width, height;
    std::int16_t x, y;
    std::optional<std::size_t> index;
  };
  // The cell number is y * side + x, with side 512 for the 100-wide grids and 1024 for the wider
  // ones. For (600, 3) that is 3 * 512 + 600 = 2136 = 4 * 512 + 88, so (88, 4) and index 488. The
  // fold comes before the bounds check, which is why a coordinate off the map can still hit.
  const std::vector<Case> cases = {
      {100, 100, 5, 7, 705},
      {100, 100, 600, 3, 488},          // folds to (88, 4)
      {100, 100, -1, 5, std::nullopt},  // folds to (511, 4), outside the width
      {100, 100, 99, 99, 9999},
      {100, 100, 0, 100, std::nullopt},
      {100, 100, 512, -1, 0},     // cell number 0
      {600, 100, 1030, 2, 1806},  // numbering side 1024: (6, 3)
      {600, 100, 599, 99, 59999},
      {600, 100, 600, 0, std::nullopt},  // stays (600, 0) on the 1024 side
      {1100, 10, 1050, 0, 1126},         // no fast path: (26, 1), not the cell at (1050, 0)
      {1100, 10, 5, 0, 5},
  };
  for (const Case& c : cases) {
    const ResolvedTerrainGrid grid = row_major_grid(c.width, c.height);
    const auto before = grid.dummy_cell_requested_coord();
    EXPECT_EQ(grid.native_fixed_cell_index(c.x, c.y), c.index)
        << c.width << "x" << c.height << " " << c.x << "," << c.y;
    // The index query leaves the dummy alone even on a miss; the identity query below is the one
    // that stamps.
    EXPECT_EQ(grid.dummy_cell_requested_coord(), before);
    const NativeCellIdentity identity = grid.native_cell_identity(c.x, c.y);
    if (c.index) {
      EXPECT_EQ(identity, NativeCellIdentity::real(*c.index));
      EXPECT_EQ(grid.dummy_cell_requested_coord(), before);
    } else {
      EXPECT_EQ(identity, NativeCellIdentity::dummy());
      // The stamp is the coordinate as requested, not as folded: (-1, 5) is recorded, not (511,
      // 4).
      EXPECT_EQ(grid.dummy_cell_requested_coord(), (std::pair<std::int32_t, std::int32_t>{c.x, c.y}));
    }
  }
}

TEST(NativeCellLookup, AllocationMaskMakesMisses) {
  // Five mask entries for eight cells: index 2 is masked out, and 5 to 7 have no entry, which
  // counts as not allocated. (1, 1) is index 1 * 4 + 1 = 5.
  const ResolvedTerrainGrid grid = masked_grid(4, 2, {true, true, false, true, true});
  EXPECT_EQ(grid.native_fixed_cell_index(1, 0), 1u);
  EXPECT_EQ(grid.native_fixed_cell_index(2, 0), std::nullopt);
  EXPECT_EQ(grid.native_fixed_cell_index(0, 1), 4u);
  EXPECT_EQ(grid.native_fixed_cell_index(1, 1), std::nullopt);  // past the mask
  EXPECT_EQ(grid.canonical_cell_index(2, 0), std::nullopt);
  EXPECT_EQ(grid.canonical_cell_index(3, 0), 3u);
  EXPECT_EQ(grid.allocated_cell_coord(2, 0), std::nullopt);
  EXPECT_EQ(grid.allocated_cell_coord(3, 0), (CellXY{3, 0}));
  EXPECT_EQ(grid.native_cell_identity(2, 0), NativeCellIdentity::dummy());
  // The mask is not consulted by the regular arithmetic.
  EXPECT_EQ(grid.regular_cell_index(2, 0), 2u);
  // Index 7 has no mask entry and is still returned, so a result from here does not prove that the
  // cell is allocated.
  EXPECT_EQ(grid.regular_cell_index(3, 1), 7u);
  EXPECT_EQ(grid.regular_cell_index(0, 2), std::nullopt);
  EXPECT_EQ(grid.regular_cell_index(4, 0), std::nullopt);
}

TEST(NativeCellLookup, CanonicalIndexDoesNotFold) {
  const ResolvedTerrainGrid grid = row_major_grid(100, 100);
  EXPECT_EQ(grid.canonical_cell_index(5, 7), 705u);
  // The native lookup folds this same coordinate to index 488.
  EXPECT_EQ(grid.canonical_cell_index(600, 3), std::nullopt);
  EXPECT_EQ(grid.canonical_cell_index(0, 100), std::nullopt);
}

TEST(NativeCellLookup, Regularity) {
  struct Case {
    std::uint16_t width, height;
    bool regular;
  };
  for (const Case& c : std::vector<Case>{{511, 2, true},
                                         {512, 1, false},
                                         {600, 2, true},
                                         {1023, 1, true},
                                         {1024, 1, false},
                                         {0, 0, true},
                                         {3, 3, true}}) {
    EXPECT_EQ(row_major_grid(c.width, c.height).is_regular(), c.regular) << c.width << "x" << c.height;
  }
  ResolvedTerrainGrid irregular = row_major_grid(5, 5);
  // Cell 7 sits at (2, 1), so a stored rx of 4 contradicts its position. One such cell makes the
  // entire grid irregular.
  irregular.cells.chunks_mut().write(7).rx = 4;
  EXPECT_FALSE(irregular.is_regular());
  // The cell at (3, 4) is intact, yet regular arithmetic refuses it. The native lookup goes by
  // position and still gives 4 * 5 + 3 = 23.
  EXPECT_EQ(irregular.regular_cell_index(3, 4), std::nullopt);
  EXPECT_EQ(irregular.native_fixed_cell_index(3, 4), 23u);
  for (const ResolvedTerrainGrid& grid : {row_major_grid(5, 5), irregular}) {
    EXPECT_EQ(grid.regular_cell_index(-1, 0), std::nullopt);
  }
  // Cached: a later change to the cells is not seen.
  ResolvedTerrainGrid cached = row_major_grid(4, 4);
  // This first call fills the cache, so it has to come before the write to cell 0.
  EXPECT_TRUE(cached.is_regular());
  cached.cells.chunks_mut().write(0).ry = 3;
  EXPECT_TRUE(cached.is_regular());
  // A copy takes the cached answer along, although its cell 0 now holds ry 3.
  const ResolvedTerrainGrid copy = cached;
  EXPECT_EQ(copy.allocation_caches.regular.peek(), true);
}

TEST(NativeCellLookup, CoordOfAnIdentity) {
  ResolvedTerrainGrid regular = row_major_grid(10, 3);
  EXPECT_EQ(regular.native_cell_coord(NativeCellIdentity::real(27)), (std::pair<std::int16_t, std::int16_t>{7, 2}));
  ResolvedTerrainGrid irregular = row_major_grid(10, 3);
  irregular.cells.chunks_mut().write(27).rx = 300;
  // On an irregular grid the coordinate comes from the cell's stored rx and ry, not from its
  // index, hence 300.
  EXPECT_EQ(irregular.native_cell_coord(NativeCellIdentity::real(27)), (std::pair<std::int16_t, std::int16_t>{300, 2}));
  // Shadow-aware on an irregular grid.
  irregular.cells.begin_shadow(27);
  // Writes to the shadow of cell 27, which is dropped at end_shadow: ry then reads 2 again.
  irregular.cells.get_mut(27)->ry = 9;
  EXPECT_EQ(irregular.native_cell_coord(NativeCellIdentity::real(27)), (std::pair<std::int16_t, std::int16_t>{300, 9}));
  irregular.cells.end_shadow();
  EXPECT_EQ(irregular.allocated_cell_coord(7, 2), (CellXY{300, 2}));
  // Called for its side effect: the miss leaves (-3, 700) in the dummy.
  regular.native_cell_identity(-3, 700);
  EXPECT_EQ(regular.native_cell_coord(NativeCellIdentity::dummy()), (std::pair<std::int16_t, std::int16_t>{-3, 700}));
  EXPECT_EQ(regular.dummy_cell_requested_coord(), (std::pair<std::int32_t, std::int32_t>{-3, 700}));
  regular.stamp_dummy_cell_requested_coord(-32768, 32767);
  EXPECT_EQ(regular.dummy_cell_requested_coord(), (std::pair<std::int32_t, std::int32_t>{-32768, 32767}));
  // 30 is the first index past the 10 * 3 cells. Regular and irregular grids fail with different
  // messages.
  EXPECT_DEATH((void)regular.native_cell_coord(NativeCellIdentity::real(30)), "a real cell's index is in range");
  EXPECT_DEATH((void)irregular.native_cell_coord(NativeCellIdentity::real(30)), "terrain cell index in range");
}

}  // namespace
