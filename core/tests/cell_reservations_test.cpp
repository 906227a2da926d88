/*
 * Tests the grid that records for each cell which houses have reserved it, as bits of a mask, and
 * the perimeter list kept beside it. Reservations go in by cell or by rectangle, are read back as
 * masks and are saved as sparse 32-bit words. A rectangle is marked before its perimeter update,
 * because the update reads the grid to decide which cells belong on the list. The terrain argument
 * is nullptr throughout, so cells are known by their coordinates alone.
 */
#include "sim/occupancy/cell_reservations.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "util/save_codec/entry_points.h"

namespace {

using sim::occupancy::CellRect;
using sim::occupancy::CellReservationGrid;
using sim::occupancy::HouseMask;
using sim::occupancy::kAbsentCentreMask;

using SavedWords = std::map<std::pair<std::uint16_t, std::uint16_t>, std::uint32_t>;

TEST(CellReservationsTest, MasksAreSavedAsNonzeroWordsAndReadBack) {
  CellReservationGrid grid;
  grid.reserve(nullptr, 5, 5, 0);
  grid.reserve(nullptr, 5, 5, 64);
  grid.reserve(nullptr, 7, 1, 127);
  // House -1 on the cell that house 127 already holds must add no further bit or word to the save.
  grid.reserve(nullptr, 7, 1, -1);
  auto bytes = util::save_codec::serialize(grid);
  ASSERT_TRUE(bytes.has_value());
  // A mask is split into 32-bit words, with the word number in the top two bits of x. House 64 is
  // bit 0 of word 2, hence 5 | 0x8000; house 127 is bit 31 of word 3, hence 7 | 0xC000 with the
  // value 0x80000000. Zero words are not written.
  const SavedWords expected = {{{5, 5}, 1}, {{5 | 0x8000, 5}, 1}, {{7 | 0xC000, 1}, 0x80000000u}};
  auto words = util::save_codec::serialize(expected);
  ASSERT_TRUE(words.has_value());
  EXPECT_EQ(*bytes, *words);

  auto loaded = util::save_codec::deserialize<CellReservationGrid>(*bytes);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->value.masks(), grid.masks());
  EXPECT_EQ(loaded->value.raw_mask(nullptr, 5, 5), (HouseMask{1} << 64) | 1);
}

TEST(CellReservationsTest, ALoadRefusesCellsPast1023) {
  // The words are serialized directly because a save of the grid would refuse these cells itself.
  // The last key carries word number 1 above x = 1024, so the limit must apply to x without its
  // word bits.
  for (const SavedWords& words :
       {SavedWords{{{1024, 0}, 1}}, SavedWords{{{3, 1024}, 1}}, SavedWords{{{1024 | 0x4000, 0}, 1}}}) {
    auto bytes = util::save_codec::serialize(words);
    ASSERT_TRUE(bytes.has_value());
    auto loaded = util::save_codec::deserialize<CellReservationGrid>(*bytes);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_NE(loaded.error().message().find("invalid reservation cell"), std::string::npos) << loaded.error().message();
  }
}

TEST(CellReservationsTest, ASaveRefusesCellsItsLoadWouldRefuse) {
  // A grid keeps the cells its terrain names, which on a large map may lie
  // past 1023.
  sim::occupancy::ReservationMasks masks;
  masks.cells[sim::occupancy::CellKey{1023, 1023}] = 8;
  EXPECT_TRUE(util::save_codec::serialize(masks));
  masks.cells[sim::occupancy::CellKey{1024, 2}] = 8;
  auto bytes = util::save_codec::serialize(masks);
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error().message(), "reservation cell (1024, 2) is past the savable cells 0 to 1023");
}

