/*
 * Checks two records of changed cells: an ordered list that keeps each cell once, at the place of
 * its first marking, and marks kept per interned id that can be merged and then taken for one id.
 */
#include "sim/world/dirty_cells.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

using sim::intern::InternedId;
using sim::world::dirty_cells::Cell;
using sim::world::dirty_cells::DirtyCells;
using sim::world::dirty_cells::pack;
using sim::world::dirty_cells::RadarVisibilityMarks;

TEST(DirtyCells, MarksEachCellOnceInFirstMarkingOrder) {
  DirtyCells dirty;
  dirty.mark_cell(5, 1);
  dirty.mark_cell(2, 9);
  dirty.mark_cell(5, 1);
  // A packed cell holds x in the low half and y in the high half, so 0x00070001 is (1, 7).
  const std::vector<std::uint32_t> packed = {pack({2, 9}), pack({0xFFFF, 3}), 0x00070001};
  dirty.mark_radar(packed);
  EXPECT_EQ(dirty.cells(), (std::vector<Cell>{{5, 1}, {2, 9}, {0xFFFF, 3}, {1, 7}}));
  EXPECT_EQ(dirty.count(), 4u);
}

TEST(RadarVisibilityMarks, MergeAndTake) {
  const InternedId a{1};
  const InternedId b{2};
  RadarVisibilityMarks other;
  other.add_cell(a, {3, 4});
  const InternedId refreshed[] = {b};
  other.add_refreshes(refreshed);

  RadarVisibilityMarks empty;
  EXPECT_TRUE(empty.is_empty());
  empty.merge(other);
  EXPECT_EQ(empty, other);

  RadarVisibilityMarks marks;
  marks.add_cell(a, {1, 1});
  marks.merge(other);
  EXPECT_FALSE(marks.is_empty());

  // Each take works on a fresh copy, so none can change what the next one sees.
  EXPECT_EQ(RadarVisibilityMarks(marks).take_for(std::nullopt), RadarVisibilityMarks::Taken{});
  const auto for_a = RadarVisibilityMarks(marks).take_for(a);
  EXPECT_FALSE(for_a.refresh);
  EXPECT_EQ(for_a.cells, (std::set<Cell>{{1, 1}, {3, 4}}));
  const auto for_b = RadarVisibilityMarks(marks).take_for(b);
  EXPECT_TRUE(for_b.refresh);
  EXPECT_TRUE(for_b.cells.empty());
}

}  // namespace
