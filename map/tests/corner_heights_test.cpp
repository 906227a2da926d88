#include "map/corner_heights.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

namespace ch = map::corner_heights;
using ch::CornerGrid;
using ch::FinalCell;
using XY = std::pair<std::int32_t, std::int32_t>;

// A width x height map of flat cells at one level; cells may be given other
// levels and slopes, and be made not editable.
class FakeCells : public ch::CornerCells {
 public:
  FakeCells(std::int32_t width, std::int32_t height, std::int32_t level) : width_(width), height_(height) {
    for (std::int32_t y = 0; y < height; ++y) {
      for (std::int32_t x = 0; x < width; ++x) cells_[{x, y}] = {level, 0};
    }
  }
  std::optional<ch::CornerCell> cell(std::int32_t x, std::int32_t y) override {
    const auto it = cells_.find({x, y});
    if (it == cells_.end()) return std::nullopt;
    return it->second;
  }
  bool editable(std::int32_t x, std::int32_t y) override {
    asked.push_back({x, y});
    return cells_.contains({x, y}) && !fixed.contains({x, y});
  }

  std::map<XY, ch::CornerCell> cells_;
  std::set<XY> fixed;
  std::vector<XY> asked;

 private:
  std::int32_t width_, height_;
};

std::vector<std::int32_t> heights(const CornerGrid& grid) {
  std::vector<std::int32_t> out;
  for (const auto& corner : grid.corners) out.push_back(corner.height);
  return out;
}

TEST(CornerHeights, BuildReadsLevelsSlopesAndLocks) {
  FakeCells cells(3, 3, 2);
  cells.cells_[{1, 1}] = {1, 7};  // first offset 15
  cells.cells_[{2, 0}] = {3, 1};  // first offset 0
  cells.fixed = {{0, 2}};
  const CornerGrid grid = CornerGrid::build(cells, 0, 0, 4, 0, 150);
  // clang-format off
  EXPECT_EQ(heights(grid), (std::vector<std::int32_t>{
      30, 30, 45, 45,
      30, 30, 30, 45,
      30, 30, 30, 30,
      30, 30, 30, 30}));
  // clang-format on
  // Corner (1, 1) comes from cell (1, 1): level 1 plus its first offset 15.
  // Corners next to the fixed cell (0, 2) are locked, as is every corner past
  // the map that finds no cell (none here: the last row and column find one).
  std::vector<bool> locked;
  for (const auto& corner : grid.corners) locked.push_back(corner.locked);
  // clang-format off
  EXPECT_EQ(locked, (std::vector<bool>{
      false, false, false, false,
      false, false, false, false,
      true,  true,  false, false,
      true,  true,  false, false}));
  // clang-format on
  const CornerGrid off_map = CornerGrid::build(cells, -1, 0, 2, 0, 150);
  EXPECT_TRUE(off_map.corners[0].locked);
  EXPECT_EQ(off_map.corners[0].height, 0);
  EXPECT_FALSE(off_map.corners[1].locked);
}

TEST(CornerHeights, RaiseOneCornerOfAFlatCell) {
  FakeCells cells(6, 6, 2);
  CornerGrid grid = CornerGrid::build(cells, 0, 0, 6, 0, 150);
  ASSERT_TRUE(grid.apply_or_discard(1, 2, 2, 1));
  EXPECT_EQ(grid.cell_heights(2, 2), (std::array<std::int32_t, 4>{45, 30, 30, 30}));
  const std::vector<XY> visit = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};
  EXPECT_EQ(grid.finalize(cells, visit, 9, 100),
            (std::vector<FinalCell>{{true, 5, 100 + 4, 1, 1, 2},  // the corner is its (x + 1, y + 1)
                                    {true, 7, 100 + 6, 2, 2, 2}}));
  EXPECT_EQ(grid.current_level(cells, 2, 2), 2);
  ASSERT_TRUE(grid.apply_or_discard(-1, 3, 3, 0xF));
  EXPECT_EQ(grid.current_level(cells, 3, 3), 1);
  cells.fixed = {{3, 3}};
  EXPECT_EQ(grid.current_level(cells, 3, 3), 2);  // the host's own level
  EXPECT_EQ(grid.current_level(cells, -5, 40), 0);
}

