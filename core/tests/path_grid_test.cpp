/*
 * Checks how one terrain cell is turned into a path cell, and how the path grid holds, refreshes
 * and compares those results. The projection tests work on lone cells. The grid tests then build
 * from whole terrains, where a cell's index is y * width + x, and change single cells through
 * refreshes. The last tests cover the per-cell neighbour counts, which sources raise and lower
 * directly and which can also be moved by the difference between two planes.
 */
#include "sim/pathfinding/core.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "path_grid_support.h"

namespace {

using map::resolved_terrain::bridge_layer::BridgeLayer;
using map::resolved_terrain::grid::ResolvedTerrainGrid;
using map::resolved_terrain::terrain_cell::ResolvedTerrainCell;
using sim::pathfinding::core::BlockerNeighborCounts;
using sim::pathfinding::core::BridgeRenderStateHost;
using sim::pathfinding::core::PathCell;
using sim::pathfinding::core::PathGrid;
using sim::pathfinding::core::project_terrain_path_cell;

// Answers the same state for every cell, so one table case tests one state value without a map of
// bridges.
class FixedRenderState final : public BridgeRenderStateHost {
 public:
  explicit FixedRenderState(std::uint32_t state) : state_(state) {}
  std::uint32_t cell_render_state(std::uint16_t, std::uint16_t, std::uint32_t) const override { return state_; }

