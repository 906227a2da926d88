/*
 * Checks cell lookups, playfield tests, clamping and the two cell searches of sim::occupancy,
 * mostly with a null grid. The bounds from fifty() feed the height-aware, lepton, clamp and
 * retained tests, so cells such as (28, 27) and (50, 5) recur with known answers. Clamped cells
 * from outside are fed back into the playfield test instead of being compared with fixed cells.
 * The spread and nearest-candidate tests fix the order too, because an equal distance is settled
 * by position in the list.
 */
#include "sim/occupancy/cell_reference.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "map/resolved_terrain/native_cell_query.h"
#include "path_grid_support.h"
#include "util/rect.h"

namespace {

using sim::occupancy::CellRef;
using sim::occupancy::CellSpreadOffsets;
using sim::occupancy::PlayfieldBounds;
using sim::occupancy::SpotCandidate;
using Offset = std::pair<std::int16_t, std::int16_t>;

PlayfieldBounds fifty() { return PlayfieldBounds::from_raw_local_size(50, 50, util::rect::Rect{0, 0, 50, 50}); }

std::vector<Offset> spread(std::uint64_t limit) {
  CellSpreadOffsets offsets(limit);
  std::vector<Offset> out;
  while (const auto next = offsets.next()) out.push_back(*next);
  return out;
}

TEST(CellReferenceTest, ACellsCentreStandsAtItsLevelAndSlope) {
  ::map::resolved_terrain::terrain_cell::ResolvedTerrainCell cell;
  cell.rx = 10;
  cell.ry = 20;
  cell.level = 2;
  // The centre is 256 per cell plus 128, so 10 gives 2688 and 20 gives 5248. Level 2 stands at
  // 208, which is 104 per level.
  EXPECT_EQ(CellRef::native(cell).center_coordinate(), (std::array<std::int32_t, 3>{2688, 5248, 208}));
  // For slope type 21 there is no coordinate at all, rather than one that falls back to the
  // level's height.
  cell.slope_type = 21;
  EXPECT_EQ(CellRef::native(cell).center_coordinate(), std::nullopt);
}

TEST(CellReferenceTest, WithoutAGridEveryCellIsAFreshStampedDummy) {
  // A dummy keeps the coordinates it was asked for without clamping, so x = -7 gives the centre -7
  // * 256 + 128 = -1664.
  for (const auto& [x, y] : {std::pair{3, 4}, std::pair{-7, 900}}) {
    const CellRef first = sim::occupancy::get_cellclass_fallback(nullptr, x, y);
    ASSERT_TRUE(first.is_dummy());
    EXPECT_EQ(first.facts().x, x);
    EXPECT_EQ(first.facts().y, y);
    EXPECT_EQ(first.center_coordinate(), (std::array<std::int32_t, 3>{x * 256 + 128, y * 256 + 128, 0}));
  }
  // 5 * 256 + 30 = 1310 falls in cell 5 and the 30 is dropped; 512 is the first lepton of cell 2.
  const CellRef leptons = sim::occupancy::get_cellclass_fallback_leptons(nullptr, 5 * 256 + 30, 2 * 256);
  EXPECT_EQ(leptons.facts().x, 5);
  EXPECT_EQ(leptons.facts().y, 2);
}

TEST(CellReferenceTest, PlayfieldTestsNeedBounds) {
  EXPECT_FALSE(sim::occupancy::cell_is_in_playfield_height_aware(28, 27, std::nullopt, nullptr));
  EXPECT_TRUE(sim::occupancy::cell_is_in_playfield_height_aware(28, 27, fifty(), nullptr));
  EXPECT_FALSE(sim::occupancy::cell_is_in_playfield_height_aware(27, 27, fifty(), nullptr));
  // 255 is the last lepton offset within cell 28, so this still asks about (28, 27).
  EXPECT_TRUE(sim::occupancy::cell_is_in_playfield_leptons(28 * 256 + 255, 27 * 256, fifty(), nullptr));
}

TEST(CellReferenceTest, ClampLeavesInsideCellsAndMovesOutsideOnesInside) {
  const PlayfieldBounds bounds = fifty();
  for (const auto& [x, y] : {std::pair{28, 27}, std::pair{50, 5}, std::pair{70, 70}, std::pair{5, 50}}) {
    const auto clamped = sim::occupancy::clamp_cell_to_playfield(x, y, bounds, nullptr, nullptr);
    ASSERT_TRUE(clamped.has_value());
    EXPECT_EQ(*clamped, (Offset{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)}));
  }
  // The starts leave the playfield in four directions: (200, 3) and (3, 200) by their x - y, (0,
  // 0) and (120, 120) by their x + y.
  for (const auto& [x, y] : {std::pair{200, 3}, std::pair{3, 200}, std::pair{0, 0}, std::pair{120, 120}}) {
    const auto clamped = sim::occupancy::clamp_cell_to_playfield(x, y, bounds, nullptr, nullptr);
    ASSERT_TRUE(clamped.has_value()) << x << "," << y;
    EXPECT_TRUE(sim::occupancy::cell_is_in_playfield_height_aware(clamped->first, clamped->second, bounds, nullptr))
        << x << "," << y;
  }
  // Beyond the right edge the first move keeps x + y.
  const auto right = sim::occupancy::clamp_cell_to_playfield(200, 3, bounds, nullptr, nullptr);
  ASSERT_TRUE(right.has_value());
  EXPECT_LT(right->first - right->second, 200 - 3);
}

