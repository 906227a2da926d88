// The veteran and elite ability sets of object types.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "object_type_sections.h"
#include "rules/object_type/abilities.h"

namespace {

using namespace object_type_test;
using rules::object_type::Ability;
using rules::object_type::ability_from_ini_token;
using rules::object_type::AbilityFlags;

// Turns the flag array into a list of positions, so that a comparison also catches flags that
// should not be set.
std::vector<std::size_t> set_indices(const AbilityFlags& flags) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < flags.flags.size(); ++i) {
    if (flags.flags[i]) out.push_back(i);
  }
  return out;
}

TEST(Ability, TokensMatchWholeIgnoringCase) {
  struct Case {
    std::string_view token;
    std::optional<Ability> expected;
  };
  // Matching does not trim: a blank before or after ROF makes it unknown. Words are joined by an
  // underscore, so SELF HEAL with a space names nothing.
  const Case cases[] = {
      {"FASTER", Ability::Faster}, {"self_heal", Ability::SelfHeal}, {"Radar_Invisible", Ability::RadarInvisible},
      {"c4", Ability::C4},         {"CRUSHER", Ability::Crusher},    {" ROF", std::nullopt},
      {"ROF ", std::nullopt},      {"ROFX", std::nullopt},           {"", std::nullopt},
      {"SELF HEAL", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ability_from_ini_token(c.token), c.expected) << c.token;
}

TEST(AbilityFlags, ReadFromTheirKeys) {
  // 118 bytes of filler, then ",CLOAK" ends at byte 124 and ",ROF" at 128:
  // the cut at 127 bytes leaves "RO", which names nothing.
  const std::string long_value = std::string(118, 'z') + ",CLOAK,ROF";
  struct Case {
    std::string value;
    std::vector<std::size_t> expected;
  };
  // List pieces are not trimmed, so the blank in "faster, Stronger" loses the second ability.
  // Blanks around the whole value, as in the sensors case, do no harm. Empty pieces and unknown
  // words are skipped, and a repeated name sets its flag once.
  const std::vector<Case> cases = {
      {"faster,Stronger", {0, 1}}, {"faster, Stronger", {0}},
      {"FIREPOWER,,ROF,", {2, 4}}, {"SIGHT,SIGHT,crusher", {5, 17}},
      {"  sensors  ", {12}},       {"flying", {}},
      {long_value, {6}},
  };
  for (const Case& c : cases) {
    const ObjectType type = read("VeteranAbilities=" + c.value + "\n");
    EXPECT_EQ(set_indices(type.veteran_abilities), c.expected) << c.value;
    // The elite set must stay empty, which shows that veteran abilities are not carried over into
    // it.
    EXPECT_EQ(set_indices(type.elite_abilities), std::vector<std::size_t>{}) << c.value;
  }
}

// Each key fills its own set: ROF is found only among the veteran abilities, FEARLESS and C4 among
// the elite ones.
TEST(AbilityFlags, SetsAreIndependent) {
  const ObjectType type = read("VeteranAbilities=ROF\nEliteAbilities=FEARLESS,C4\n");
  EXPECT_TRUE(type.veteran_abilities.has(Ability::Rof));
  EXPECT_FALSE(type.veteran_abilities.has(Ability::Fearless));
  EXPECT_FALSE(type.elite_abilities.has(Ability::Rof));
  EXPECT_TRUE(type.elite_abilities.has(Ability::Fearless));
  EXPECT_TRUE(type.elite_abilities.has(Ability::C4));
}

}  // namespace
