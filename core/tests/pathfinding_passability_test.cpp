#include "sim/pathfinding/passability.h"

#include <gtest/gtest.h>

namespace {

using rules::locomotor_type::MovementZone;
using sim::pathfinding::passability::combine_team_movement_zones;
using sim::pathfinding::passability::is_passable_for_zone;

TEST(ZonePassability, MatrixEntries) {
  struct Case {
    std::uint8_t movement_class;
    MovementZone zone;
    bool passable;
  };
  const Case cases[] = {
      {0, MovementZone::Normal, true},       {1, MovementZone::Normal, false},     {1, MovementZone::Crusher, true},
      {6, MovementZone::Subterranean, true}, {5, MovementZone::Infantry, true},    {4, MovementZone::Water, true},
      {0, MovementZone::Water, false},       {3, MovementZone::WaterBeach, true},  {6, MovementZone::Fly, true},
      {7, MovementZone::Fly, false},         {8, MovementZone::Fly, false},        {0, MovementZone::Invalid, false},
      {2, MovementZone::CrusherAll, true},   {3, MovementZone::CrusherAll, false},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(is_passable_for_zone(test.movement_class, test.zone), test.passable)
        << int(test.movement_class) << " " << int(test.zone);
  }
}

TEST(ZonePassability, CombineTeamMovementZones) {
  struct Case {
    MovementZone a, b;
    std::uint8_t combined;
  };
  const Case cases[] = {
      {MovementZone::Destroyer, MovementZone::Destroyer, 2},
      {MovementZone::CrusherAll, MovementZone::CrusherAll, 2},  // same row as Destroyer, which comes first
      {MovementZone::Water, MovementZone::Normal, 255},
      {MovementZone::Normal, MovementZone::Crusher, 0},
      {MovementZone::Amphibious, MovementZone::Crusher, 0},
      {MovementZone::Fly, MovementZone::Infantry, 7},
      {MovementZone::WaterBeach, MovementZone::Water, 10},
      {MovementZone::Invalid, MovementZone::Normal, 255},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(combine_team_movement_zones(test.a, test.b), test.combined) << int(test.a) << " " << int(test.b);
  }
}

}  // namespace
