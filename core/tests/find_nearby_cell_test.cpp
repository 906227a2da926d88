// The nearby-cell searches: the order in which the infantry arc and the
// square rings try cells, and the projection that tells visible cells from
// hidden ones.

#include "sim/pathfinding/find_nearby_cell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

#include "path_grid_support.h"

namespace {

namespace fnc = sim::pathfinding::find_nearby_cell;
using fnc::Cell;

// Records every cell it is asked about and accepts none.
struct Recorder final : fnc::FootEntry {
  mutable std::vector<Cell> asked;
  mutable std::vector<std::uint8_t> directions;
  bool accepts(Cell cell, std::uint8_t direction) const override {
    asked.push_back(cell);
    directions.push_back(direction);
    return false;
  }
};

// Flat ground but for the listed cells' levels.
struct Levels final : fnc::LevelSource {
  std::map<Cell, std::int32_t> raised;
  mutable std::size_t reads = 0;
  fnc::CellLevel at(Cell cell) const override {
    ++reads;
    const auto found = raised.find(cell);
    return {found == raised.end() ? 0 : found->second, 0};
  }
};

struct Passing final : fnc::PassableCandidates {
  std::function<bool(Cell)> test;
  mutable std::vector<Cell> asked;
  bool passes(Cell cell, std::int32_t) const override {
    asked.push_back(cell);
    return test(cell);
  }
};

TEST(FindNearbyCell, TheFootArcTriesTheRingSideThatFacesTheOrigin) {
  struct Case {
    Cell origin;
    Cell centre;
    std::int32_t end_radius;
    std::vector<Cell> asked;
  };
  const std::vector<Case> cases{
      // North: the row south of the centre, east to west.
      {{10, 10}, {10, 5}, 3, {{10, 6}, {9, 6}, {11, 7}, {10, 7}, {9, 7}, {8, 7}}},
      // North-east: west along the south side, then north.
      {{4, 6}, {5, 5}, 2, {{4, 6}, {4, 5}}},
  };
  for (const Case& c : cases) {
    Recorder recorder;
    EXPECT_EQ(fnc::find_nearby_foot_cell(c.origin, c.centre, 1, c.end_radius, recorder), std::nullopt);
    EXPECT_EQ(recorder.asked, c.asked) << c.centre.first << "," << c.centre.second;
  }
  Recorder none;
  EXPECT_EQ(fnc::find_nearby_foot_cell({10, 10}, {10, 5}, 2, 2, none), std::nullopt);
  EXPECT_TRUE(none.asked.empty());

  // The first accepted cell answers, with its step's direction.
  struct Second final : fnc::FootEntry {
    mutable int asked = 0;
    bool accepts(Cell, std::uint8_t direction) const override { return ++asked == 2 && direction == 6; }
  } second;
  EXPECT_EQ(fnc::find_nearby_foot_cell({10, 10}, {10, 5}, 1, 3, second), (Cell{9, 6}));
}

TEST(FindNearbyCell, ProjectionWalksTheWholeDiagonalOnFlatGroundAndClimbsHills) {
  Levels flat;
  EXPECT_EQ(fnc::project_world_coordinate_with_terrain(5 * 256 + 128, 5 * 256 + 128, flat), (Cell{5, 5}));
  // One read of the base cell, then 177 positions.
  EXPECT_EQ(flat.reads, 178u);

  // A cell two levels up, south-east of the point, is drawn over it.
  Levels hill;
  hill.raised[{6, 6}] = 2;
  EXPECT_EQ(fnc::project_world_coordinate_with_terrain(5 * 256 + 128, 5 * 256 + 128, hill), (Cell{6, 6}));
}

TEST(FindNearbyCell, TheTerrainsLevelsLiftTheCellsDrawnOverAPoint) {
  const auto terrain = path_grid_support::grid_from_rows({
      "........",
      "........",
      "........",
      "........",
      "........",
      ".....2..",
      "........",
      "........",
  });
  const fnc::TerrainLevels levels(terrain);
  EXPECT_EQ(fnc::project_world_coordinate_with_terrain(4 * 256 + 128, 4 * 256 + 128, levels), (Cell{5, 5}));
  EXPECT_EQ(fnc::project_world_coordinate_with_terrain(5 * 256 + 128, 4 * 256 + 128, levels), (Cell{5, 4}));
}

TEST(FindNearbyCell, ThePassableSearchPrefersVisibleCellsOfALaterRing) {
  // The start cell's east neighbour sits behind a hill: it passes but is
  // hidden, so the search goes on to ring 2, whose visible cell wins.
  Levels levels;
  levels.raised[{12, 11}] = 2;
  Passing passing;
  passing.test = [](Cell cell) { return cell == Cell{11, 10} || cell == Cell{12, 10}; };
  fnc::PassableSearch search;
  search.rings = 32;
  EXPECT_EQ(fnc::find_nearby_passable_cell_with_projection({10, 10}, search, levels, passing), (Cell{12, 10}));

  // Alone, the hidden cell is still the answer.
  passing.test = [](Cell cell) { return cell == Cell{11, 10}; };
  search.rings = 2;
  EXPECT_EQ(fnc::find_nearby_passable_cell_with_projection({10, 10}, search, levels, passing), (Cell{11, 10}));

  // Nothing passes: no cell; a cell off the 16-bit range: no cell.
  passing.test = [](Cell) { return false; };
  EXPECT_EQ(fnc::find_nearby_passable_cell_with_projection({10, 10}, search, levels, passing), std::nullopt);
  passing.test = [](Cell cell) { return cell.first < 0; };
  EXPECT_EQ(fnc::find_nearby_passable_cell_with_projection({0, 10}, search, Levels{}, passing), std::nullopt);
}

TEST(FindNearbyCell, ThePassableSearchStopsAtTwentyFourAndPicksOrMeasures) {
  Levels flat;
  Passing all;
  all.test = [](Cell) { return true; };
  // Ring 0 gives its cell twice and ends the search there.
  fnc::PassableSearch search;
  search.rings = 32;
  search.pick = 1;
  EXPECT_EQ(fnc::find_nearby_passable_cell_with_projection({10, 10}, search, flat, all), (Cell{10, 10}));
  EXPECT_EQ(all.asked.size(), 2u);

  // Cells two rings out and more pass: the 24th is the eighth of ring 3,
  // and the search stops there.
  Passing far;
  far.test = [](Cell cell) { return std::max(std::abs(cell.first - 10), std::abs(cell.second - 10)) >= 2; };
  // Ground rising to the south-east hides every cell: no ring is final.
  struct Hidden final : fnc::LevelSource {
    fnc::CellLevel at(Cell cell) const override { return {cell.first + cell.second, 0}; }
  } hidden;
  search.pick = 23;
  const auto picked = fnc::find_nearby_passable_cell_with_projection({10, 10}, search, hidden, far);
  ASSERT_TRUE(picked);
  EXPECT_EQ(far.asked.size(), 2u + 8u + 16u + 8u);
  EXPECT_EQ(*picked, far.asked.back());

  // With a point to measure from, the nearest passing cell; the first of
  // equals wins.
  search.nearest_point = Cell{14, 10};
  EXPECT_EQ(fnc::find_nearby_passable_cell_with_projection({10, 10}, search, hidden, far), (Cell{12, 10}));
  search.nearest_point = Cell{10, 10};
  EXPECT_EQ(fnc::find_nearby_passable_cell_with_projection({10, 10}, search, hidden, far), (Cell{10, 8}));
}

}  // namespace
