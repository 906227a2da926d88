// The auto-death settings of an object type.

#include "rules/helios_auto_death.h"

#include <gtest/gtest.h>

#include "layered_section.h"
#include "rules/ini_parser.h"

namespace {

using namespace rules::helios_auto_death;
using rules::ini_parser::IniFile;

// Reads auto-death settings from a made-up [T] section and checks defaults, the words accepted for
// behavior and power state, and how values are cleared. Most cases go through read(), which parses
// a single text. The last ones use ini_test::layered instead, because a value from merged rules is
// treated differently from the same value in a plain section.
AutoDeathTypeSettings read(std::string_view body) {
  return AutoDeathTypeSettings::from_section(IniFile::load_plain("[T]\n" + std::string(body)).section_or_empty("T"));
}

TEST(HeliosAutoDeath, Defaults) {
  const AutoDeathTypeSettings a = read("");
  EXPECT_EQ(a, AutoDeathTypeSettings{});
  EXPECT_FALSE(a.behavior);
  EXPECT_TRUE(a.technos_exist_any);
  EXPECT_EQ(a.technos_exist_houses.bits, 1);
  EXPECT_EQ(a.technos_dont_exist_houses.bits, 1);
  EXPECT_EQ(a.player_money_max, -1);
}

TEST(HeliosAutoDeath, Words) {
  struct Case {
    std::string_view body;
    std::optional<AutoDeathBehavior> behavior;
    AutoDeathPowerStatus power;
  };
  // An unknown word raises no error: "Destroy" leaves the behavior unset and "half" gives None.
  // "normal" and "consumer" are accepted words for Full and Low.
  for (const Case& c : {Case{"AutoDeath.Behavior=Vanish\n", AutoDeathBehavior::Vanish, AutoDeathPowerStatus::None},
                        Case{"AutoDeath.Behavior=Destroy\n", std::nullopt, AutoDeathPowerStatus::None},
                        Case{"AutoDeath.PlayerPowerState=normal\n", std::nullopt, AutoDeathPowerStatus::Full},
                        Case{"AutoDeath.PlayerPowerState=consumer\n", std::nullopt, AutoDeathPowerStatus::Low},
                        Case{"AutoDeath.PlayerPowerState=half\n", std::nullopt, AutoDeathPowerStatus::None}}) {
    const AutoDeathTypeSettings a = read(c.body);
    EXPECT_EQ(a.behavior, c.behavior) << c.body;
    EXPECT_EQ(a.player_power_state, c.power) << c.body;
  }
}

TEST(HeliosAutoDeath, KeysAndMergedResets) {
  const AutoDeathTypeSettings a = read(
      "AutoDeath.AfterDelay=$10\nAutoDeath.TechnosExist=A, B\nAutoDeath.TechnosExist.Houses=enemies\n"
      "AutoDeath.TechnosExist.AllowLimboed=none\nAutoDeath.TechnosDontExist.AllowLimboed=<default>\n");
  // A leading $ marks hexadecimal, so $10 is 16.
  EXPECT_EQ(a.after_delay, 16);
  // The list is split at commas without trimming, so the second name keeps its leading blank.
  EXPECT_EQ(a.technos_exist, (std::vector<std::string>{"A", " B"}));
  EXPECT_EQ(a.technos_exist_houses.bits, 4);
  // On an optional, EXPECT_FALSE checks that no value is held, not that the value is false. The
  // merged case below compares with false because there a value is present.
  EXPECT_FALSE(a.technos_exist_allow_limboed);
  EXPECT_FALSE(a.technos_dont_exist_allow_limboed);
  // In merged rules "none" is a value: an optional boolean reads it as false.
  EXPECT_EQ(AutoDeathTypeSettings::from_section(ini_test::layered("AutoDeath.TechnosExist.AllowLimboed", {"none"}))
                .technos_exist_allow_limboed,
            false);
  // The "<default>" of the later layer removes the "yes" of the earlier one and leaves the setting
  // unset.
  EXPECT_FALSE(AutoDeathTypeSettings::from_section(
                   ini_test::layered("AutoDeath.TechnosExist.AllowLimboed", {"yes", "<default>"}))
                   .technos_exist_allow_limboed);
}

}  // namespace
