// Country records read from their sections, and house prices.

#include <gtest/gtest.h>

#include <string>

#include "rules/country_rules.h"
#include "rules/ini_parser.h"

namespace {

using namespace rules::country_rules;
using rules::ini_parser::IniFile;

// Checks how a country section becomes a CountryRules record and how HouseCostFactors turns a cost
// into a price. This helper puts the given keys under [Land], parses them and returns the record,
// so a test names only the keys it cares about. Multipliers are mostly compared by their bit
// patterns, which catches a rounding difference that a tolerance would hide.
CountryRules read(std::string_view body) {
  return CountryRules::from_ini_section(IniFile::load_plain("[Land]\n" + std::string(body)).section_or_empty("Land"));
}

TEST(CountryRules, EmptySectionGivesTheDefaults) {
  const CountryRules rules = read("");
  EXPECT_EQ(rules, CountryRules{});
  EXPECT_EQ(rules.income_mult, kOneF32);
  EXPECT_EQ(rules.biases, CountryDifficultyBiases{});
  EXPECT_FALSE(rules.multiplay);
  EXPECT_FALSE(rules.multiplay_passive);
  EXPECT_TRUE(rules.wall_owner);
  EXPECT_EQ(rules.ui_name, std::nullopt);
  EXPECT_EQ(rules.name, std::nullopt);
}

TEST(CountryRules, ReadsMultipliersBiasesNamesAndFlags) {
  const CountryRules rules = read(
      "Multiplay=yes\nMultiplayPassive=yes\nWallOwner=no\nIncomeMult=1.5\nArmorDefensesMult=0.5\n"
      "CostInfantryMult=0.75\nSpeedAircraftMult=2\nBuildTimeBuildingsMult=0.25\nFirepower=1.25\nBuildTime=0.5\n"
      "UIName=" +
      std::string(40, 'u') + "\n");
  EXPECT_TRUE(rules.multiplay);
  EXPECT_TRUE(rules.multiplay_passive);
  EXPECT_FALSE(rules.wall_owner);
  EXPECT_EQ(rules.income_mult.bits(), 0x3FC00000u);
  // The object kind in the key picks the slot: infantry is 0, aircraft 2, buildings 3 and defenses
  // 4. Slots without a key stay at one.
  EXPECT_EQ(rules.armor_mult[4].bits(), 0x3F000000u);
  EXPECT_EQ(rules.armor_mult[0], kOneF32);
  EXPECT_EQ(rules.cost_mult[0].bits(), 0x3F400000u);
  EXPECT_EQ(rules.speed_mult[2].bits(), 0x40000000u);
  EXPECT_EQ(rules.build_time_mult[3].bits(), 0x3E800000u);
  EXPECT_EQ(rules.biases.firepower.bits(), 0x3FF4000000000000ull);
  EXPECT_EQ(rules.biases.build_time.bits(), 0x3FE0000000000000ull);
  EXPECT_EQ(rules.biases.rof, kOneF64);
  // The forty characters given are cut to 31.
  EXPECT_EQ(rules.ui_name, std::string(31, 'u'));
  EXPECT_EQ(rules.name, std::nullopt);
  // A key held with a blank value is an empty name, not an absent one.
  rules::ini_parser::IniSection blank("Land");
  blank.set("Name", "  ");
  EXPECT_EQ(CountryRules::from_ini_section(blank).name, "");
}

TEST(HouseCostFactors, PricesWithFactoryPlants) {
  HouseCostFactors factors;
  factors.factory_plant[1] = NativeF32Bits::from_bits(0x3F400000u);  // 0.75
  EXPECT_EQ(factors.adjust(1000, 1), 750);
  EXPECT_EQ(factors.adjust(1000, 0), 1000);
  const NativeF64Bits half = NativeF64Bits::from_bits(0x3FE0000000000000ull);
  // The third argument scales how far the plant factor lies from one: 1 - (1 - 0.75) * 0.5 =
  // 0.875. At one the plant counts in full, and at zero the price stays 1000.
  EXPECT_EQ(factors.onyx_factory_plant(1, half).bits(), 0x3F600000u);  // 0.875
  EXPECT_EQ(factors.onyx_adjust(1000, 1, half), 875);
  EXPECT_EQ(factors.onyx_factory_plant(1, kOneF64), factors.factory_plant[1]);
  EXPECT_EQ(factors.onyx_adjust(1000, 1, NativeF64Bits{}), 1000);

  factors.cost_mult[3] = NativeF32Bits::from_bits(0x3FC00000u);  // 1.5
  factors.factory_plant[3] = NativeF32Bits::from_bits(0x3F400000u);
  // 1.5 * 0.75 = 1.125, and -1001 * 1.125 = -1126.125. Rounding down would give -1127, so the
  // negative cost tells truncation from flooring.
  EXPECT_EQ(factors.adjust(-1001, 3), -1126);  // truncated toward zero
}

}  // namespace
