/*
 * Covers how tubes are attached to a terrain grid and then used for movement. Binding stores each
 * tube's ordinal on its entry cell, or on one shared dummy cell when the entry is off the map;
 * lookups, single steps and path walks then follow that number to the tube's exit. Binding has to
 * come first and works once per grid. A separate builder, tested on bare cells, makes automatic
 * tubes from tunnel tiles.
 */
#include "map/resolved_terrain/tubes_in_grid.h"

#include <gtest/gtest.h>

#include <vector>

#include "map/theater.h"
#include "terrain_grid_test_support.h"
#include "test_support/capture_log.h"

namespace {

namespace tg = map::resolved_terrain::tubes_in_grid;
using map::cell_grid::NativeCellIdentity;
using map::resolved_terrain::grid::ResolvedTerrainGrid;
using map::resolved_terrain::terrain_cell::ResolvedTerrainCell;
using map::tube_facts::TubeFact;
using map::tube_facts::TubeId;
using map::tube_facts::TubeSource;
using map::tubes::ConstructedMapTube;
using Kind = tg::PathWalkError::Kind;
using XY = std::pair<std::int16_t, std::int16_t>;

constexpr std::uint8_t kTunnel = 10;

// The ordinal is the number written to the entry cell, while native_id only turns up in the grid's
// tube_native_ids.
ConstructedMapTube map_tube(std::size_t ordinal, std::pair<std::uint16_t, std::uint16_t> entry,
                            std::pair<std::uint16_t, std::uint16_t> exit, std::int32_t native_id) {
  TubeFact fact;
  fact.entry = entry;
  fact.exit = exit;
  fact.direction = 2;
  fact.path_steps = {2, 2};
  fact.source = TubeSource::ExplicitMap;
  return {fact, ordinal, native_id};
}

// A 16 x 16 grid with map tubes 0 at (3, 4) leading to (9, 9) and 1 off the
// map at (-5, 2) leading to (1, 1).
ResolvedTerrainGrid tube_grid() {
  ResolvedTerrainGrid grid = terrain_test::row_major_grid(16, 16);
  // Entry coordinates are unsigned but read as signed 16-bit when the cell is looked up: 0xFFFB is
  // 65531, which is -5, so tube 1 lands on the dummy cell.
  const auto bound =
      tg::bind_native_map_tubes(grid, {map_tube(0, {3, 4}, {9, 9}, 700), map_tube(1, {0xFFFB, 2}, {1, 1}, 701)});
  EXPECT_EQ(bound, 2u);
  return grid;
}

TEST(TubesInGrid, BindsMapTubesToCellsAndTheDummy) {
  ResolvedTerrainGrid grid = tube_grid();
  EXPECT_EQ(grid.tube_native_ids, (std::vector<std::optional<std::int32_t>>{700, 701}));
  // Cells are stored row by row, so (3, 4) is at 4 * 16 + 3 = 67.
  EXPECT_EQ(grid.native_tube_indices[4 * 16 + 3].value, 0);
  EXPECT_EQ(grid.cells[4 * 16 + 3].tube_index, TubeId{0});
  EXPECT_EQ(grid.shared_cell_dummy.raw_tube_index(), 1);
  // The dummy also remembers the last off-map coordinate asked for, here the entry of tube 1 from
  // the bind.
  EXPECT_EQ(grid.dummy_cell_requested_coord(), (std::pair<std::int32_t, std::int32_t>{-5, 2}));

  EXPECT_EQ(tg::tube_at_cell(grid, 3, 4)->exit, (tg::Coord{9, 9}));
  EXPECT_FALSE(tg::tube_at_cell(grid, 4, 4));
  EXPECT_FALSE(tg::tube_at_cell(grid, 16, 4));
  EXPECT_EQ(tg::tube_for_native_cell(grid, NativeCellIdentity::real(4 * 16 + 3))->exit, (tg::Coord{9, 9}));
  EXPECT_EQ(tg::tube_for_native_cell(grid, NativeCellIdentity::dummy())->exit, (tg::Coord{1, 1}));
  // Every coordinate off the map finds the dummy's tube, and is stamped.
  EXPECT_EQ(tg::tube_at_native_coord(grid, 100, -7)->exit, (tg::Coord{1, 1}));
  EXPECT_EQ(grid.dummy_cell_requested_coord(), (std::pair<std::int32_t, std::int32_t>{100, -7}));
  EXPECT_EQ(tg::tube_at_native_coord(grid, 3, 4)->exit, (tg::Coord{9, 9}));
  EXPECT_FALSE(tg::tube_at_native_coord(grid, 5, 5));
  EXPECT_EQ(tg::tube(grid, TubeId{1})->exit, (tg::Coord{1, 1}));
  EXPECT_FALSE(tg::tube(grid, TubeId{2}));
}

TEST(TubesInGrid, SecondBindIsRefusedAndChangesNothing) {
  ResolvedTerrainGrid grid = tube_grid();
  const auto before = grid.tube_facts;
  // The new tube would enter at (5, 5), a cell still free, so the checks below can tell a clean
  // refusal from a partial bind.
  const auto again = tg::bind_native_map_tubes(grid, {map_tube(0, {5, 5}, {6, 6}, 9)});
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message(), "pending authored terrain Tube registry is already populated");
  EXPECT_EQ(grid.tube_facts, before);
  // 0xFFFF is the number of a cell without a tube.
  EXPECT_EQ(grid.native_tube_indices[5 * 16 + 5].value, 0xFFFF);
  EXPECT_EQ((tg::NativeTubeRegistryBindError{tg::NativeTubeRegistryBindError::Kind::RegistryCapacity, 7}.message()),
            "pending authored terrain Tube registry could not reserve 7 entries");