TEST(CellReservationsTest, ClearingTheLastHouseRemovesTheEntry) {
  CellReservationGrid grid;
  grid.reserve_rect(nullptr, CellRect{2, 2, 2, 3}, 4);
  EXPECT_EQ(grid.masks().cells.size(), 6u);
  grid.reserve(nullptr, 2, 2, 9);
  // House 9 also holds (2, 2), so five of the six entries go and the sixth loses only the bit of
  // house 4.
  grid.clear_rect(nullptr, CellRect{2, 2, 2, 3}, 4);
  EXPECT_EQ(grid.masks().cells.size(), 1u);
  EXPECT_EQ(grid.raw_mask(nullptr, 2, 2), HouseMask{1} << 9);
  grid.clear(nullptr, 2, 2, 9);
  // A mask that becomes empty is erased rather than kept as zero, and a missing cell reads as 0.
  EXPECT_TRUE(grid.masks().cells.empty());
  EXPECT_EQ(grid.raw_mask(nullptr, 2, 2), HouseMask{0});
  grid.reserve_rect(nullptr, CellRect{2, 2, 0, 5}, 4);
  EXPECT_TRUE(grid.masks().cells.empty());
}

TEST(CellReservationsTest, NeighbourMasksAndPerimeterLists) {
  CellReservationGrid grid;
  const CellRect square{10, 10, 3, 3};
  grid.reserve_rect(nullptr, square, 1);
  EXPECT_EQ(grid.house_reservation_neighbor_mask(nullptr, 11, 11, 1), 0xFFu);
  // (10, 10) has (1, 0), (1, 1) and (0, 1): bits 2, 3 and 4.
  EXPECT_EQ(grid.house_reservation_neighbor_mask(nullptr, 10, 10, 1), 0x1Cu);
  // A centre not reserved for the asked house gives the marker value instead of a neighbour mask.
  // (9, 10) is outside the square, and houses 2 and -1 hold nothing at (11, 11).
  EXPECT_EQ(grid.house_reservation_neighbor_mask(nullptr, 9, 10, 1), kAbsentCentreMask);
  EXPECT_EQ(grid.house_reservation_neighbor_mask(nullptr, 11, 11, 2), kAbsentCentreMask);
  EXPECT_EQ(grid.house_reservation_neighbor_mask(nullptr, 11, 11, -1), kAbsentCentreMask);

  // Each entry packs two 16-bit coordinates. (11, 11) has all eight neighbours reserved, so the
  // update must drop it and list the cells around it.
  std::vector<std::uint32_t> perimeter = {(11u << 16) | 11u};
  sim::occupancy::update_base_reservation_perimeter_after_mark(grid, nullptr, square, 1, &perimeter);
  const std::vector<std::uint32_t> edge = {(10u << 16) | 10, (11u << 16) | 10, (12u << 16) | 10, (10u << 16) | 11,
                                           (12u << 16) | 11, (10u << 16) | 12, (11u << 16) | 12, (12u << 16) | 12};
  EXPECT_EQ(perimeter, edge);
  sim::occupancy::update_base_reservation_perimeter_after_mark(grid, nullptr, square, 1, nullptr);

  // Clearing the centre for the house: the centre is unreserved, so it is
  // removed and cleared; its ring stays on the list.
  grid.clear(nullptr, 11, 11, 1);
  perimeter.push_back((11u << 16) | 11u);
  sim::occupancy::update_base_reservation_perimeter_after_clear(grid, nullptr, CellRect{11, 11, 1, 1}, 1, &perimeter);
  EXPECT_EQ(perimeter, edge);

  // An isolated cell is cleared for the house even without a list.
  grid.reserve(nullptr, 30, 30, 1);
  sim::occupancy::update_base_reservation_perimeter_after_clear(grid, nullptr, CellRect{30, 30, 1, 1}, 1, nullptr);
  EXPECT_EQ(grid.raw_mask(nullptr, 30, 30), HouseMask{0});
}

TEST(CellReservationsTest, ScanWalksXOuter) {
  std::vector<std::pair<std::int32_t, std::int32_t>> seen;
  // The rectangle starts at x = -1, and the scan still visits it: nothing is clipped here.
  EXPECT_TRUE(sim::occupancy::scan_cell_rect(CellRect{-1, 4, 2, 2},
                                             [&seen](std::int32_t x, std::int32_t y) { seen.emplace_back(x, y); }));
  EXPECT_EQ(seen, (std::vector<std::pair<std::int32_t, std::int32_t>>{{-1, 4}, {-1, 5}, {0, 4}, {0, 5}}));
}

}  // namespace
