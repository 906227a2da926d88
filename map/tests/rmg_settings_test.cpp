/*
 * Checks how random-map generator settings are read from INI text, turned into a [Lighting]
 * section and hashed into a multiplayer digest. Settings start from built-in defaults, and
 * applying a file changes what its keys name. The lighting tests pick list entries by the time
 * option and expect failure when an entry is not there. The digest tests edit one field of a
 * default object at a time and compare the hash with that of the untouched defaults.
 */
#include "map/rmg/settings.h"

#include <gtest/gtest.h>

#include "map/rmg/options.h"
#include "rules/ini_parser/section.h"
#include "util/sha256.h"

namespace {

using map::rmg::options::RmgOptions;
using map::rmg::settings::RmgSettings;

// The text must parse, because the result is dereferenced after the check. EXPECT is used since
// ASSERT cannot return from a function that yields a value.
RmgSettings applied(std::string_view text) {
  auto ini = rules::ini_parser::IniFile::from_str(text);
  EXPECT_TRUE(ini.has_value());
  RmgSettings settings;
  settings.apply(*ini);
  return settings;
}

TEST(RmgSettings, DefaultsAndAFileWithOneKey) {
  const RmgSettings defaults;
  EXPECT_EQ(defaults.urban_structures.size(), 13u);
  EXPECT_EQ(defaults.urban_structures.front(), "CABUNK01");
  EXPECT_EQ(defaults.urban_structures.back(), "CATEXS07");
  EXPECT_EQ(defaults.urban_infantry, (std::vector<std::string>{"CIV1", "CIV2", "CIV3", "CIVA", "CIVB", "CIVC"}));
  EXPECT_EQ(defaults.urban_vehicles.size(), 8u);
  const RmgSettings trees = applied("[General]\nMaxTrees=800\n");
  EXPECT_EQ(trees.max_trees, 800);
  EXPECT_EQ(trees.min_tiberium, 2500);
  EXPECT_EQ(trees.max_tiberium, 5500);
  EXPECT_TRUE(trees.level_light.empty());
  EXPECT_EQ(trees.urban_structures, defaults.urban_structures);
  // Empty text is valid input and leaves the whole object equal to the defaults.
  EXPECT_EQ(applied(""), defaults);
}

TEST(RmgSettings, ListsReplaceOrKeepAsTheFileSays) {
  const RmgSettings s = applied(
      "[General]\nRMGLevelLightSettings=1,2,3\nSnowAmbientGreen=4,5\nRMGVegetationMinimums=10,20,30,40\n"
      "RMGVegetationMaximums=10,20,30,40,50,60\nGenerateUrbanAreas=yes\n[Urban]\nStructures=,,\nInfantry=A, B,,C,\n");
  EXPECT_EQ(s.level_light, (std::vector<std::int32_t>{1, 2, 3}));
  // Index 1 is the green list; the three tint lists are stored in red, green, blue order.
  EXPECT_EQ(s.snow_ambient_rgb[1], (std::vector<std::int32_t>{4, 5}));
  // Five values are needed: a list of four is ignored as a whole, leaving zeros, while a list of
  // six gives its first five.
  EXPECT_EQ(s.vegetation_minimums, (std::array<std::int32_t, 5>{}));
  EXPECT_EQ(s.vegetation_maximums, (std::array<std::int32_t, 5>{10, 20, 30, 40, 50}));
  EXPECT_TRUE(s.generate_urban_areas);
  // A key that holds nothing but commas empties the list. That differs from a missing key, which
  // keeps the defaults, as the vehicles show below.
  EXPECT_TRUE(s.urban_structures.empty());
  EXPECT_EQ(s.urban_infantry, (std::vector<std::string>{"A", " B", "C"}));  // pieces are not trimmed
  EXPECT_EQ(s.urban_vehicles, RmgSettings{}.urban_vehicles);
}

TEST(RmgSettings, GeneratedLightingFollowsTimeAndMood) {
  RmgSettings s = applied("[General]\nTemperateAmbientLight=100,90,85,60\nRMGLevelLightSettings=0,0,250,0\n");
  RmgOptions o;
  o.time = 2;
  const auto ini = s.generated_lighting_ini(o);
  ASSERT_TRUE(ini.has_value());
  const auto* lighting = ini->section("Lighting");
  ASSERT_NE(lighting, nullptr);
  // Time 2 picks the third ambient entry, 85, and dividing by 100 gives 0.85.
  EXPECT_EQ(lighting->get("Ambient"), "0.850000");
  EXPECT_EQ(lighting->get("IonAmbient"), "0.850000");
  // Entry 2 of the level list is 250, yet it gives 2.000000 and not 2.5. Further down, -150
  // likewise gives -1.000000.
  EXPECT_EQ(lighting->get("Level"), "2.000000");
  EXPECT_EQ(lighting->get("IonBlue"), "0.750000");
  EXPECT_EQ(lighting->entry_count(), 12u);

  o.theater = 2;  // snow lists for any theater but 0
  EXPECT_FALSE(s.generated_lighting_ini(o).has_value());
  o.theater = 0;
  // The ambient list has four entries, so index 7 is past its end and the call fails rather than
  // falling back to another entry.
  o.time = 7;
  EXPECT_FALSE(s.generated_lighting_ini(o).has_value());
  o.extras.set(map::rmg::extras::Extra::Mood, 3);  // moonlight: ambient 52, still needs level entry 7
  EXPECT_FALSE(s.generated_lighting_ini(o).has_value());
  // Eight entries make index 7 valid. The mood supplies the ambient value 52, so the short ambient
  // list no longer matters.
  s.level_light = {0, 0, 0, 0, 0, 0, 0, -150};
  const auto mood = s.generated_lighting_ini(o);
  ASSERT_TRUE(mood.has_value());
  EXPECT_EQ(mood->section("Lighting")->get("Ambient"), "0.520000");
  EXPECT_EQ(mood->section("Lighting")->get("Level"), "-1.000000");
  // A negative time fails even with the mood set, because it still serves as an index into the
  // level list.
  o.time = -1;
  EXPECT_FALSE(s.generated_lighting_ini(o).has_value());
}

TEST(RmgSettings, TheDigestCoversEveryMapShapingField) {
  const RmgSettings base;
  const std::string digest = base.multiplayer_digest(false);
  EXPECT_EQ(digest.size(), 64u);
  // The length 24 takes in the closing NUL. The digest must differ from the hash of this header
  // alone, which shows that field data is hashed as well.
  EXPECT_NE(digest, util::sha256::sha256_hex(std::string_view("TILMARK RMG settings v2\0", 24)));
  EXPECT_NE(base.multiplayer_digest(true), digest);

  // Each edit gets a fresh default object, so a changed digest can come only from that edit.
  const auto changes = [&](auto&& edit) {
    RmgSettings s;
    edit(s);
    return s.multiplayer_digest(false) != digest;
  };
  EXPECT_TRUE(changes([](RmgSettings& s) { s.extras.farms.push_back("CAFARM09"); }));
  EXPECT_TRUE(changes([](RmgSettings& s) { s.level_light.push_back(3); }));
  EXPECT_TRUE(changes([](RmgSettings& s) { s.urban.street_trees.push_back("TREE01"); }));
  EXPECT_TRUE(changes([](RmgSettings& s) { s.extras.derelicts.push_back("GAPILE"); }));
  // An entry without a footprint counts too, and this list is hashed apart from the one of the
  // same name in extras.
  EXPECT_TRUE(changes([](RmgSettings& s) { s.urban.derelicts.push_back({"GAPILE", std::nullopt}); }));
  EXPECT_TRUE(changes([](RmgSettings& s) { s.urban.civilians.infantry_land.push_back("CIV1"); }));
  EXPECT_TRUE(changes([](RmgSettings& s) { s.urban.animals.vehicles_water.push_back("DOLPHIN"); }));
  EXPECT_TRUE(changes([](RmgSettings& s) { s.urban.wild.vehicles_land.push_back("HTNK"); }));
  EXPECT_TRUE(changes([](RmgSettings& s) { s.extras.toxic_haze.blue = 61; }));
  // The ambient and tint lists reach the map's [Lighting]; the urban-areas
  // switch shapes nothing the generator writes.
  EXPECT_TRUE(changes([](RmgSettings& s) { s.temperate_ambient_light.push_back(5); }));
  EXPECT_TRUE(changes([](RmgSettings& s) { s.snow_ambient_rgb[0].push_back(5); }));
  EXPECT_TRUE(changes([](RmgSettings& s) { s.temperate_ambient_rgb[2].push_back(5); }));
  EXPECT_FALSE(changes([](RmgSettings& s) { s.generate_urban_areas = true; }));
  EXPECT_FALSE(changes([](RmgSettings& s) { s.urban_structures.clear(); }));
  // The structure list counts only when the flag is true: clearing it left the digest for false
  // unchanged just above.
  RmgSettings moved;
  moved.urban_structures.clear();
  EXPECT_NE(moved.multiplayer_digest(true), base.multiplayer_digest(true));
}

}  // namespace
