/*
 * Checks how waypoints are read from map text, how letter tokens turn into waypoint numbers, and
 * how start positions and player capacity follow from them. Map text goes through the INI loader
 * into a table keyed by waypoint number, and the start position tests fill such a table directly.
 * The log capture is shared by the whole test program, so a test that checks messages has to empty
 * it first.
 */
#include "map/waypoints.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support/capture_log.h"

namespace {

using map::waypoints::Waypoint;
using map::waypoints::WaypointTable;
using rules::ini_parser::IniFile;

WaypointTable table_of(std::string_view text) { return map::waypoints::parse_waypoints(IniFile::load_plain(text)); }

std::vector<std::uint32_t> numbers(const std::vector<Waypoint>& waypoints) {
  std::vector<std::uint32_t> out;
  for (const Waypoint& w : waypoints) out.push_back(w.index);
  return out;
}

WaypointTable with_numbers(std::initializer_list<std::uint32_t> list) {
  WaypointTable table;
  for (std::uint32_t n : list) table[n] = Waypoint{n, 1, 1};
  return table;
}

TEST(Waypoints, ReadsNumberedAndLargeKeys) {
  // Drops messages left by earlier tests, so that the check below sees only this parse.
  test_log::capture().take();
  // A value is y * 1000 + x, so 50060 is x 60, y 50. Key 1 has the value 0 and gives no waypoint.
  // The keys +800 and 18278 and the value abc add nothing either, and 702 is counted once beside
  // 0702, which leaves 0, 701, 702 and 18277.
  const WaypointTable table =
      table_of("[Waypoints]\n0=50060\n1=0\n701=1001\n702=1001\n0702=1001\n+800=1001\n18278=1001\n18277=-1\n900=abc\n");
  ASSERT_EQ(table.size(), 4u);
  EXPECT_EQ(table.at(0), (Waypoint{0, 60, 50}));
  EXPECT_EQ(table.at(701), (Waypoint{701, 1, 1}));
  EXPECT_EQ(table.at(702), (Waypoint{702, 1, 1}));
  // -1: the remainder -1 and the quotient 0, cut to 16 bits.
  EXPECT_EQ(table.at(18277), (Waypoint{18277, 0xFFFF, 0}));
  EXPECT_EQ(test_log::capture().take_messages(), std::vector<std::string>{"Parsed 4 waypoints from [Waypoints]"});

  EXPECT_TRUE(table_of("[Basic]\nName=x\n").empty());
  EXPECT_TRUE(table_of("[Waypoints]\n0=0\n").empty());
  // Neither parse above found a waypoint, and an empty result logs nothing.
  EXPECT_TRUE(test_log::capture().take_messages().empty());
}

TEST(Waypoints, ReadNumberedWaypointsKeepsTheRange) {
  const IniFile ini = IniFile::load_plain("[Waypoints]\n0=1002\n2=0\n3=3004\n9=9\n");
  // Key 2 is dropped for its value 0 and key 9 for lying outside the requested range.
  EXPECT_EQ(map::waypoints::read_numbered_waypoints(*ini.section("Waypoints"), 0, 8),
            (std::vector<Waypoint>{{0, 2, 1}, {3, 4, 3}}));
}

TEST(Waypoints, SlotsAndTokens) {
  // One to three letters give 26 + 676 + 17576 = 18278 numbers, so ZZZ is 18277 and the next slot
  // does not exist.
  EXPECT_EQ(map::waypoints::waypoint_slot(18277), 18277u);
  EXPECT_EQ(map::waypoints::waypoint_slot(18278), std::nullopt);
  struct Case {
    std::string token;
    std::optional<std::uint32_t> number;
  };
  // Letters count as digits from 1 to 26, less one at the end: AB is 1 * 26 + 2 - 1 = 27. Three
  // letters are accepted with blanks around them. Otherwise only the first two characters count,
  // blanks included, so ABCD reads as AB, A5 as A, and a leading blank before AB gives nothing.
  const Case cases[] = {
      {"A", 0},
      {"Z", 25},
      {"AA", 26},
      {"ab", 27},
      {"ZZ", 701},
      {"AAA", 702},
      {" zzz ", 18277},
      {"ABCD", 27},
      {"A5", 0},
      {"5A", std::nullopt},
      {" AB", std::nullopt},
      {"AB ", 27},
      {"", std::nullopt},
      {"A-B", 0},
      {"\tAbC\r", 0 * 676 + 26 + 2 + 702},
  };
  for (const Case& c : cases) EXPECT_EQ(map::waypoints::decode_waypoint_token(c.token), c.number) << c.token;
}

TEST(Waypoints, StartPositions) {
  // The numbers are listed out of order on purpose: the starts must come back ascending. Number 9
  // is past the default limit of 8 and appears only with capacity 10.
  const WaypointTable table = with_numbers({2, 0, 9});
  EXPECT_EQ(numbers(map::waypoints::multiplayer_start_waypoints(table)), (std::vector<std::uint32_t>{0, 2}));
  EXPECT_EQ(numbers(map::waypoints::multiplayer_start_waypoints_for_capacity(table, 10)),
            (std::vector<std::uint32_t>{0, 2, 9}));
  // The limit is held between 8 and 120, so neither a huge nor a negative capacity gets through.
  EXPECT_EQ(map::waypoints::multiplayer_start_slot_limit(200), 120);
  EXPECT_EQ(map::waypoints::multiplayer_start_slot_limit(-3), 8);
  // Waypoint 98 does not count as a start, even when it is the only one.
  EXPECT_EQ(map::waypoints::first_multiplayer_start(with_numbers({3, 98}))->index, 3u);
  EXPECT_FALSE(map::waypoints::first_multiplayer_start(with_numbers({98})));
}

TEST(Waypoints, PlayerCapacity) {
  std::string ten;
  for (int n = 0; n < 10; ++n) ten += std::to_string(n) + "=" + std::to_string(1000 + n) + "\n";
  std::string missing_seven;
  for (int n = 0; n < 10; ++n) {
    if (n != 7) missing_seven += std::to_string(n) + "=" + std::to_string(1000 + n) + "\n";
  }
  struct Case {
    std::string text;
    std::int32_t capacity;
  };
  // The capacity counts starts from 0 up to the first gap, so a missing 7 gives 7. MaxPlayers only
  // raises the limit above 8: a value of 3 with four starts still gives 4. Here a value of 0
  // counts as a start but -1 does not. Without a start at 0, NumPlayers decides, and without that
  // the answer is 8.
  const Case cases[] = {
      {"[Basic]\nMaxPlayers=10\n[Waypoints]\n" + ten, 10},
      {"[Basic]\nMaxPlayers=10\n[Waypoints]\n" + missing_seven, 7},
      {"[Basic]\nMaxPlayers=8\n[Waypoints]\n" + ten, 8},
      {"[Basic]\nMaxPlayers=3\n[Waypoints]\n0=1\n1=2\n2=3\n3=4\n", 4},
      {"[Waypoints]\n0=0\n", 1},
      {"[Waypoints]\n0=-1\n12=5\n", 8},
      {"[Waypoints]\n0=-1\n[RandomMap]\nNumPlayers=5\n", 5},
      {"[Basic]\nName=x\n", 8},
      {"[RandomMap]\nNumPlayers=6\n", 6},
      {"[Basic]\nMaxPlayers=10\n[RandomMap]\nNumPlayers=6\n", 6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(map::waypoints::skirmish_player_capacity(IniFile::load_plain(c.text)), c.capacity) << c.text;
  }
}

}  // namespace
