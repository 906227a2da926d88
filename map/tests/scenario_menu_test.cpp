/*
 * Checks how the INI text of a map becomes its menu entry: shown name, author, player capacity,
 * start waypoints and preview bounds. The tests build the text in memory and compare parsed
 * fields, so no map file on disk is involved. The bounds cases go through both the direct header
 * reader and the full entry, which must agree.
 */
#include "map/scenario_menu.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "packed_test_writer.h"

namespace {

using map::preview::PreviewSourceBounds;
using map::preview::PreviewStartPoint;
using map::scenario_menu::read_map_menu_entry_from_ini;

std::vector<std::uint32_t> numbers(const std::vector<map::waypoints::Waypoint>& waypoints) {
  std::vector<std::uint32_t> out;
  for (const auto& w : waypoints) out.push_back(w.index);
  return out;
}

TEST(ScenarioMenu, DisplayNameFallsBackToTheFileName) {
  struct Case {
    std::string basic;
    std::string display;
  };
  // A name made of spaces counts as no name, so the file name is shown instead. The two spaces
  // inside "Frozen  Lake" must survive.
  for (const Case& c : std::vector<Case>{
           {"", "lake.map"}, {"[Basic]\nName=   \n", "lake.map"}, {"[Basic]\nName=Frozen  Lake\n", "Frozen  Lake"}}) {
    const auto entry = read_map_menu_entry_from_ini(packed_test::ini(c.basic), "lake.map");
    EXPECT_EQ(entry.display_name, c.display) << c.basic;
    EXPECT_EQ(entry.file_name, "lake.map");
  }
}

TEST(ScenarioMenu, ReadsAuthorCapacityAndStartWaypoints) {
  const auto entry = read_map_menu_entry_from_ini(
      packed_test::ini("[Basic]\nAuthor=Someone\n[Waypoints]\n0=1001\n1=1002\n2=1003\n7=1004\n9=1005\n"), "x.map");
  EXPECT_EQ(entry.author, "Someone");
  EXPECT_EQ(entry.player_capacity, 4);
  // Waypoint 9 stands in the text but is not a player start, so 0, 1, 2 and 7 remain and give the
  // capacity of 4.
  EXPECT_EQ(numbers(entry.multiplayer_start_waypoints), (std::vector<std::uint32_t>{0, 1, 2, 7}));
  EXPECT_FALSE(entry.preview);
  EXPECT_FALSE(entry.preview_source_bounds);

  std::string many = "[Basic]\nMaxPlayers=120\n[Waypoints]\n";
  // Writes waypoints 0 to 121, two more than MaxPlayers allows, so the start list must stop at
  // index 119.
  for (int n = 0; n <= 121; ++n) many += std::to_string(n) + "=" + std::to_string(1001 + n) + "\n";
  const auto large = read_map_menu_entry_from_ini(packed_test::ini(many), "x.map");
  EXPECT_EQ(large.player_capacity, 120);
  ASSERT_EQ(large.multiplayer_start_waypoints.size(), 120u);
  EXPECT_EQ(large.multiplayer_start_waypoints.back().index, 119u);

  const auto without = read_map_menu_entry_from_ini(packed_test::ini("[RandomMap]\nNumPlayers=3\n"), "x.map");
  EXPECT_TRUE(without.multiplayer_start_waypoints.empty());
  // Without waypoints the capacity must equal what skirmish_player_capacity makes of the same
  // text.
  EXPECT_EQ(without.player_capacity,
            map::waypoints::skirmish_player_capacity(packed_test::ini("[RandomMap]\nNumPlayers=3\n")));
}

TEST(ScenarioMenu, PreviewBoundsFromHeader) {
  const std::string head = "[Header]\nStartX=5\nStartY=6\nWidth=40\nHeight=30\n";
  struct Case {
    std::string text;
    std::optional<PreviewSourceBounds> bounds;
  };
  // Waypoint keys count from 1, and those missing below the announced count become {0, 0}. A count
  // of 0 or 121, a zero width or an absent StartY gives no bounds at all, not partly filled ones.
  const std::vector<Case> cases = {
      {head + "NumberStartingPoints=2\nWaypoint1=3,4\nWaypoint2=7,8\n",
       PreviewSourceBounds{5, 6, 40, 30, {{3, 4}, {7, 8}}}},
      {head + "NumberStartingPoints=4\nWaypoint1=3,4\n",
       PreviewSourceBounds{5, 6, 40, 30, {{3, 4}, {0, 0}, {0, 0}, {0, 0}}}},
      {head + "NumberStartingPoints=0\n", std::nullopt},
      {head + "NumberStartingPoints=121\n", std::nullopt},
      {"[Header]\nStartX=5\nStartY=6\nWidth=0\nHeight=30\nNumberStartingPoints=2\n", std::nullopt},
      {"[Header]\nStartX=5\nWidth=40\nHeight=30\nNumberStartingPoints=2\n", std::nullopt},
      {"[Basic]\nName=x\n", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(map::scenario_menu::preview_source_bounds_from_verified_source(packed_test::ini(c.text)), c.bounds)
        << c.text;
    EXPECT_EQ(read_map_menu_entry_from_ini(packed_test::ini(c.text), "m").preview_source_bounds, c.bounds);
  }
}

}  // namespace