  // An ordinal past the list is recorded but names no tube on the cell.
  ResolvedTerrainGrid other = terrain_test::row_major_grid(4, 4);
  // The list holds one tube, so ordinal 5 is out of range. The cell index below is also 5, but for
  // another reason: (1, 1) in a grid 4 wide is 1 * 4 + 1.
  ASSERT_TRUE(tg::bind_native_map_tubes(other, {map_tube(5, {1, 1}, {2, 2}, 1)}));
  EXPECT_EQ(other.native_tube_indices[5].value, 5);
  EXPECT_EQ(other.cells[5].tube_index, std::nullopt);
  EXPECT_FALSE(tg::tube_at_cell(other, 1, 1));
}

TEST(TubesInGrid, StepCoordByDirection) {
  const ResolvedTerrainGrid grid = tube_grid();
  struct Case {
    std::uint16_t x, y;
    std::uint8_t direction;
    std::optional<tg::Coord> expected;
  };
  // Directions 0 to 7 run clockwise from y - 1, so 2 is x + 1 and 4 is y + 1; leaving the grid
  // gives no coordinate. Direction 8 goes to the tube's exit, or to (0, 0) when the cell has no
  // tube or lies outside the grid. Direction 9 gives no coordinate.
  const Case cases[] = {
      {3, 4, 8, tg::Coord{9, 9}}, {4, 4, 8, tg::Coord{0, 0}}, {20, 4, 8, tg::Coord{0, 0}}, {5, 5, 0, tg::Coord{5, 4}},
      {5, 5, 3, tg::Coord{6, 6}}, {5, 5, 7, tg::Coord{4, 4}}, {0, 5, 6, std::nullopt},     {15, 5, 2, std::nullopt},
      {5, 0, 1, std::nullopt},    {5, 15, 4, std::nullopt},   {5, 5, 9, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tg::step_coord_by_direction(grid, c.x, c.y, c.direction), c.expected)
        << c.x << "," << c.y << " d" << int{c.direction};
  }
  const ResolvedTerrainGrid empty = terrain_test::row_major_grid(4, 4);
  EXPECT_EQ(tg::step_coord_by_direction(empty, 1, 1, 8), (tg::Coord{0, 0}));
}

TEST(TubesInGrid, WalkNativePath) {
  const ResolvedTerrainGrid grid = tube_grid();
  struct Case {
    const char* name;
    XY start;
    std::vector<std::int32_t> tokens;
    std::expected<XY, tg::PathWalkError> expected;
  };
  // Unlike single steps, a walk may start or end off the map, and its sums wrap to signed 16 bits.
  // In the tube step case, 2 moves (2, 4) to (3, 4), 8 jumps to (9, 9) and 0 moves to (9, 8).
  // Without a tube, 8 goes to (0, 0), from where 3 gives (1, 1). The top two bits of a token do
  // not count, so 0x40000002 acts as 2. Tokens 16 and -3 fail the whole walk, with no partial
  // coordinate returned.
  const std::vector<Case> cases = {
      {"plain steps", {10, 10}, {2, 2, 4}, XY{12, 11}},
      {"no tokens", {-3, 70}, {}, XY{-3, 70}},
      {"tube step", {2, 4}, {2, 8, 0}, XY{9, 8}},
      {"tube step off the map", {-5, 2}, {8}, XY{1, 1}},
      {"tube step without tube", {5, 5}, {8, 3}, XY{1, 1}},
      {"tokens 8 to 13 stay", {4, 4}, {9, 10, 11, 12, 13}, XY{4, 4}},
      {"token 14", {1, 1}, {14}, XY{1, 0x6001}},
      {"token 15 wraps", {1, 1}, {15}, XY{static_cast<std::int16_t>(0xA09F), 0x4077}},
      {"token -2", {0, 0}, {-2}, XY{0x2D18, 0x5444}},
      {"token -1", {0, 0}, {-1}, XY{0x21FB, 0x3FF9}},
      {"high bits ignored", {5, 5}, {0x4000'0002, static_cast<std::int32_t>(0xC000'0004)}, XY{6, 6}},
      {"token 16", {1, 1}, {2, 16, 2}, std::unexpected(tg::PathWalkError{Kind::DirectionData, 16, 0x89F6C8, 0})},
      {"token -3", {1, 1}, {-3}, std::unexpected(tg::PathWalkError{Kind::DirectionData, -3, 0x89F67C, 0})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tg::walk_native_path(grid, c.start.first, c.start.second, c.tokens), c.expected) << c.name;
  }
  // A cell entry naming no tube ends the walk with its number.
  ResolvedTerrainGrid bad = tube_grid();
  // The grid has tubes 0 and 1, so 2 is the first number out of range. It is an error, unlike
  // 0xFFFF, which means no tube and sends the walk to (0, 0).
  bad.native_tube_indices[5 * 16 + 5].value = 2;
  const std::vector<std::int32_t> step = {8};
  EXPECT_EQ(tg::walk_native_path(bad, 5, 5, step),
            std::unexpected(tg::PathWalkError{.kind = Kind::TubeIndex, .tube_index = 2}));
  // The start (-1, -1) is off the map, so the walk reads the dummy's number. The signed -2 is
  // reported as its unsigned 16-bit form, 0xFFFE.
  bad.shared_cell_dummy.set_tube_index(-2);
  EXPECT_EQ(tg::walk_native_path(bad, -1, -1, step),
            std::unexpected(tg::PathWalkError{.kind = Kind::TubeIndex, .tube_index = 0xFFFE}));
}

