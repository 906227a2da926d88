/*
 * Checks the two records of which cells are taken. RawCellOccupationGrid keeps a bit mask and an
 * owner per cell, apart for ground and bridge deck, with one dummy record for off-map writes and a
 * revision that counts writes. HiddenOccupationGrid keeps a count per cell, which enter_building
 * raises and exit_building lowers for the foundation, its diagonal cells and the extra offsets of
 * a building's profile. The tests write through these calls and read masks, owners, revisions or
 * counts back.
 */
#include "sim/occupancy/raw_occupation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "util/save_codec/entry_points.h"

namespace {

using sim::occupancy::CellBounds;
using sim::occupancy::CellKey;
using sim::occupancy::HiddenOccupationGrid;
using sim::occupancy::InternedId;
using sim::occupancy::MovementLayer;
using sim::occupancy::RawCell;
using sim::occupancy::RawCellOccupationGrid;
using sim::occupancy::RawOccupant;

// The offsets run row by row, and the cell lists expected below follow that order.
rules::foundation::Foundation square_2x2() {
  return rules::foundation::CustomFoundation{2, 2, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, {}};
}

// Lists the cells the grid visits, so an empty result shows that no cell is left with a count.
std::vector<std::pair<CellKey, std::int32_t>> counts(const HiddenOccupationGrid& grid) {
  std::vector<std::pair<CellKey, std::int32_t>> out;
  grid.cells().for_each(
      [&out](CellKey key, std::uint32_t count) { out.emplace_back(key, static_cast<std::int32_t>(count)); });
  return out;
}

TEST(RawOccupationTest, InfantryMaskByOffsetsInTheCell) {
  struct Case {
    std::int32_t sx;
    std::int32_t sy;
    std::uint8_t mask;
  };
  // Positions fold into a cell of 256: 256 + 200 and -56 both give offset 200, hence 0x10 as for
  // (200, 200). An offset of 128 still belongs to the near half, 129 to the far one. (129, 129) is
  // past the middle on both axes and yet gives 0x01.
  const std::vector<Case> cases = {{128, 128, 0x01},       {100, 100, 0x01}, {129, 0, 0x04}, {0, 129, 0x08},
                                   {200, 200, 0x10},       {129, 129, 0x01}, {0, 0, 0x01},   {255, 0, 0x04},
                                   {256 + 200, 200, 0x10}, {-56, 200, 0x10}};
  for (const Case& c : cases) {
    EXPECT_EQ(sim::occupancy::infantry_raw_occupation_mask(c.sx, c.sy), c.mask) << c.sx << "," << c.sy;
  }
}

TEST(RawOccupationTest, ClearingKeepsTheOwnerWhileAQuadrantBitRemains) {
  const InternedId house{3};
  struct Case {
    std::uint8_t clear;
    std::uint8_t left;
    bool owner_kept;
  };
  // From 0x05, clearing 0x04 leaves 0x01, which does not hold the owner, while clearing 0x01
  // leaves 0x04, which does. 0x20 was not set, so clearing it changes neither bits nor owner.
  for (const Case& c : {Case{0x04, 0x01, false}, Case{0x01, 0x04, true}, Case{0x20, 0x05, true}}) {
    for (const MovementLayer layer : {MovementLayer::Ground, MovementLayer::Bridge}) {
      RawCellOccupationGrid grid;
      grid.write_occupant(RawCell::at(4, 5), layer, 0x05, house, true);
      grid.write_occupant(RawCell::at(4, 5), layer, c.clear, std::nullopt, false);
      const RawOccupant expected{c.left, c.owner_kept ? std::optional(house) : std::nullopt};
      EXPECT_EQ(grid.occupant_at(RawCell::at(4, 5), layer), expected);
      // Both writes count, even where the second clears a bit that was not set.
      EXPECT_EQ(grid.revision(), 2u);
    }
  }
}

TEST(RawOccupationTest, AnEmptiedRecordIsRemovedOnlyWhenBothWordsAndOwnersAreClear) {
  const InternedId house{1};
  RawCellOccupationGrid grid;
  const RawCell cell = RawCell::at(7, 7);
  grid.write_occupant(cell, MovementLayer::Bridge, 0x08, house, true);
  grid.write_occupant(cell, MovementLayer::Ground, 0x80, std::nullopt, true);
  grid.clear_ground_at(7, 7, 0x80);
  ASSERT_NE(grid.cells().get(7, 7), nullptr);  // the deck still holds
  // Clearing deck bits without touching owners keeps the owner and so the record.
  grid.clear_deck(7, 7, 0x08);
  ASSERT_NE(grid.cells().get(7, 7), nullptr);
  EXPECT_EQ(grid.occupant_at(cell, MovementLayer::Bridge), (RawOccupant{0, house}));
  // The bit is already clear, so this write matters for the owner: with no quadrant bit left the
  // owner goes, and the record with it.
  grid.write_occupant(cell, MovementLayer::Bridge, 0x08, std::nullopt, false);
  EXPECT_EQ(grid.cells().get(7, 7), nullptr);
  // The five writes all count: two sets, the two clears by layer and the last one.
  EXPECT_EQ(grid.revision(), 5u);
}

TEST(RawOccupationTest, WritesThatChangeNothingCountOnlyWhereTheyMust) {
  struct Case {
    RawCell cell;
    MovementLayer layer;
    std::uint8_t mask;
    bool set;
    std::uint64_t revision;
  };
  // On the map, setting an empty mask or a layer other than ground and bridge does not count,
  // while clearing counts even with nothing to clear. Off the map these empty sets count too. None
  // of the cases makes a cell record.
  const std::vector<Case> cases = {
      {RawCell::at(1, 1), MovementLayer::Ground, 0, true, 0},
      {RawCell::at(1, 1), MovementLayer::Air, 0x01, true, 0},
      {RawCell::at(1, 1), MovementLayer::Underground, 0x01, true, 0},
      {RawCell::at(1, 1), MovementLayer::Ground, 0, false, 1},
      {RawCell::at(1, 1), MovementLayer::Air, 0x01, false, 1},
      {RawCell::off_map(), MovementLayer::Ground, 0, true, 1},
      {RawCell::off_map(), MovementLayer::Air, 0x01, true, 1},
  };
  for (const Case& c : cases) {
    RawCellOccupationGrid grid;
    grid.write_occupant(c.cell, c.layer, c.mask, InternedId{2}, c.set);
    EXPECT_EQ(grid.revision(), c.revision);
    EXPECT_TRUE(grid.cells().empty());
  }

  RawCellOccupationGrid grid;
  // An off-map write lands in the dummy record and leaves cell (0, 0) alone.
  grid.write_occupant(RawCell::off_map(), MovementLayer::Ground, 0x10, InternedId{2}, true);
  EXPECT_EQ(grid.occupant_at(RawCell::off_map(), MovementLayer::Ground), (RawOccupant{0x10, InternedId{2}}));
  EXPECT_EQ(grid.occupant_at(RawCell::at(0, 0), MovementLayer::Ground), RawOccupant{});
  RawCellOccupationGrid copy;
  grid.sync_into(copy);
  // Syncing carries the dummy over but not the revision, which stays the copy's own.
  EXPECT_EQ(copy.dummy(), grid.dummy());
  EXPECT_EQ(copy.revision(), 0u);
}

TEST(RawOccupationTest, SavedGridKeepsRecordsButNotTheDummyOrRevision) {
  RawCellOccupationGrid grid;
  grid.write_occupant(RawCell::at(3, 9), MovementLayer::Ground, 0x04, InternedId{5}, true);
  grid.write_occupant(RawCell::at(3, 9), MovementLayer::Bridge, 0x40, std::nullopt, true);
  grid.write_occupant(RawCell::at(1500, 2), MovementLayer::Ground, 0x80, std::nullopt, true);
  // Fills the dummy, so that a load which kept it would differ from the empty record expected
  // below.
  grid.write_occupant(RawCell::off_map(), MovementLayer::Ground, 0x01, InternedId{1}, true);
  auto bytes = util::save_codec::serialize(grid);
  ASSERT_TRUE(bytes.has_value());
  auto loaded = util::save_codec::deserialize<RawCellOccupationGrid>(*bytes);
  ASSERT_TRUE(loaded.has_value());
  // The revision starts again at 0, so a number noted before a save says nothing about the loaded
  // grid.
  EXPECT_EQ(loaded->value.revision(), 0u);
  EXPECT_EQ(loaded->value.dummy(), sim::occupancy::RawCellOccupation{});
  EXPECT_EQ(*loaded->value.cells().get(3, 9), *grid.cells().get(3, 9));
  EXPECT_EQ(*loaded->value.cells().get(1500, 2), *grid.cells().get(1500, 2));
}

TEST(RawOccupationTest, EntityCellsAreTheFoundationForStructuresOnly) {
  // The second column would be 65536, which does not fit a 16-bit coordinate. Its cells are
  // dropped instead of wrapping round to column 0.
  EXPECT_EQ(sim::occupancy::entity_occupancy_cells(true, 65535, 4, square_2x2()),
            (std::vector<CellKey>{{65535, 4}, {65535, 5}}));
  EXPECT_EQ(sim::occupancy::entity_occupancy_cells(true, 3, 4, square_2x2()),
            (std::vector<CellKey>{{3, 4}, {4, 4}, {3, 5}, {4, 5}}));
  EXPECT_EQ(sim::occupancy::entity_occupancy_cells(false, 3, 4, square_2x2()), (std::vector<CellKey>{{3, 4}}));
  // The footprint test reads the same cells: a dropped cell past 65535 is
  // not in it, and a non-structure holds only its own cell.
  EXPECT_TRUE(sim::occupancy::footprint_contains_cell(true, 3, 4, square_2x2(), 4, 5));
  EXPECT_FALSE(sim::occupancy::footprint_contains_cell(true, 3, 4, square_2x2(), 5, 5));
  // Column 0 is where a wrapped 65536 would land.
  EXPECT_FALSE(sim::occupancy::footprint_contains_cell(true, 65535, 4, square_2x2(), 0, 4));
  EXPECT_FALSE(sim::occupancy::footprint_contains_cell(false, 3, 4, square_2x2(), 4, 4));
  EXPECT_TRUE(sim::occupancy::footprint_contains_cell(false, 3, 4, square_2x2(), 3, 4));
}

TEST(HiddenOccupationTest, DiagonalCellsFollowTheOccupyHeight) {
  const std::set<CellKey> foundation_only = {{10, 10}, {10, 11}, {11, 10}, {11, 11}};
  // Height 3 adds the foundation moved by (-1, -1): (9, 9), (10, 9), (9, 10) and (10, 10), the
  // last of which is already in the set.
  const std::set<CellKey> with_diagonal = {{9, 9}, {9, 10}, {10, 9}, {10, 10}, {10, 11}, {11, 10}, {11, 11}};
  struct Case {
    std::uint32_t occupy_height;
    std::set<CellKey> cells;
  };
  // Diagonal cells start at height 3. 0x80000001 has its top bit set and acts as a height below
  // that, not as a huge one.
  for (const Case& c : {Case{0, foundation_only}, Case{1, foundation_only}, Case{2, foundation_only},
                        Case{3, with_diagonal}, Case{0x80000001u, foundation_only}}) {
    EXPECT_EQ(sim::occupancy::hidden_diagonal_cells(10, 10, square_2x2(), c.occupy_height, std::nullopt), c.cells)
        << c.occupy_height;
  }
  // Cells below zero or outside the bounds are dropped; a zero-sized bounds
  // is no bounds. A huge height costs no more than the cells it can reach.
  EXPECT_EQ(sim::occupancy::hidden_diagonal_cells(0, 0, square_2x2(), 0x7FFFFFFF, CellBounds{1, 5}),
            (std::set<CellKey>{{0, 0}, {0, 1}}));
  // A width of 0 lifts the bounds altogether, so the whole foundation comes back.
  EXPECT_EQ(sim::occupancy::hidden_diagonal_cells(0, 0, square_2x2(), 5, CellBounds{0, 5}),
            (std::set<CellKey>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
}

TEST(HiddenOccupationTest, EnterAndExitBuilding) {
  rules::object_type::BuildingHiddenOccupancyProfile profile;
  profile.occupy_height = 3;
  // Offsets count from the building's cell: (2, 0) for a building at (10, 10) is cell (12, 10).
  profile.add_occupy[0] = {{2, 0}};
  profile.add_occupy[3] = {{-20, 0}};  // off the map: skipped
  profile.remove_occupy[1] = {{0, 2}};
  profile.remove_occupy[2] = {{1, 2}};

  HiddenOccupationGrid grid;
  grid.increment(10, 12);  // (0, 2): counted before, goes one lower
  ASSERT_TRUE(grid.enter_building(10, 10, square_2x2(), profile, CellBounds{64, 64}, true));
  EXPECT_EQ(grid.count(9, 9), 1);
  EXPECT_EQ(grid.count(12, 10), 1);
  EXPECT_EQ(grid.count(10, 12), 0);
  EXPECT_EQ(grid.count(11, 12), 0);  // guarded: absent stays absent
  // Exit takes back what entry added but does not give back what entry removed: (10, 12) had a
  // count of 1 before entry and stays at 0.
  ASSERT_TRUE(grid.exit_building(10, 10, square_2x2(), profile, CellBounds{64, 64}, true));
  EXPECT_TRUE(counts(grid).empty());

  // Such a building leaves the grid alone, which the false result reports.
  profile.can_hide_things = false;
  EXPECT_FALSE(grid.enter_building(10, 10, square_2x2(), profile, std::nullopt, true));
  EXPECT_TRUE(counts(grid).empty());
}

TEST(HiddenOccupationTest, TheGuardStopsCountsAtZero) {
  // These steps end the same with and without the guard: lowering an absent cell makes no entry,
  // and a count lowered from 1 to 0 is no longer listed.
  for (const bool guard : {true, false}) {
    HiddenOccupationGrid grid;
    grid.decrement_guarded(2, 2, guard);
    EXPECT_TRUE(counts(grid).empty());
    grid.increment(2, 2);
    grid.increment(2, 2);
    grid.decrement_guarded(2, 2, guard);
    EXPECT_EQ(grid.count(2, 2), 1);
    grid.decrement_guarded(2, 2, guard);
    EXPECT_TRUE(counts(grid).empty());
  }
}

}  // namespace