 private:
  std::uint32_t state_;
};

// A deck over the cell that the cell's own overlay forms, not structural.
void make_overlay_deck(ResolvedTerrainCell& cell) {
  cell.has_bridge_deck = true;
  cell.bridge_layer = BridgeLayer{4, map::resolved_terrain::bridge_layer::BridgeDirection::Low};
  cell.bridge_walkable = true;
  cell.bridge_transition = true;
  // The ground block and the water land type do not close a cell by themselves, as the
  // walk-blocked water case shows, so a closed overlay deck gets that result from its render
  // state.
  cell.ground_walk_blocked = true;
  cell.land_type = 2;  // Water
}

// Each row edits a fresh default cell, projects it and compares every output, so a row lists just
// what differs from open clear ground.
TEST(PathGridProjection, CellRulesTable) {
  const FixedRenderState intact(0x1FFFF);
  const FixedRenderState broken(0x20000);
  // The low 24 bits equal those of the intact state and only the top byte differs, so both have to
  // project alike.
  const FixedRenderState high_bits_only(0xFF01FFFF);
  struct Case {
    std::string name;
    std::function<void(ResolvedTerrainCell&)> make;
    const BridgeRenderStateHost* bridges;
    bool open, base_open, is_bridge, deck_walkable, deck_transition;
    // Rows that leave this out expect no occupation bits.
    std::uint8_t occupation_bits = 0;
  };
  const std::vector<Case> cases = {
      {"plain", [](ResolvedTerrainCell&) {}, nullptr, true, true, false, false, false},
      {"overlay blocks", [](ResolvedTerrainCell& c) { c.overlay_blocks = true; }, nullptr, false, false, false, false,
       false},
      {"terrain object only",
       [](ResolvedTerrainCell& c) {
         // A terrain object closes the cell but leaves base_open true, because the ground under it
         // is still passable. Its occupation of 13 (binary 01101) comes out as 20 (binary 10100),
         // so the value is translated and not copied.
         c.terrain_object_blocks = true;
         c.terrain_object_occupation = 13;
       },
       nullptr, false, true, false, false, false, 20},
      {"terrain object on blocked base",
       [](ResolvedTerrainCell& c) {
         // With the base ground blocked too, base_open also turns false. No occupation is set
         // here, so the expected bits stay 0.
         c.terrain_object_blocks = true;
         c.base_ground_walk_blocked = true;
       },
       nullptr, false, false, false, false, false},
      {"walk-blocked water stays open",
       [](ResolvedTerrainCell& c) {
         // Land type 2 wins over the ground block flag. The next row blocks a cell of the default
         // land type, and that one closes.
         c.land_type = 2;
         c.ground_walk_blocked = true;
       },
       nullptr, true, true, false, false, false},
      {"walk-blocked clear",
       [](ResolvedTerrainCell& c) {
         c.ground_walk_blocked = true;
         c.base_ground_walk_blocked = true;
       },
       nullptr, false, false, false, false, false},
      {"rock", [](ResolvedTerrainCell& c) { c.land_type = 3; }, nullptr, false, false, false, false, false},
      {"rock bridge ramp",
       [](ResolvedTerrainCell& c) {
         // A walkable bridge cell opens rock that would close the cell in the row above, yet it
         // does not count as a bridge cell.
         c.land_type = 3;
         c.bridge_walkable = true;
         c.bridge_transition = true;
       },
       nullptr, true, true, false, true, true},
      {"overlay deck without state", make_overlay_deck, nullptr, false, true, true, false, false},
      {"overlay deck intact", make_overlay_deck, &intact, true, true, true, true, true},
      {"overlay deck broken", make_overlay_deck, &broken, false, true, true, false, false},
      {"overlay deck, state high bits ignored", make_overlay_deck, &high_bits_only, true, true, true, true, true},
      {"stamped deck is no overlay deck",
       [](ResolvedTerrainCell& c) {
         // Same deck as the overlay rows, but with a stamp family set. The missing render state
         // then no longer closes it, and is_bridge is false.
         make_overlay_deck(c);
         c.bridge_facts.family = map::bridge_facts::BridgeStampFamily::Nesw;
       },
       nullptr, true, true, false, true, true},
      {"structural bridge on rock",
       [](ResolvedTerrainCell& c) {
         // Raw flag 0x100 alone makes the cell a bridge and keeps it open over blocked rock. The
         // broken state is passed on purpose: it must have no effect on a structural bridge.
         c.land_type = 3;
         c.bridge_facts.raw_flags = 0x100;
         c.ground_walk_blocked = true;
       },
       &broken, true, true, true, false, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ResolvedTerrainCell cell;
    test.make(cell);
    const auto projected = project_terrain_path_cell(cell, test.bridges);
    EXPECT_EQ(projected.cell.open, test.open);
    EXPECT_EQ(projected.base_open, test.base_open);
    EXPECT_EQ(projected.cell.is_bridge, test.is_bridge);
    EXPECT_EQ(projected.cell.deck_walkable, test.deck_walkable);
    EXPECT_EQ(projected.cell.deck_transition, test.deck_transition);
    EXPECT_EQ(projected.occupation_bits, test.occupation_bits);
  }
}

// Covers the fields that pass through the projection, with the level reread as a signed number.
TEST(PathGridProjection, CopiedFields) {
  ResolvedTerrainCell cell;
  // Read as a signed 8-bit value, 0xFE is -2, so a level above 127 comes out negative.
  cell.level = 0xFE;
  cell.bridge_deck_level = 6;
  cell.slope_type = 3;
  cell.tube_index = map::tube_facts::TubeId{5};
  cell.land_type = 10;  // Tunnel
  // This bit is reported as deck_flag. It is separate from 0x100, which marks a bridge cell.
  cell.bridge_facts.raw_flags = 0x80;
  const PathCell path = project_terrain_path_cell(cell, nullptr).cell;
  EXPECT_EQ(path.level, -2);
  EXPECT_EQ(path.deck_level, 6);
  EXPECT_EQ(path.slope_type, 3);
  EXPECT_EQ(path.tube, std::optional<std::uint16_t>(5));
  EXPECT_TRUE(path.low_bridge_tube);
  EXPECT_TRUE(path.deck_flag);
  // The tube index is still set, so low_bridge_tube depends on the land type as well as on the
  // tube.
  cell.land_type = 0;
  EXPECT_FALSE(project_terrain_path_cell(cell, nullptr).cell.low_bridge_tube);
}

// Indices run row by row over 3 x 2 cells: 1 is (1, 0), 4 is (1, 1) and 5 is (2, 1).
TEST(PathGrid, BuildLeavesUnallocatedCellsZeroAndCountsBridges) {
  auto cells = path_grid_support::open_cells(3, 2);
  cells[1].bridge_facts.raw_flags = 0x100;
  cells[4].bridge_facts.raw_flags = 0x100;
  cells[5].level = 2;
  auto terrain = ResolvedTerrainGrid::from_cells(3, 2, std::move(cells));
  // Only index 4 is unallocated. It carries the bridge flag as well, so a count of 1 proves that
  // the build skips it instead of projecting it.
  terrain.native_allocated = util::synced::Synced<std::vector<bool>>({true, true, true, true, false, true});
  const PathGrid grid = PathGrid::from_resolved_terrain_with_bridges(terrain, nullptr);
  EXPECT_EQ(grid.width(), 3);
  EXPECT_EQ(grid.height(), 2);
  EXPECT_EQ(grid.bridge_count(), 1u);
  EXPECT_TRUE(grid.is_bridge_cell(1));
  EXPECT_EQ(grid.cell(1, 1), PathCell{});
  EXPECT_FALSE(grid.base_open(4));
  EXPECT_EQ(grid.level(5), 2);
  EXPECT_TRUE(grid.cell(0, 0)->open);
  // One past the right edge and one past the bottom edge both give an empty result, not a
  // neighbouring cell.
  EXPECT_FALSE(grid.cell(3, 0));
  EXPECT_FALSE(grid.cell(0, 2));
}

// The last argument forces the cell closed. A stored cell is current only when projecting the
// given cell with the same argument would give the same result.
TEST(PathGrid, RefreshAndCurrency) {
  auto terrain = ResolvedTerrainGrid::from_cells(2, 2, path_grid_support::open_cells(2, 2));
  PathGrid grid = PathGrid::from_resolved_terrain_with_bridges(terrain, nullptr);
  ResolvedTerrainCell cell = *terrain.cell(1, 0);

  EXPECT_TRUE(grid.resolved_cell_is_current(cell, nullptr, false));
  EXPECT_FALSE(grid.resolved_cell_is_current(cell, nullptr, true));
  EXPECT_TRUE(grid.refresh_resolved_cell(cell, nullptr, true));
  EXPECT_FALSE(grid.cell(1, 0)->open);
  EXPECT_FALSE(grid.base_open(1));
  EXPECT_TRUE(grid.resolved_cell_is_current(cell, nullptr, true));
  EXPECT_FALSE(grid.resolved_cell_is_current(cell, nullptr, false));

  // The bridge count follows the bit both ways, once per change.
  cell.bridge_facts.raw_flags = 0x100;
  cell.level = 3;
  EXPECT_TRUE(grid.refresh_resolved_cell(cell, nullptr, false));
  // Repeating an identical refresh still returns true, so the result tells that the cell lies in
  // the grid, not that it changed. The count must stay at 1.
  EXPECT_TRUE(grid.refresh_resolved_cell(cell, nullptr, false));
  EXPECT_EQ(grid.bridge_count(), 1u);
  EXPECT_EQ(grid.level(1), 3);
  cell.bridge_facts.raw_flags = 0;
  EXPECT_TRUE(grid.refresh_resolved_cell(cell, nullptr, false));
  EXPECT_EQ(grid.bridge_count(), 0u);

  ResolvedTerrainCell outside;
  // On a grid 2 cells wide the valid x values are 0 and 1, so this cell is refused by both calls.
  outside.rx = 2;
  EXPECT_FALSE(grid.refresh_resolved_cell(outside, nullptr, false));
  EXPECT_FALSE(grid.resolved_cell_is_current(outside, nullptr, false));
}

TEST(PathGrid, DiffCells) {
  auto terrain = ResolvedTerrainGrid::from_cells(3, 2, path_grid_support::open_cells(3, 2));
  const PathGrid before = PathGrid::from_resolved_terrain_with_bridges(terrain, nullptr);
  // Equal grids give an empty list. An empty optional is kept for grids that cannot be compared.
  EXPECT_EQ(PathGrid::diff_cells(before, before),
            std::optional(std::vector<std::pair<std::uint16_t, std::uint16_t>>{}));

  PathGrid after = before;
  ResolvedTerrainCell occupied = *terrain.cell(2, 0);
  occupied.terrain_object_occupation = 1;  // only the occupation bits change
  after.refresh_resolved_cell(occupied, nullptr, false);
  ResolvedTerrainCell raised = *terrain.cell(0, 1);
  raised.level = 1;
  after.refresh_resolved_cell(raised, nullptr, false);
  // Changes are listed row by row as (x, y), so index 2 comes before index 3 whatever the order of
  // the refreshes.
  const std::vector<std::pair<std::uint16_t, std::uint16_t>> expected = {{2, 0}, {0, 1}};
  EXPECT_EQ(PathGrid::diff_cells(before, after), expected);

  // Both grids hold six cells, so comparing the number of cells would not be enough: width and
  // height have to match.
  auto wider = ResolvedTerrainGrid::from_cells(2, 3, path_grid_support::open_cells(2, 3));
  EXPECT_FALSE(PathGrid::diff_cells(before, PathGrid::from_resolved_terrain_with_bridges(wider, nullptr)));
}

TEST(BlockerNeighborCounts, SourcesAndRetainedDifference) {
  auto counts = BlockerNeighborCounts::zeroed(3, 3);
  // A source raises its neighbours and not its own cell. From the corner (0, 0) those are (1, 0),
  // (0, 1) and (1, 1), at indices 1, 3 and 4.
  counts.add_single_cell_neighbor_source(0, 0);
  EXPECT_EQ(counts.counts, (std::vector<std::uint8_t>{0, 1, 0, 1, 1, 0, 0, 0, 0}));
  counts.add_single_cell_neighbor_source(1, 1);
  counts.remove_single_cell_neighbor_source(1, 1);
  counts.remove_single_cell_neighbor_source(0, 0);
  EXPECT_EQ(counts.counts, std::vector<std::uint8_t>(9, 0));
  counts.remove_single_cell_neighbor_source(2, 2);  // wraps below zero
  EXPECT_EQ(counts.counts[4], 255);

  // The chunks are read as one plane of nine: 2 at index 0, 1 at index 8 and 0 elsewhere. Against
  // the previous plane that is +2 at index 0, -1 at index 4 and +1 at index 8.
  std::vector<std::uint8_t> previous = {0, 0, 0, 0, 1, 0, 0, 0, 0};
  const std::vector<std::uint8_t> first = {2, 0, 0, 0};
  const std::vector<std::uint8_t> second = {0, 0, 0, 0, 1};
  const std::vector<std::span<const std::uint8_t>> chunks = {first, second};
  counts.apply_retained_difference(previous, chunks);
  // Index 4 stood at 255 after the wrap and drops to 254. Indices 5 and 7 keep their 255 because
  // the planes agree there.
  EXPECT_EQ(counts.counts, (std::vector<std::uint8_t>{2, 0, 0, 0, 254, 255, 0, 255, 1}));
  // The previous plane is overwritten with the current one, so the next call starts from what has
  // already been applied.
  EXPECT_EQ(previous, (std::vector<std::uint8_t>{2, 0, 0, 0, 0, 0, 0, 0, 1}));
}

TEST(BlockerNeighborCountsDeath, PlaneSizeMismatchStops) {
  auto counts = BlockerNeighborCounts::zeroed(2, 2);
  std::vector<std::uint8_t> previous(4, 0);
  // The grid needs four values and the chunks hold three. The previous plane has the right size,
  // so the chunks alone cause the stop.
  const std::vector<std::uint8_t> current(3, 0);
  const std::vector<std::span<const std::uint8_t>> chunks = {current};
  EXPECT_DEATH(counts.apply_retained_difference(previous, chunks),
               "retained wall-neighbor plane must match pathfinding dimensions");
}

}  // namespace
