// The enemy team palette: candidate filter, order, greedy spread, and the
// team and teamless colour choices.

#include "rules/team_colors.h"

#include <gtest/gtest.h>

namespace {

using rules::color_scheme::ColorSchemeEntry;
using rules::skirmish_colors::SkirmishColorMode;
using rules::team_colors::EnemyTeamPalette;
using rules::team_colors::HouseColorIndex;
using Entries = std::vector<HouseColorIndex>;

// Sixteen grey schemes; the retail lobby priorities 0 to 7 name entries
// 1, 5, 10, 14, 6, 12, 8 and 7.
std::vector<ColorSchemeEntry> grey_schemes() {
  std::vector<ColorSchemeEntry> schemes(16);
  for (std::size_t i = 0; i < schemes.size(); ++i) schemes[i] = {"C" + std::to_string(i), {0, 0, 200}};
  return schemes;
}

Entries entries_of(const EnemyTeamPalette& palette) {
  return Entries(palette.entries().begin(), palette.entries().end());
}

TEST(EnemyTeamPalette, NoHostileColourGivesNothing) {
  auto schemes = grey_schemes();
  schemes[1].hsv = {49, 255, 255};   // hue just past orange
  schemes[5].hsv = {100, 255, 255};  // green
  schemes[10].hsv = {0, 89, 255};    // too pale
  schemes[14].hsv = {0, 255, 89};    // too dark
  const EnemyTeamPalette palette = EnemyTeamPalette::from_rules(SkirmishColorMode{}, schemes);
  EXPECT_TRUE(palette.entries().empty());
  EXPECT_FALSE(palette.team_color(0));
  EXPECT_FALSE(palette.teamless_color("Alpha", {}));
}

TEST(EnemyTeamPalette, OneCandidateServesEveryone) {
  auto schemes = grey_schemes();
  schemes[12].hsv = {230, 200, 200};
  const EnemyTeamPalette palette = EnemyTeamPalette::from_rules(SkirmishColorMode{}, schemes);
  EXPECT_EQ(entries_of(palette), Entries{12});
  EXPECT_EQ(palette.team_color(0), 12);
  EXPECT_EQ(palette.team_color(99), 12);
  const HouseColorIndex used[] = {12};
  EXPECT_EQ(palette.teamless_color("Alpha", used), 12);
}

TEST(EnemyTeamPalette, SpreadsFromTheReddestAndDropsNearColours) {
  auto schemes = grey_schemes();
  schemes[1].hsv = {0, 255, 255};     // (255, 0, 0)
  schemes[5].hsv = {0, 255, 200};     // (200, 0, 0): 3025 from red
  schemes[10].hsv = {255, 255, 255};  // converts as hue 0: red again
  schemes[14].hsv = {42, 255, 255};   // (255, 252, 0)
  schemes[6].hsv = {213, 255, 255};   // (255, 0, 252)
  const EnemyTeamPalette palette = EnemyTeamPalette::from_rules(SkirmishColorMode{}, schemes);
  // Magenta and yellow are equally far from red: the lower entry first.
  EXPECT_EQ(entries_of(palette), (Entries{1, 6, 14}));
}

TEST(EnemyTeamPalette, ListedColoursJoinAfterTheRetailOnesWithoutRepeats) {
  auto schemes = grey_schemes();
  schemes[15].hsv = {0, 255, 255};
  schemes[14].hsv = {213, 255, 255};
  SkirmishColorMode mode;
  mode.extra_entries[0] = 15;
  mode.extra_entries[1] = 14;
  mode.extra_entries[2] = 40;  // past the schemes
  mode.extra_count = 3;
  EXPECT_EQ(entries_of(EnemyTeamPalette::from_rules(mode, schemes)), (Entries{15, 14}));
}

TEST(EnemyTeamPalette, StopsAtFifteen) {
  std::vector<ColorSchemeEntry> schemes;
  SkirmishColorMode mode;
  // 22 hostile colours at least 60 RGB steps from each other.
  const rules::color_scheme::Triple colours[] = {
      {0, 255, 255},   {12, 255, 255},  {24, 255, 255},  {36, 255, 255}, {210, 255, 255}, {225, 255, 255},
      {237, 255, 255}, {0, 150, 255},   {18, 150, 255},  {36, 150, 255}, {210, 150, 255}, {231, 150, 255},
      {15, 95, 255},   {48, 95, 255},   {225, 95, 255},  {0, 255, 190},  {15, 255, 190},  {30, 255, 190},
      {48, 255, 190},  {210, 255, 190}, {228, 255, 190}, {0, 150, 190}};
  for (std::size_t i = 0; i < 16; ++i) schemes.push_back({"G" + std::to_string(i), {0, 0, 0}});
  for (std::size_t i = 0; i < 22; ++i) {
    schemes.push_back({"H" + std::to_string(i), colours[i]});
    mode.extra_entries[i] = static_cast<std::uint8_t>(16 + i);
  }
  mode.extra_count = 22;
  const EnemyTeamPalette palette = EnemyTeamPalette::from_rules(mode, schemes);
  EXPECT_EQ(palette.entries().size(), 15u);
  EXPECT_EQ(palette.entries().front(), 16);
}

TEST(EnemyTeamPalette, TeamAndTeamlessChoices) {
  const EnemyTeamPalette palette(Entries{20, 21, 22, 23});
  EXPECT_EQ(palette.team_color(2), 22);
  // FNV-1a of "team7" is 0xbaae6c48a5a886e1, 1 modulo 4.
  EXPECT_EQ(palette.team_color(7), 21);
  // FNV-1a of "Alpha" is 0x4fda04cbc245e18b: 3 modulo 4, 0 modulo 3.
  EXPECT_EQ(palette.teamless_color("Alpha", {}), 23);
  const HouseColorIndex one_used[] = {23};
  EXPECT_EQ(palette.teamless_color("Alpha", one_used), 20);
  const HouseColorIndex all_used[] = {20, 21, 22, 23};
  EXPECT_EQ(palette.teamless_color("Alpha", all_used), 23);
}

}  // namespace