TEST(CornerHeights, PropagationKeepsNeighboursOneLevelApart) {
  FakeCells cells(8, 8, 0);
  CornerGrid grid = CornerGrid::build(cells, 0, 0, 8, 0, 150);
  ASSERT_TRUE(grid.adjust(1, 3, 3, 1, true));
  ASSERT_TRUE(grid.adjust(1, 3, 3, 1, true));
  EXPECT_EQ(grid.corners[grid.idx(3, 3)].height, 30);
  for (std::int32_t y = 2; y <= 4; ++y) {
    for (std::int32_t x = 2; x <= 4; ++x) {
      if (x != 3 || y != 3) {
        EXPECT_EQ(grid.corners[grid.idx(x, y)].height, 15) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(grid.corners[grid.idx(1, 1)].height, 0);
  const std::vector<XY> visit = {{2, 2}, {3, 3}, {1, 1}, {5, 5}};
  EXPECT_EQ(grid.finalize(cells, visit, 0, 100),
            (std::vector<FinalCell>{{true, 5, 104, 2, 2, 1}, {true, 7, 106, 3, 3, 1}, {true, 5, 104, 1, 1, 0}}));
  // A cell spanning two levels, or one not editable, is left out.
  for (const auto& [x, y, h] :
       std::vector<std::array<std::int32_t, 3>>{{5, 5, 0}, {6, 5, 15}, {6, 6, 30}, {5, 6, 15}}) {
    grid.corners[grid.idx(x, y)] = {h, false, true};
  }
  const std::vector<XY> two_levels = {{5, 5}};
  EXPECT_TRUE(grid.finalize(cells, two_levels, 0, 100).empty());
  cells.fixed = {{3, 3}};
  const std::vector<XY> fixed = {{3, 3}, {2, 2}};
  EXPECT_EQ(grid.finalize(cells, fixed, 0, 100), (std::vector<FinalCell>{{true, 5, 104, 2, 2, 1}}));
  // Raising past the height range leaves the height but still touches.
  cells.fixed.clear();
  CornerGrid capped = CornerGrid::build(cells, 0, 0, 8, 0, 10);
  ASSERT_TRUE(capped.adjust(1, 3, 3, 1, true));
  EXPECT_EQ(capped.corners[capped.idx(3, 3)], (ch::Corner{0, false, true}));
}

TEST(CornerHeights, FailuresRestoreTheGrid) {
  FakeCells cells(8, 8, 2);
  CornerGrid grid = CornerGrid::build(cells, 0, 0, 8, 0, 150);
  const auto before = grid.corners;
  // A corner on the outer ring has neighbours past the grid: it fails even
  // when none of them needs to change.
  EXPECT_FALSE(grid.adjust(1, 0, 3, 1, true));
  EXPECT_EQ(grid.corners, before);
  EXPECT_FALSE(grid.adjust(1, 6, 6, 2, true));  // corner (7, 6)
  EXPECT_EQ(grid.corners, before);
  // A corner next to the ring moves; a cascade that reaches the ring fails.
  EXPECT_TRUE(grid.adjust(1, 1, 1, 1, true));
  EXPECT_FALSE(grid.adjust(1, 1, 1, 1, true));
  grid.corners = before;
  // Without whole-corner restore the heights come back and the touches stay.
  EXPECT_FALSE(grid.adjust(-1, 0, 3, 1, false));
  EXPECT_EQ(heights(grid), heights(CornerGrid{before, 0, 0, 0, 0, 8}));
  EXPECT_TRUE(grid.corners[grid.idx(0, 3)].touched);

  // The fixed cell (4, 2) at level 3 locks its corners (4, 2) at 45 and
  // (5, 2), (4, 3), (5, 3) at 30.
  FakeCells locks(8, 8, 2);
  locks.cells_[{4, 2}] = {3, 0};
  locks.fixed = {{4, 2}};
  CornerGrid locked = CornerGrid::build(locks, 0, 0, 8, 0, 150);
  ASSERT_TRUE(locked.corners[locked.idx(4, 3)].locked);
  EXPECT_FALSE(locked.adjust(1, 4, 3, 1, true));  // a locked corner itself
  const auto kept = locked.corners;
  EXPECT_TRUE(locked.adjust(-1, 6, 4, 1, true));  // 15 beside the locked (5, 3) at 30
  locked.corners = kept;
  EXPECT_TRUE(locked.adjust(1, 3, 4, 1, true));  // 45 beside the locked (4, 3) at 30
  locked.corners = kept;
  EXPECT_FALSE(locked.adjust(-1, 3, 3, 1, true));  // 15 beside the locked (4, 2) at 45
  EXPECT_EQ(locked.corners, kept);
}

TEST(CornerHeights, PickMask) {
  FakeCells cells(6, 6, 1);
  CornerGrid grid = CornerGrid::build(cells, 0, 0, 6, 0, 150);
  EXPECT_EQ(grid.pick_mask(2, 2, 1), 0xF);
  ASSERT_TRUE(grid.adjust(1, 2, 2, 1, true));  // corner (2, 2) at 30, the rest 15
  EXPECT_EQ(grid.pick_mask(2, 2, -1), 0x1);
  EXPECT_EQ(grid.pick_mask(2, 2, 0), 0x1);
  EXPECT_EQ(grid.pick_mask(2, 2, 1), 0xE);
  grid.corners[grid.idx(3, 3)].locked = true;
  EXPECT_EQ(grid.pick_mask(2, 2, 1), 0xA);
  EXPECT_EQ(grid.cell_corners(2, 2), (std::array<std::size_t, 4>{14, 15, 21, 20}));
}

}  // namespace