TEST(CellReferenceTest, ClampOnBoundsWithoutInsideCellsIsAnError) {
  const PlayfieldBounds empty{};
  // Default bounds may either be refused or yield a cell; a yielded cell must pass the playfield
  // test.
  const auto clamped = sim::occupancy::clamp_cell_to_playfield(5, -40, empty, nullptr, nullptr);
  if (clamped.has_value()) {
    EXPECT_TRUE(sim::occupancy::cell_is_in_playfield_height_aware(clamped->first, clamped->second, empty, nullptr));
  }
  PlayfieldBounds inverted = fifty();
  // With both limits at -1000 no cell can lie inside, so the clamp has to give up with an error
  // instead of returning an outside cell.
  inverted.off_104 = -1000;
  inverted.off_108 = -1000;
  const auto refused = sim::occupancy::clamp_cell_to_playfield(300, 2, inverted, nullptr, nullptr);
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().message().find("no cell inside"), std::string::npos);
}

TEST(CellReferenceTest, SpreadYieldsRingsInRetailOrder) {
  EXPECT_EQ(spread(0), (std::vector<Offset>{{0, 0}}));
  EXPECT_EQ(spread(1),
            (std::vector<Offset>{{0, 0}, {-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}));
  const auto two = spread(2);
  ASSERT_GE(two.size(), 14u);
  // The centre and ring 1 fill indices 0 to 8, so ring 2 starts at 9. Its top row has x from -1 to
  // 1 only: the four corners are left out, which makes 21 cells in total and not 25.
  EXPECT_EQ(std::vector<Offset>(two.begin() + 9, two.begin() + 14),
            (std::vector<Offset>{{-1, -2}, {0, -2}, {1, -2}, {-2, -1}, {2, -1}}));
  const std::vector<std::size_t> totals = {1, 9, 21, 37, 61, 89, 121, 161, 205, 253, 309, 369};
  for (std::size_t r = 0; r < totals.size(); ++r) EXPECT_EQ(spread(r).size(), totals[r]) << r;
}

TEST(CellReferenceTest, NearestEligibleTakesTheEarliestOnATie) {
  struct Case {
    std::int32_t a;
    std::int32_t b;
    std::vector<SpotCandidate> candidates;
    std::optional<std::uint64_t> expected;
  };
  // Only the offset within a 256-lepton cell counts: 256 + 50 and 512 + 50 both reduce to 50, so
  // ids 1 and 2 tie and 1 wins. In the third row ids 2 and 3 tie at distance 30. In the last, 7 *
  // 18 = 126 is 2 away from 128 on each axis but 26 away from 100.
  const std::vector<Case> cases = {
      {0, 0, {}, std::nullopt},
      {0, 0, {{1, 256 + 50, 50, {}}, {2, 512 + 50, 768 + 50, {}}}, 1},
      {0, 0, {{1, 60, 0, {}}, {2, 30, 0, {}}, {3, 0, 30, {}}}, 2},
      // Reference offsets (7a, 7b) = (140, 140).
      {20, 20, {{1, 10, 10, {}}, {2, 130, 150, {}}}, 2},
      // A 2 x 2 structure at offsets (0, 0) is measured from (128, 128).
      {18, 18, {{1, 100, 100, {}}, {2, 0, 0, std::pair<std::uint16_t, std::uint16_t>{2, 2}}}, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sim::occupancy::nearest_eligible_in_order(c.a, c.b, c.candidates), c.expected);
  }
}

}  // namespace

namespace {

// The retained test reads the level of the cell an earlier lookup found:
// (50, 5) lies inside on flat ground but outside once raised four levels,
// as its flat neighbour (49, 6) stays inside; a lookup off the map answers
// outside.
TEST(CellReferenceTest, TheRetainedPlayfieldTestReadsTheLookedUpCell) {
  auto cells = path_grid_support::open_cells(60, 60);
  // Cells are stored row by row, so index 5 * 60 + 50 = 350 is x = 50, y = 5.
  cells[5 * 60 + 50].level = 4;
  const auto grid = map::resolved_terrain::grid::ResolvedTerrainGrid::from_cells(60, 60, std::move(cells));
  const auto query = map::resolved_terrain::native_cell::NativeCellQuery::canonical(grid);
  // A null grid counts as flat ground, which gives the baseline: only the raised level turns the
  // next answer to outside.
  EXPECT_TRUE(sim::occupancy::cell_is_in_playfield_height_aware(50, 5, fifty(), nullptr));
  EXPECT_FALSE(sim::occupancy::retained_cell_is_in_playfield(query.lookup(50, 5), fifty(), query));
  EXPECT_TRUE(sim::occupancy::retained_cell_is_in_playfield(query.lookup(49, 6), fifty(), query));
  EXPECT_FALSE(sim::occupancy::retained_cell_is_in_playfield(query.lookup(49, 6), std::nullopt, query));
  EXPECT_FALSE(sim::occupancy::retained_cell_is_in_playfield(query.lookup(-3, 40), fifty(), query));
}

}  // namespace
