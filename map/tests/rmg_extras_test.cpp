#include "map/rmg/extras.h"

#include <gtest/gtest.h>

#include "rules/ini_parser/file.h"

namespace {

using map::rmg::extras::ExtrasSettings;
using map::rmg::extras::MoodLight;
using map::rmg::extras::RmgExtras;

ExtrasSettings applied(std::string_view text) {
  auto ini = rules::ini_parser::IniFile::from_str(text);
  EXPECT_TRUE(ini.has_value());
  ExtrasSettings settings;
  settings.apply(ini->section_or_empty("Extras"));
  return settings;
}

TEST(RmgExtras, CyclingWrapsAfterEachEntrysLastValue) {
  RmgExtras extras;
  extras.values[2] = 5;  // mood
  extras.values[0] = 9;  // ore variant
  extras.values[5] = 1;  // landmark
  extras.values[7] = 1;  // centre gems
  for (std::size_t i : {2u, 0u, 5u, 7u}) extras.cycle(i);
  EXPECT_EQ(extras.get(2), 0);
  EXPECT_EQ(extras.get(0), 0);
  EXPECT_EQ(extras.get(5), 0);
  EXPECT_EQ(extras.get(7), 2);
  for (std::size_t i = 0; i < map::rmg::extras::kExtraCount; ++i) {
    RmgExtras walk;
    for (int step = 0; step < 20; ++step) {
      walk.cycle(i);
      EXPECT_LT(walk.get(i), map::rmg::extras::kValueCounts[i]);
    }
  }
}

TEST(RmgExtras, SettingsReadTheirListsNamesAndMoods) {
  EXPECT_EQ(applied(""), ExtrasSettings{});
  const ExtrasSettings s = applied(
      "[Extras]\nFarms=CAFARM01 , , CABARN02\nLandmarks= , \nFairTech=\nTownFence=  CAFNCX \n"
      "GoldenHour=90, 125, 98\nRedDusk=80, 120, 100, 60\nMoonlight=1,2,3,4,5\nOvercast=1;2;3;4\n");
  EXPECT_EQ(s.farms, (std::vector<std::string>{"CAFARM01", "CABARN02"}));
  EXPECT_TRUE(s.landmarks.empty());
  EXPECT_TRUE(s.derelicts.empty());
  EXPECT_EQ(s.fair_tech, "CAOILD");  // the INI dialect drops empty values
  EXPECT_EQ(s.farm_fence, "CAFNCW");
  EXPECT_EQ(s.town_fence, "CAFNCX");
  EXPECT_EQ(s.golden_hour, (MoodLight{90, 125, 98, 55}));  // three numbers keep the default
  EXPECT_EQ(s.red_dusk, (MoodLight{80, 120, 100, 60}));
  EXPECT_EQ(s.moonlight, (MoodLight{1, 2, 3, 4}));  // the first four of five
  EXPECT_EQ(s.overcast, (MoodLight{68, 88, 92, 98}));
  EXPECT_EQ(s.mood(2), &s.red_dusk);
  EXPECT_EQ(s.mood(5), &s.toxic_haze);
  EXPECT_EQ(s.mood(0), nullptr);
  EXPECT_EQ(s.mood(6), nullptr);
}

TEST(RmgExtras, DerelictTypesKeepTheFirstSpellingOfEachName) {
  const std::vector<std::string> yards = {"GACNST", "NACNST"};
  const std::vector<std::string> barracks = {"GAPILE", "gacnst"};
  const std::vector<std::string> tech = {"GATECH"};
  const std::vector<std::string> weapons = {"GAWEAP", "GaPile"};
  EXPECT_EQ(map::rmg::extras::derelict_types_from_lists(yards, barracks, tech, weapons),
            (std::vector<std::string>{"GACNST", "NACNST", "GAPILE", "GATECH", "GAWEAP"}));
}

}  // namespace
