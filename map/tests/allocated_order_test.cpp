/*
 * Checks the diagonal order in which allocated map cells are visited, and the set of cells whose
 * neighbours are all present. The order exists in two forms, a cursor that steps from cell to cell
 * and a closed form that converts between rank and coordinates, and the tests hold one against the
 * other. Small grids with masked-out cells supply the gaps and edges. The grid's caching of both
 * structures is tested through the identity of the returned pointers.
 */
#include "map/resolved_terrain/allocated_order.h"

#include <gtest/gtest.h>

#include <vector>

#include "map/resolved_terrain/grid.h"
#include "terrain_grid_test_support.h"

namespace {

using map::cell_grid::NativeCellIdentity;
using map::resolved_terrain::allocated_order::AllocatedCellOrder;
using map::resolved_terrain::allocated_order::MissingNeighbors;
using map::resolved_terrain::allocated_order::NativeAllocatedCellCursor;
using map::resolved_terrain::grid::ResolvedTerrainGrid;
using terrain_test::masked_grid;
using terrain_test::row_major_grid;

using Cell = std::pair<std::int32_t, std::int32_t>;

// With size 4 the walk goes up and right along diagonals of constant x + y, with rows of 4 and 3
// cells in turn. `remaining` counts the steps left in the row, so it starts at 3. Twelve steps
// cover rows of 4, 3 and 4 cells and the first cell of the next.
TEST(AllocatedOrder, WalkVisitsScreenRows) {
  NativeAllocatedCellCursor cursor = NativeAllocatedCellCursor::reset(4);
  EXPECT_EQ(cursor, (NativeAllocatedCellCursor{1, 4, 3}));
  EXPECT_EQ(cursor.debug(), "NativeAllocatedCellCursor { x: 1, y: 4, remaining: 3 }");
  std::vector<Cell> visited;
  for (int i = 0; i < 12; ++i) {
    visited.emplace_back(cursor.x, cursor.y);
    cursor.advance(4);
  }
  EXPECT_EQ(visited,
            (std::vector<Cell>{
                {1, 4}, {2, 3}, {3, 2}, {4, 1}, {2, 4}, {3, 3}, {4, 2}, {2, 5}, {3, 4}, {4, 3}, {5, 2}, {3, 5}}));
}

TEST(AllocatedOrder, IteratorStopsAtTheFirstMiss) {
  // Row 1 of a 5 x 5 grid is unallocated: (4, 1) misses although (2, 4) and
  // later positions are cells.
  std::vector<bool> mask(25, true);
  // The mask is row-major, so 5 + x addresses row 1 of a grid five wide.
  for (std::size_t x = 0; x < 5; ++x) mask[5 + x] = false;
  const ResolvedTerrainGrid grid = masked_grid(5, 5, mask);
  auto cells = grid.native_cell_iterator(4);
  std::vector<Cell> seen;
  while (const auto* cell = cells.next()) seen.emplace_back(cell->rx, cell->ry);
  EXPECT_EQ(seen, (std::vector<Cell>{{1, 4}, {2, 3}, {3, 2}}));
  EXPECT_EQ(cells.cursor(), (NativeAllocatedCellCursor{2, 4, 2}));  // advanced past the miss
  // The cursor now stands on (2, 4), which is allocated, yet the iterator stays finished after its
  // first miss.
  EXPECT_EQ(cells.next(), nullptr);
  // The bare cursor has no such end state: it reports the miss at (4, 1) and still moves on, so a
  // further call would read (2, 4).
  NativeAllocatedCellCursor cursor{4, 1, 0};
  EXPECT_EQ(cursor.next_in_terrain(grid, 4), std::nullopt);
  EXPECT_EQ(cursor, (NativeAllocatedCellCursor{2, 4, 2}));
  EXPECT_EQ(grid.dummy_cell_requested_coord(), (Cell{0, 0}));  // never stamps
}

TEST(AllocatedOrder, ClosedFormAndEdgeCells) {
  const ResolvedTerrainGrid grid = row_major_grid(12, 12);
  const auto order = AllocatedCellOrder::build(grid, 4);
  ASSERT_TRUE(order);
  // A pair of rows holds 4 + 3 = 7 cells and begins one step further down and right than the pair
  // before. Eight pairs fit, from (1, 4) to (8, 11), which gives 56; the ninth would begin at (9,
  // 12), outside the grid.
  EXPECT_EQ(order->len(), 56u);
  EXPECT_EQ(order->end(), (NativeAllocatedCellCursor{10, 11, 2}));  // past the miss at (9, 12)
  EXPECT_EQ(order->cell(0), (std::pair<std::uint32_t, std::uint32_t>{1, 4}));
  EXPECT_EQ(order->cell(4), (std::pair<std::uint32_t, std::uint32_t>{2, 4}));
  EXPECT_EQ(order->cell(7), (std::pair<std::uint32_t, std::uint32_t>{2, 5}));
  EXPECT_EQ(order->cell(56), (std::pair<std::uint32_t, std::uint32_t>{9, 12}));  // at the length, accepted
  // The mask numbers the eight neighbours row by row from the upper left. Ranks 49 and 53 are (8,
  // 11) and (9, 11), which lack the row below: bits 5, 6 and 7, or 0xE0. Ranks 52 and 55 are (11,
  // 8) and (11, 9), which lack the column to the right: bits 2, 4 and 7, or 0x94.
  const auto missing = order->missing_neighbors();
  EXPECT_EQ(std::vector<MissingNeighbors>(missing.begin(), missing.end()),
            (std::vector<MissingNeighbors>{{49, 0xE0}, {52, 0x94}, {53, 0xE0}, {55, 0x94}}));
  EXPECT_TRUE(order->missing_neighbors_through(48).empty());
  // The bound is inclusive: 49 already counts the entry at rank 49, and 54 takes in 49, 52 and 53.
  EXPECT_EQ(order->missing_neighbors_through(49).size(), 1u);
  EXPECT_EQ(order->missing_neighbors_through(54).size(), 3u);
  EXPECT_EQ(order->missing_neighbors_through(0xFFFFFFFF).size(), 4u);
  // Walking agrees with the closed form and its inverse at every rank.
  NativeAllocatedCellCursor cursor = NativeAllocatedCellCursor::reset(4);
  for (std::uint32_t rank = 0; rank < order->len(); ++rank) {
    const auto [x, y] = order->cell(rank);
    EXPECT_EQ((Cell{cursor.x, cursor.y}), (Cell{x, y})) << rank;
    EXPECT_EQ(order->rank(cursor.x, cursor.y), rank);
    // The step returns the cell at the current position and then advances, so afterwards the
    // cursor must equal cursor_after(rank).
    ASSERT_TRUE(cursor.next_in_terrain(grid, 4));
    EXPECT_EQ(order->cursor_after(rank), cursor) << rank;
  }
  // The inverse is stricter than cell(), which accepted this same position as rank 56.
  EXPECT_EQ(order->rank(9, 12), std::nullopt);  // at the length
  // (1, 1) lies before the first diagonal for these sizes. The first row has n cells and the
  // second n - 1, so the second starts at rank n and the third at 2n - 1: 4 and 7 for n = 4.
  for (const std::int32_t n : {2, 3, 4, 7}) {
    const auto other = AllocatedCellOrder::build(row_major_grid(12, 12), n);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->rank(1, 1), std::nullopt) << n;
    EXPECT_EQ(other->rank(1, n), 0u);
    EXPECT_EQ(other->rank(2, n), static_cast<std::uint32_t>(n));
    EXPECT_EQ(other->rank(2, n + 1), static_cast<std::uint32_t>(2 * n - 1));
  }
}

