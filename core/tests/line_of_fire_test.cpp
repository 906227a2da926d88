#include "sim/combat/line_of_fire.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

namespace {

using sim::combat::line_of_fire::CellFacts;
using sim::combat::line_of_fire::LineFacts;
using sim::combat::line_of_fire::Point;
using sim::combat::line_of_fire::Switches;
using sim::combat::line_of_fire::walk_line_for_blocking_cell;
using sim::combat::line_of_fire::Wall;

// A flat field with raised cells and walls; records every lookup.
class Field final : public sim::combat::line_of_fire::LineCells {
 public:
  std::map<std::pair<int, int>, std::int8_t> levels;
  std::map<std::pair<int, int>, Wall> walls;
  std::vector<std::pair<int, int>> looked_up;
  bool friendly_walls = false;

  CellFacts cell(std::int32_t x, std::int32_t y) override {
    looked_up.emplace_back(x, y);
    CellFacts facts;
    facts.x = x;
    facts.y = y;
    if (auto it = levels.find({x, y}); it != levels.end()) facts.level = it->second;
    if (auto it = walls.find({x, y}); it != walls.end()) facts.wall = it->second;
    return facts;
  }
  bool wall_lets_through(const Wall& wall, const LineFacts&) const override { return friendly_walls && wall.owned; }
};

Point centre(int x, int y, int z = 0) { return {x * 256 + 128, y * 256 + 128, z}; }

constexpr Switches kWalls{false, true, false};
constexpr Switches kCliffs{true, false, false};

TEST(LineOfFireTest, OnlyTheCellsBeforeTheTargetAreTested) {
  Field field;
  // Same cell: nothing is walked.
  EXPECT_FALSE(walk_line_for_blocking_cell(centre(3, 3), centre(3, 3), kWalls, {}, false, field));
  EXPECT_EQ(field.looked_up.size(), 2u) << "only the source and the target cells";
  // Source first under retail rules, the target first with Onyx.
  field.looked_up.clear();
  walk_line_for_blocking_cell(centre(1, 3), centre(2, 3), kWalls, {}, false, field);
  EXPECT_EQ(field.looked_up.front(), (std::pair{1, 3}));
  field.looked_up.clear();
  walk_line_for_blocking_cell(centre(1, 3), centre(2, 3), kWalls, {}, true, field);
  EXPECT_EQ(field.looked_up.front(), (std::pair{2, 3}));
  // Nothing is subject to obstacles: not even a lookup.
  field.looked_up.clear();
  field.walls[{2, 3}] = Wall{};
  EXPECT_FALSE(walk_line_for_blocking_cell(centre(1, 3), centre(5, 3), Switches{}, {}, false, field));
  EXPECT_TRUE(field.looked_up.empty());
}

TEST(LineOfFireTest, AWallBetweenFirerAndTargetBlocks) {
  Field field;
  field.walls[{3, 3}] = Wall{true, 1};
  const auto blocked = walk_line_for_blocking_cell(centre(1, 3), centre(6, 3), kWalls, {}, false, field);
  ASSERT_TRUE(blocked);
  EXPECT_EQ(blocked->x, 3);
  EXPECT_EQ(blocked->y, 3);
  EXPECT_FALSE(walk_line_for_blocking_cell(centre(1, 3), centre(3, 3), kWalls, {}, false, field))
      << "a wall in the target cell";
  EXPECT_FALSE(walk_line_for_blocking_cell(centre(1, 3), centre(6, 3), kCliffs, {}, false, field))
      << "not subject to walls";
  field.levels[{1, 3}] = 2;
  EXPECT_FALSE(walk_line_for_blocking_cell(centre(1, 3), centre(6, 3), kWalls, {}, false, field))
      << "shooting down over it";
  field.levels.clear();
  field.friendly_walls = true;
  EXPECT_FALSE(walk_line_for_blocking_cell(centre(1, 3), centre(6, 3), kWalls, {}, false, field));
  field.walls[{3, 3}] = Wall{false, 0};
  EXPECT_TRUE(walk_line_for_blocking_cell(centre(1, 3), centre(6, 3), kWalls, {}, false, field))
      << "an unowned wall always blocks";
}

TEST(LineOfFireTest, ACliffTheShotWouldClimbBlocks) {
  Field field;
  for (int x = 4; x < 8; ++x) field.levels[{x, 3}] = 4;
  const auto blocked = walk_line_for_blocking_cell(centre(1, 3), centre(7, 3), kCliffs, {}, false, field);
  ASSERT_TRUE(blocked);
  EXPECT_EQ(blocked->x, 4);
  field.levels[{1, 3}] = 4;
  EXPECT_FALSE(walk_line_for_blocking_cell(centre(1, 3), centre(7, 3), kCliffs, {}, false, field))
      << "a firer as high as the cliff";
  field.levels.clear();
  for (int x = 4; x < 8; ++x) field.levels[{x, 3}] = 3;
  EXPECT_FALSE(walk_line_for_blocking_cell(centre(1, 3), centre(7, 3), kCliffs, {}, false, field))
      << "three levels are no cliff";
}

}  // namespace
