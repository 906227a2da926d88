/*
 * Checks that infiltration settings build up correctly over repeated INI passes, decide sabotage
 * and come back unchanged from saving. Key lines are wrapped into a section, a read pass applies
 * that section over the values already in the rules object, and the result is compared whole or
 * field by field. The super weapon arrives beside the section as an optional within an optional,
 * because "nothing resolved" and "no super weapon" have different effects. Where one object goes
 * through several passes, each expectation depends on the passes before it.
 */
#include "rules/onyx_infiltration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layered_section.h"
#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
using rules::onyx_infiltration::InfiltrationTypeRules;
using rules::onyx_infiltration::ResolvedSuperWeapon;
using rules::onyx_infiltration::SabotageFacts;
using rules::saved_real::Real32;

// The body holds key lines only, since the header is added here; an empty body gives a section
// without keys.
IniSection section(std::string_view body) {
  return IniFile::load_plain("[S]\n" + std::string(body)).section_or_empty("S");
}

// Non-finite reals read back bit for bit: the bytes written again are the
// bytes read.
template <class T>
void expect_kept(const T& value) {
  const auto bytes = saved_test::bytes_of(value);
  auto read = sc::deserialize<T>(bytes);
  // A fatal assertion returns only from this helper, which is enough to avoid touching a value
  // that was not read; the calling test carries on.
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(saved_test::bytes_of(read->value), bytes);
}

TEST(InfiltrationTypeRules, StolenTechnologies) {
  struct Case {
    std::string_view value;
    std::uint32_t set;  // from bit 1
  };
  // Indices become bits: "0,3,31" gives 0x1 + 0x8 + 0x80000000 = 0x80000009. Numbers outside 0 to
  // 31 are dropped but still count as a parsed list, so "32,40" replaces the old mask with 0. A
  // value without a single number, such as "" or "x,y", leaves the starting 0x2.
  for (const Case& c : std::vector<Case>{
           {"0,3,31", 0x80000009u}, {"32,40", 0}, {"-1,2", 0x4u}, {"", 0x2u}, {"x,y", 0x2u}, {",,5,", 0x20u}}) {
    InfiltrationTypeRules rules;
    rules.stolen_tech = 0x2u;
    rules.read_pass(section("SpyEffect.StolenTechIndex=" + std::string(c.value) + "\n"), std::nullopt);
    EXPECT_EQ(rules.stolen_tech, c.set) << c.value;
  }
}

TEST(InfiltrationTypeRules, APassOverTheCurrentValues) {
  InfiltrationTypeRules rules;
  rules.read_pass(section(""), std::nullopt);
  EXPECT_EQ(rules, InfiltrationTypeRules{});

  const auto reads = rules::onyx_switch::record([&] {
    rules.read_pass(section("SpyEffect.Custom=yes\nSpyEffect.NavalVeterancy=yes\nSpyEffect.KeepRadar=yes\n"
                            "SpyEffect.PowerOutageDuration=300\nSpyEffect.StolenMoneyPercentage=25%\n"
                            "SpyEffect.SuperWeaponPermanent=yes\nImmuneToSaboteurs=no\n"),
                    ResolvedSuperWeapon(std::optional<std::string>("SpyPlane")));
  });
  // Starting from the defaults and comparing the whole object also shows that the pass touched no
  // field other than those listed.
  InfiltrationTypeRules expected;
  expected.custom = true;
  expected.naval_veterancy = true;
  expected.keep_radar = true;
  expected.power_outage_duration = 300;
  expected.stolen_money_percentage = Real32::from_bits(0x3E800000u);  // 0.25
  expected.super_weapon = "SpyPlane";
  expected.super_weapon_permanent = true;
  expected.immune_to_saboteurs = false;
  EXPECT_EQ(rules, expected);
  EXPECT_TRUE(reads.contains(rules::onyx_switch::ReadKind::Onyx, "S", "SpyEffect.StolenMoneyPercentage"));

  // 0.25 written plainly is the same real; a name that is no super weapon
  // keeps the earlier one, none clears it; bad values keep the old ones.
  rules.read_pass(section("SpyEffect.StolenMoneyPercentage=0.25\nSpyEffect.SabotageDelay=soon\n"), std::nullopt);
  EXPECT_EQ(rules, expected);
  rules.read_pass(section(""), ResolvedSuperWeapon(std::optional<std::string>()));
  EXPECT_EQ(rules.super_weapon, std::nullopt);
}

TEST(InfiltrationTypeRules, TheLastParsableLayerWins) {
  InfiltrationTypeRules rules;
  // Layers run from earliest to latest. "lots" does not parse, so the search falls back to "25%"
  // and stops before "10".
  rules.read_pass(ini_test::layered("SpyEffect.StolenMoneyPercentage", {"10", "25%", "lots"}), std::nullopt);
  EXPECT_EQ(rules.stolen_money_percentage, Real32::from_bits(0x3E800000u));
  rules.read_pass(ini_test::layered("SpyEffect.StolenTechIndex", {"1", "3", ""}), std::nullopt);
  EXPECT_EQ(rules.stolen_tech, 0x8u);  // the last non-empty layer's list alone
}

TEST(InfiltrationTypeRules, Sabotage) {
  struct Case {
    std::optional<bool> immune;
    SabotageFacts type;
    bool sabotagable;
  };
  // An explicit immunity decides alone: the first two rows give the opposite of what their facts
  // would give. Without one, the last flag must be set, and the first flag together with level -1
  // still refuses. So {true, -1, true} is refused, while {true, 3, true} and {false, -1, true} are
  // accepted.
  const Case cases[] = {
      {true, {false, 3, true}, false},          {false, {true, -1, false}, true},
      {std::nullopt, {true, -1, true}, false},  {std::nullopt, {true, 3, true}, true},
      {std::nullopt, {true, 3, false}, false},  {std::nullopt, {false, -1, true}, true},
      {std::nullopt, {false, 0, false}, false},
  };
  for (const Case& c : cases) {
    InfiltrationTypeRules rules;
    rules.immune_to_saboteurs = c.immune;
    EXPECT_EQ(rules.sabotagable(c.type), c.sabotagable)
        << c.immune.value_or(false) << c.type.can_be_occupied << c.type.tech_level << c.type.can_c4;
  }
}

TEST(InfiltrationTypeRules, SavedFormRoundTripsEveryReal) {
  InfiltrationTypeRules rules;
  rules.reset_radar = true;
  rules.super_weapon = "SpyPlane";
  // Bits 0 and 31 are both set, so the two ends of the mask go through the saved form.
  rules.stolen_tech = 0x80000001u;
  rules.stolen_money_percentage = Real32::from_bits(0x3E800000u);
  rules.immune_to_saboteurs = true;
  auto read = sc::deserialize<InfiltrationTypeRules>(saved_test::bytes_of(rules));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->value, rules);
  EXPECT_EQ(*sc::from_json_text<InfiltrationTypeRules>(*sc::to_json_text(rules)), rules);

  // This pattern is a quiet NaN, which is unequal to itself in ordinary floating-point comparison;
  // hence the check on bytes.
  rules.stolen_money_percentage = Real32::from_bits(0x7FC00000u);
  expect_kept<InfiltrationTypeRules>(rules);
}

}  // namespace