TEST(AllocatedOrder, MissingNeighboursOfAColumn) {
  std::vector<bool> mask(36, true);
  for (std::size_t y = 0; y < 6; ++y) mask[y * 6] = false;  // column 0
  const auto order = AllocatedCellOrder::build(masked_grid(6, 6, mask), 4);
  ASSERT_TRUE(order);
  ASSERT_FALSE(order->missing_neighbors().empty());
  EXPECT_EQ(order->missing_neighbors()[0], (MissingNeighbors{0, 0x29}));  // (1, 4): bits 0, 3 and 5
}

TEST(AllocatedOrder, BuildAndCache) {
  EXPECT_FALSE(AllocatedCellOrder::build(row_major_grid(8, 8), 1));
  ResolvedTerrainGrid irregular = row_major_grid(8, 8);
  // The cell at index 3 should carry column 3. Once a stored coordinate disagrees with its index,
  // neither structure can be built, and the grid returns null for both.
  irregular.cells.chunks_mut().write(3).rx = 0;
  EXPECT_FALSE(AllocatedCellOrder::build(irregular, 4));
  EXPECT_EQ(irregular.allocated_cell_order(4), nullptr);
  EXPECT_EQ(irregular.interior_cells(), nullptr);

  const ResolvedTerrainGrid grid = row_major_grid(8, 8);
  const auto first = grid.allocated_cell_order(4);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(grid.allocated_cell_order(4), first);
  const auto other = grid.allocated_cell_order(5);
  ASSERT_NE(other, nullptr);
  // Size 4 was asked for first and keeps its cache slot, as the copy below confirms; another size
  // is built anew for each call.
  EXPECT_NE(grid.allocated_cell_order(5), other);  // not cached
  EXPECT_EQ(other->n(), 5);
  const ResolvedTerrainGrid copy = grid;
  EXPECT_EQ(copy.allocated_cell_order(4), first);  // a copy keeps the caches
}

