/*
 * Checks how map cells are numbered, walked in rings and saved. A cell's number is y times the
 * side plus x, with a side of 512, or 1024 for extended maps. Coordinates become numbers and
 * numbers become coordinates again, so an x outside its row lands in another row, while a number
 * outside the array gives no cell. Square rings are checked for order, size and how many of them
 * cover a rectangle. The last test sends cell identities through bytes, JSON and debug text.
 */
#include "map/cell_grid.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "util/save_codec/save_codec.h"
#include "util/tests/save_codec_test_support.h"

namespace {

using map::cell_grid::CellGrid;
using map::cell_grid::CellXY;
using map::cell_grid::NativeCellIdentity;

TEST(CellGrid, ChoosesNormalOrExtendedNumbering) {
  // for_extent tests each side on its own, so 513 in either one is enough. for_map_size tests the
  // sum: 256 + 256 = 512 still fits the normal grid, 256 + 257 = 513 does not.
  EXPECT_FALSE(CellGrid::for_extent(512, 512).is_extended());
  EXPECT_TRUE(CellGrid::for_extent(513, 1).is_extended());
  EXPECT_TRUE(CellGrid::for_extent(1, 513).is_extended());
  EXPECT_FALSE(CellGrid::for_map_size(256, 256).is_extended());
  EXPECT_TRUE(CellGrid::for_map_size(256, 257).is_extended());
  // The sum is taken in 64 bits: two large sizes do not wrap to a small one.
  EXPECT_TRUE(CellGrid::for_map_size(0x7FFFFFFF, 0x7FFFFFFF).is_extended());
  EXPECT_EQ(CellGrid(false).side(), 512);
  EXPECT_EQ(CellGrid(false).shift(), 9u);
  EXPECT_EQ(CellGrid(true).side(), 1024);
  EXPECT_EQ(CellGrid(true).shift(), 10u);
}

TEST(CellGrid, CanonicalCoordFollowsTheCellNumber) {
  struct Case {
    bool extended;
    std::int16_t x, y;
    std::optional<CellXY> expected;
  };
  // (520, 3) has the number 3 * 512 + 520 = 2056, which is row 4, column 8. A negative x borrows
  // from the row before: (-1, 3) is 1535, row 2, column 511. The range check is on the number, so
  // in the extended grid (-1, 0) fails but (-1, 1) is cell 1023.
  const std::vector<Case> cases = {
      {false, 520, 3, CellXY{8, 4}},
      {false, -1, 3, CellXY{511, 2}},
      {false, 0, -1, std::nullopt},
      {false, 0, 512, std::nullopt},
      {false, 511, 511, CellXY{511, 511}},
      {false, -32768, 100, CellXY{0, 36}},
      {false, 32767, 0, CellXY{511, 63}},
      {false, 0, 0, CellXY{0, 0}},
      {true, 520, 3, CellXY{520, 3}},
      {true, -1, 1, CellXY{1023, 0}},
      {true, 1023, 1023, CellXY{1023, 1023}},
      {true, 0, 1024, std::nullopt},
      {true, -1, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CellGrid(c.extended).canonical_coord(c.x, c.y), c.expected) << c.extended << " " << c.x << "," << c.y;
  }
  EXPECT_EQ(map::cell_grid::canonical_cell_coord(520, 3), (CellXY{8, 4}));
}

TEST(CellGrid, CoordFromIndexCoversExactlyTheArray) {
  const CellGrid normal(false);
  EXPECT_EQ(normal.coord_from_index(-1), std::nullopt);
  // 512 * 512 = 262144 is one past the last number; the extended grid ends the same way at 1024 *
  // 1024 = 1048576.
  EXPECT_EQ(normal.coord_from_index(262144), std::nullopt);
  EXPECT_EQ(normal.coord_from_index(262143), (CellXY{511, 511}));
  EXPECT_EQ(normal.coord_from_index(513), (CellXY{1, 1}));
  const CellGrid extended(true);
  EXPECT_EQ(extended.coord_from_index(1048575), (CellXY{1023, 1023}));
  EXPECT_EQ(extended.coord_from_index(1048576), std::nullopt);
  EXPECT_EQ(extended.coord_from_index(1025), (CellXY{1, 1}));
}

TEST(CellGrid, PackedCellCoordWrapsTo16Bits) {
  // 70000 - 65536 = 4464. One step past either end of the signed range comes back at the other
  // end.
  EXPECT_EQ(map::cell_grid::packed_cell_coord(70000, -1), (map::cell_grid::PackedCell{4464, -1}));
  EXPECT_EQ(map::cell_grid::packed_cell_coord(32768, -32769), (map::cell_grid::PackedCell{-32768, 32767}));
}

std::vector<std::pair<std::int32_t, std::int32_t>> ring(std::int32_t cx, std::int32_t cy, std::int32_t r) {
  std::vector<std::pair<std::int32_t, std::int32_t>> cells;
  for (auto cell : map::cell_grid::square_ring_cells(cx, cy, r)) cells.push_back(cell);
  return cells;
}

TEST(SquareRing, VisitsRowsThenColumnsInPairs) {
  using Cells = std::vector<std::pair<std::int32_t, std::int32_t>>;
  // At radius 0 the two outer lines coincide, so the centre is visited twice. Code that counts or
  // acts once per visit has to allow for this.
  EXPECT_EQ(ring(10, 10, 0), (Cells{{10, 10}, {10, 10}}));
  EXPECT_EQ(ring(10, 10, 1), (Cells{{9, 9}, {9, 11}, {10, 9}, {10, 11}, {11, 9}, {11, 11}, {9, 10}, {11, 10}}));
  const Cells two = ring(0, 0, 2);
  // Five x values, each with the low and high y, give ten cells; three inner y values, each with
  // both x ends, give six more. Corners belong to the first pass, so index 9 is the last corner.
  ASSERT_EQ(two.size(), 16u);
  EXPECT_EQ(two[0], (std::pair{-2, -2}));
  EXPECT_EQ(two[9], (std::pair{2, 2}));
  EXPECT_EQ(two[10], (std::pair{-2, -1}));
  EXPECT_EQ(two[15], (std::pair{2, 1}));
  EXPECT_TRUE(ring(0, 0, -1).empty());
  // Each cell of the ring lies at Chebyshev distance r, none twice (r >= 1).
  for (std::int32_t r = 1; r <= 5; ++r) {
    const Cells cells = ring(3, -4, r);
    EXPECT_EQ(cells.size(), static_cast<std::size_t>(8 * r));
    for (auto [x, y] : cells) EXPECT_EQ(std::max(std::abs(x - 3), std::abs(y + 4)), r);
    Cells sorted = cells;
    std::ranges::sort(sorted);
    EXPECT_EQ(std::ranges::adjacent_find(sorted), sorted.end());
  }
}

TEST(SquareRing, RingsCoveringARectangle) {
  using util::rect::Rect;
  struct Case {
    std::int32_t cx, cy;
    Rect rect;
    std::int64_t rings;
  };
  // The count is the largest Chebyshev distance to a cell of the rectangle, plus one for ring 0.
  // {3, 5, 5, 1} spans x 3 to 7, at most 2 from x = 5, hence 3 rings. An empty rectangle needs
  // none.
  const std::vector<Case> cases = {
      {5, 5, {5, 5, 0, 3}, 0}, {5, 5, {5, 5, 3, -1}, 0}, {5, 5, {5, 5, 1, 1}, 1},   {5, 5, {3, 5, 5, 1}, 3},
      {0, 0, {0, 0, 4, 2}, 4}, {0, 0, {-6, 0, 1, 1}, 7}, {0, 0, {0, -2, 1, 10}, 8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(map::cell_grid::square_rings_covering_rect(c.cx, c.cy, c.rect), c.rings)
        << c.rect.x << "," << c.rect.y << " " << c.rect.width << "x" << c.rect.height;
  }
}

TEST(NativeCellIdentity, SavedAndDebugForms) {
  namespace sc = util::save_codec;
  // A four-byte little-endian variant index comes first, then eight payload bytes for Real; Dummy
  // has no payload.
  EXPECT_EQ(codec_test::encoded(NativeCellIdentity::real(5)), "00 00 00 00 05 00 00 00 00 00 00 00");
  EXPECT_EQ(codec_test::encoded(NativeCellIdentity::dummy()), "01 00 00 00");
  for (const NativeCellIdentity identity :
       {NativeCellIdentity::real(0), NativeCellIdentity::real(0xFFFFFFFFFFFFFFFF), NativeCellIdentity::dummy()}) {
    const auto bytes = sc::serialize(identity);
    ASSERT_TRUE(bytes);
    const auto back = sc::deserialize<NativeCellIdentity>(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->value, identity);
    const auto json = sc::to_json_text(identity);
    ASSERT_TRUE(json);
    EXPECT_EQ(sc::from_json_text<NativeCellIdentity>(*json), identity);
  }
  EXPECT_EQ(codec_test::read_error<NativeCellIdentity>("02 00 00 00"),
            "invalid value: integer `2`, expected variant index 0 <= i < 2");
  // The index says Real, but two of its eight payload bytes follow.
  EXPECT_NE(codec_test::read_error<NativeCellIdentity>("00 00 00 00 05 00"), "ok");
  EXPECT_EQ(sc::to_json_text(NativeCellIdentity::real(7)).value(), R"({"Real":7})");
  EXPECT_EQ(sc::to_json_text(NativeCellIdentity::dummy()).value(), R"("Dummy")");
  EXPECT_EQ(NativeCellIdentity::real(705).debug(), "Real(705)");
  EXPECT_EQ(NativeCellIdentity::dummy().debug(), "Dummy");
}

}  // namespace