TEST(TubesInGrid, AutomaticTubesOfTheTunnelSets) {
  map::theater::TheaterData theater;
  theater.tunnels = 100;
  theater.track_tunnels = 102;  // overlaps: the earlier set decides
  theater.dirt_tunnels = -1;
  theater.dirt_track_tunnels = 300;
  std::vector<ResolvedTerrainCell> cells(6);
  // Tile 103 is 3 past the first set and 1 past the second; the first decides and gives direction
  // 0, as 303 does at 3 past 300. Tile 100 starts its set and gives direction 2. Tile 106 is 4
  // past 102 and belongs to no set.
  const std::int32_t tiles[] = {100, 103, 106, 303, 101, 101};
  for (std::size_t i = 0; i < cells.size(); ++i) {
    cells[i].rx = static_cast<std::uint16_t>(i);
    cells[i].final_tile_index = tiles[i];
    cells[i].land_type = kTunnel;
  }
  cells[4].land_type = 0;           // not on Tunnel land
  cells[5].tube_index = TubeId{0};  // already has a tube
  std::vector<TubeFact> tubes;
  // Without theater data nothing is built. The same cells are used again below, so this call must
  // not leave tube ids on them.
  tg::build_auto_low_bridge_tubes(cells, 6, 1, nullptr, tubes);
  EXPECT_TRUE(tubes.empty());
  tg::build_auto_low_bridge_tubes(cells, 6, 1, &theater, tubes);
  EXPECT_EQ(tubes,
            (std::vector<TubeFact>{TubeFact::automatic_recalc_shell(0, 0, 2), TubeFact::automatic_recalc_shell(1, 0, 0),
                                   TubeFact::automatic_recalc_shell(3, 0, 0)}));
  // The id on a cell is the tube's position in the list. Cell 2 gets no tube, so cell 3 takes id
  // 2, not 3.
  EXPECT_EQ(cells[0].tube_index, TubeId{0});
  EXPECT_EQ(cells[1].tube_index, TubeId{1});
  EXPECT_EQ(cells[2].tube_index, std::nullopt);
  EXPECT_EQ(cells[3].tube_index, TubeId{2});
  EXPECT_EQ(cells[4].tube_index, std::nullopt);

  // A cell outside the given extent is passed over; a full registry warns.
  std::vector<ResolvedTerrainCell> one(1);
  one[0].rx = 7;
  one[0].ry = 3;
  one[0].final_tile_index = 100;
  one[0].land_type = kTunnel;
  // The cell has rx 7, one past the last column of a grid 7 wide. The later call passes width 8,
  // which lets the cell in, so only the full list can stop it there.
  tg::build_auto_low_bridge_tubes(one, 7, 4, &theater, tubes);
  EXPECT_EQ(one[0].tube_index, std::nullopt);
  // 65536 entries use up the 16-bit numbers 0 to 65535, leaving none for another tube.
  std::vector<TubeFact> full(65'536);
  test_log::capture().take();
  tg::build_auto_low_bridge_tubes(one, 8, 4, &theater, full);
  EXPECT_EQ(full.size(), 65'536u);
  EXPECT_EQ(one[0].tube_index, std::nullopt);
  const auto lines = test_log::capture().take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].message, "ResolvedTerrain: tube registry exceeded u16::MAX; skipping tube at (7, 3)");
}

}  // namespace