// A cell is interior when its whole 3 x 3 block is allocated, so a full 10 x 10 grid has columns
// and rows 1 to 8. contains takes x before y, while contains_row takes the row, the first column
// and a count.
TEST(InteriorCells, NineCellTest) {
  const ResolvedTerrainGrid grid = row_major_grid(10, 10);
  const auto interior = grid.interior_cells();
  ASSERT_NE(interior, nullptr);
  EXPECT_EQ(grid.interior_cells(), interior);
  EXPECT_TRUE(interior->contains(1, 1));
  EXPECT_TRUE(interior->contains(8, 8));
  EXPECT_FALSE(interior->contains(9, 5));
  for (std::uint16_t y = 0; y < 10; ++y) EXPECT_FALSE(interior->contains(0, y));
  EXPECT_FALSE(interior->contains(10, 1));
  EXPECT_FALSE(interior->contains(1, 200));
  EXPECT_TRUE(interior->contains_row(5, 5, 3));
  // Row 6 from column 1 covers indices 61 to 68, which spans the boundary at 64.
  EXPECT_TRUE(interior->contains_row(6, 1, 8));  // across a word boundary
  EXPECT_FALSE(interior->contains_row(5, 0, 8));
  EXPECT_FALSE(interior->contains_row(5, 0, 10));
  EXPECT_FALSE(interior->contains_row(200, 1, 8));
  // Index 11 is (1, 1), and one step down and right is (2, 2), or 22. The starting cell must be
  // interior: 59 is (9, 5) on the edge, so it gives nothing although the cell below it exists.
  EXPECT_EQ(interior->neighbour_index(11, 1, 1), 22u);
  EXPECT_EQ(interior->neighbour_index(11, -1, -1), 0u);
  EXPECT_EQ(interior->neighbour_index(0, 1, 1), std::nullopt);  // not interior
  EXPECT_EQ(interior->neighbour_index(59, 0, 1), std::nullopt);

  std::vector<bool> mask(100, true);
  // Index 55 is (5, 5). The hole takes the nine cells from (4, 4) to (6, 6) out of the interior,
  // while (3, 5) stays because its block ends at column 4.
  mask[55] = false;
  const auto holed = masked_grid(10, 10, mask).interior_cells();
  ASSERT_NE(holed, nullptr);
  for (std::uint16_t y = 4; y <= 6; ++y) EXPECT_FALSE(holed->contains_row(y, 4, 4)) << y;
  EXPECT_TRUE(holed->contains(3, 5));
  EXPECT_TRUE(holed->contains_row(3, 1, 8));
  EXPECT_FALSE(holed->contains_row(4, 1, 8));
  // A side of two leaves no room for a 3 x 3 block, which gives an empty set and not a null
  // pointer.
  const auto small = row_major_grid(2, 9).interior_cells();
  ASSERT_NE(small, nullptr);
  EXPECT_FALSE(small->contains(1, 1));
}

}  // namespace
