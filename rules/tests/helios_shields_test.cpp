// The shield keys of warheads, the shield globals, pip triplets and house
// relation masks.

#include "rules/helios_shields.h"

#include <gtest/gtest.h>

#include "layered_section.h"
#include "rules/ini_parser.h"

namespace {

using namespace rules::helios_shields;
using rules::ini_parser::IniFile;
using rules::saved_real::Real64;
using util::native_x87::NativeF64Bits;

NativeF64Bits f64(double value) { return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(value)); }

TEST(HeliosShields, AffectedHouseWords) {
  struct Case {
    std::string_view text;
    std::optional<std::uint8_t> bits;
  };
  for (const Case& c : {Case{"owner,allies", 3}, Case{" Self , ENEMY", 5}, Case{"team", 3}, Case{"others", 6},
                        Case{"neutral,all", 15}, Case{"none", 0}, Case{"owner,,allies", std::nullopt},
                        Case{"owner,", std::nullopt}, Case{"friends", std::nullopt}, Case{"", std::nullopt}}) {
    const auto parsed = AffectedHouse::parse(c.text);
    EXPECT_EQ(parsed ? std::optional<std::uint8_t>(parsed->bits) : std::nullopt, c.bits) << c.text;
  }
  // A failed parse keeps the previous mask.
  const IniFile file = IniFile::load_plain("[S]\nA=owner,allies\nB=owner,\nC=\n");
  const auto& s = file.section_or_empty("S");
  EXPECT_EQ(read_affected_house(s, "A", AffectedHouse{8}).bits, 3);
  EXPECT_EQ(read_affected_house(s, "B", AffectedHouse{8}).bits, 8);
  EXPECT_EQ(read_affected_house(s, "C", AffectedHouse{8}).bits, 8);
  EXPECT_EQ(read_affected_house(s, "D", AffectedHouse{8}).bits, 8);
  EXPECT_TRUE(AffectedHouse{6}.contains(AffectedHouse::kEnemies));
  EXPECT_FALSE(AffectedHouse{6}.contains(AffectedHouse::kOwner));
}

TEST(HeliosShields, PipTriplets) {
  const IniFile file = IniFile::load_plain("[S]\nOne=7\nTwo=3,4\nEmpty=\nMany=1,,2,3,4\nWords=x,-2\n");
  const auto& s = file.section_or_empty("S");
  const PipTriplet start{10, 11, 12};
  EXPECT_EQ(read_pip_triplet(s, "One", start), (PipTriplet{7, 11, 12}));
  EXPECT_EQ(read_pip_triplet(s, "Two", start), (PipTriplet{3, 4, 12}));
  EXPECT_EQ(read_pip_triplet(s, "Empty", start), start);
  EXPECT_EQ(read_pip_triplet(s, "Absent", start), start);
  EXPECT_EQ(read_pip_triplet(s, "Many", start), (PipTriplet{1, 2, 3}));
  EXPECT_EQ(read_pip_triplet(s, "Words", start), (PipTriplet{0, -2, 12}));
}

TEST(HeliosShields, WarheadRules) {
  const ShieldWarheadRules defaults =
      ShieldWarheadRules::from_section(IniFile::load_plain("[W]\n").section_or_empty("W"));
  EXPECT_EQ(defaults, ShieldWarheadRules{});
  EXPECT_TRUE(defaults.affects("Any"));
  EXPECT_TRUE(defaults.penetration_allowed("Any"));

  const IniFile file = IniFile::load_plain(
      "[W]\nShield.Penetrate=yes\nShield.AffectTypes=Alpha, Beta\nShield.AbsorbPercent=50%\n"
      "Shield.PassPercent=none\nShield.ReceivedDamage.Minimum=$20\nShield.ReceivedDamage.MaxMultiplier=2\n");
  const ShieldWarheadRules w = ShieldWarheadRules::from_section(file.section_or_empty("W"));
  EXPECT_TRUE(w.penetrate);
  EXPECT_EQ(w.affect_types, (std::vector<std::string>{"Alpha", " Beta"}));
  EXPECT_EQ(w.absorb_percent, Real64(f64(0.5)));
  EXPECT_FALSE(w.pass_percent);
  EXPECT_EQ(w.received_damage_minimum, 20);
  EXPECT_EQ(w.received_damage_max_multiplier, Real64(f64(2.0)));
  EXPECT_EQ(w.received_damage_min_multiplier, Real64(ShieldWarheadRules::kOne));
  // Without a penetration list the affect list decides both.
  EXPECT_TRUE(w.affects("ALPHA"));
  EXPECT_FALSE(w.affects("Beta"));  // the piece keeps its blank
  EXPECT_TRUE(w.penetration_allowed("alpha"));
  EXPECT_FALSE(w.penetration_allowed("Gamma"));
}

TEST(HeliosShields, MergedRulesResetOnlyWithDefault) {
  struct Case {
    std::vector<std::string> values;
    std::optional<std::int32_t> expected;
  };
  for (const Case& c : {Case{{"5", "none"}, 5}, Case{{"5", "<none>"}, 5}, Case{{"5", "<default>"}, std::nullopt},
                        Case{{"5", "bad"}, 5}, Case{{"5", "9"}, 9}}) {
    const auto section = ini_test::layered("Shield.ReceivedDamage.Minimum", c.values);
    EXPECT_EQ(ShieldWarheadRules::from_section(section).received_damage_minimum, c.expected) << c.values.back();
  }
}

TEST(HeliosShields, Globals) {
  const ShieldGlobals none = ShieldGlobals::from_ini(IniFile::load_plain("[General]\n"));
  EXPECT_EQ(none, ShieldGlobals{});
  EXPECT_EQ(none.condition_yellow, f64(0.5));

  const ShieldGlobals retail = ShieldGlobals::from_ini(IniFile::load_plain("[AudioVisual]\nConditionYellow=0.75\n"));
  EXPECT_EQ(retail.condition_yellow, f64(0.75));
  EXPECT_EQ(retail.condition_red, f64(0.25));

  const ShieldGlobals own = ShieldGlobals::from_ini(IniFile::load_plain(
      "[CombatDamage]\nShieldApplyArmorMult=yes\n[AudioVisual]\nConditionYellow=0.75\nShield.ConditionYellow=0.625\n"
      "Pips.Shield=1,2,3\nPips.Shield.Building=4\nPips.Shield.Background=none\nPips.Shield.Building.Empty=6\n"));
  EXPECT_TRUE(own.apply_armor_mult);
  EXPECT_EQ(own.condition_yellow, f64(0.625));
  EXPECT_EQ(own.pips_for(false), (PipTriplet{1, 2, 3}));
  EXPECT_EQ(own.pips_for(true), (PipTriplet{4, -1, -1}));
  EXPECT_EQ(own.pips_background, "none");
  EXPECT_EQ(own.pips_building_empty, 6);
}

}  // namespace
