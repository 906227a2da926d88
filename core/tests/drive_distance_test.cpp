#include "sim/pathfinding/drive_distance.h"

#include <gtest/gtest.h>

#include <vector>

#include "path_grid_support.h"

namespace {

using sim::pathfinding::drive_distance::drive_distances;
using sim::pathfinding::drive_distance::StartCell;
using Row = std::vector<std::optional<std::uint32_t>>;

TEST(DriveDistance, StraightDiagonalAndWalls) {
  // Tenths divided down: 50 -> 5; (0,0) to (4,2) 2 straight and 2 diagonal
  // = 48 -> 4; (1,2) over the wall's top to (5,0) 1 + 1 + 3 steps = 54 -> 5.
  const auto terrain = path_grid_support::grid_from_rows({
      "......",
      "..#...",
      "..#...",
  });
  const std::vector<StartCell> starts = {{0, 0}, {5, 0}, {1, 2}, {4, 2}};
  const auto result = drive_distances(terrain, starts);
  ASSERT_EQ(result.size(), 4u);
  EXPECT_EQ(result[0], (Row{0, 5, 2, 4}));
  EXPECT_EQ(result[2], (Row{2, 5, 0, 5}));
  EXPECT_EQ(result[2][3], result[3][2]);
}

TEST(DriveDistance, ClosedAreasCliffsAndOutsideStarts) {
  const auto terrain = path_grid_support::grid_from_rows({
      "..#..",
      "..#.2",
      "..#..",
  });
  // (4, 1) stands two levels up: reachable from nowhere; (9, 9) is outside.
  const std::vector<StartCell> starts = {{0, 0}, {3, 0}, {4, 1}, {9, 9}};
  const auto result = drive_distances(terrain, starts);
  EXPECT_EQ(result[0], (Row{0, std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_EQ(result[1], (Row{std::nullopt, 0, std::nullopt, std::nullopt}));
  EXPECT_EQ(result[2], (Row{std::nullopt, std::nullopt, 0, std::nullopt}));
  EXPECT_EQ(result[3], (Row(4, std::nullopt)));
}

TEST(DriveDistance, DiagonalNeedsAnOpenSideAndStartsAreEnterable) {
  auto cells = path_grid_support::open_cells(2, 2);
  for (const std::size_t i : {1, 2}) cells[i].zone_type = 7;  // both sides of the diagonal closed
  const auto blocked = map::resolved_terrain::grid::ResolvedTerrainGrid::from_cells(2, 2, cells);
  const std::vector<StartCell> diagonal = {{0, 0}, {1, 1}};
  EXPECT_EQ(drive_distances(blocked, diagonal)[0], (Row{0, std::nullopt}));
  // A closed start cell is entered all the same.
  const std::vector<StartCell> closed_start = {{0, 0}, {1, 0}};
  EXPECT_EQ(drive_distances(blocked, closed_start)[0], (Row{0, 1}));
}

}  // namespace
