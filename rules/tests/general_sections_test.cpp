// The general rule sections: difficulty rows, prism support, spotlights,
// production, elevation, garrison, bridges, radiation, paradrops, the
// computer player's ion-cannon values and the wall and gate queries.

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"
#include "rules/ruleset.h"
#include "rules/ruleset/sections.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
using rules::onyx_switch::OnyxWay;
using namespace rules::ruleset::sections;
namespace sc = util::save_codec;

// Feeds short INI texts to the readers of the general rule sections and checks the records they
// return, down to exact bit patterns for reals. Readers that take one section get their text
// through section(), which puts it under a made-up [S] heading; the whole-file readers get an
// IniFile with the real section names. Where the reading way matters, a test holds an OnyxWay
// object, whose lifetime marks the stretch in which that way applies. The last test needs no INI
// text and puts queries to a GeneralBuildingTypes filled in directly.
IniSection section(std::string_view body) {
  return IniFile::load_plain("[S]\n" + std::string(body)).section_or_empty("S");
}

std::uint64_t bits(double d) { return std::bit_cast<std::uint64_t>(d); }

TEST(DifficultyRules, DefaultsAndKeys) {
  const DifficultyRules defaults = DifficultyRules::read_pass(section(""));
  EXPECT_EQ(defaults, DifficultyRules{});
  EXPECT_EQ(defaults.repair_delay, 0.02);
  EXPECT_EQ(defaults.build_delay, 0.03);
  EXPECT_TRUE(defaults.destroy_walls);
  // FirePower and Firepower differ only in case, and the 9 on the later line must not replace the
  // 1.25.
  const DifficultyRules read =
      DifficultyRules::read_pass(section("FirePower=1.25\nFirepower=9\nBuildTime=0.5\nDestroyWalls=no\n"));
  EXPECT_EQ(read.firepower, 1.25);
  EXPECT_EQ(read.build_time, 0.5);
  EXPECT_FALSE(read.destroy_walls);
  auto back = sc::deserialize<DifficultyRules>(saved_test::bytes_of(read));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->value, read);
}

TEST(PrismSupportRules, ModifierDefaultDependsOnTheReadingWay) {
  PrismSupportRules first;
  {
    // The inner block ends this way before the one for true is set up further down.
    const OnyxWay way(OnyxWay::mode_of(false));
    // The modifier is stored in hundredths, so 1.5 becomes 150, and npatch_modifier comes out the
    // same.
    first = PrismSupportRules::read_pass(PrismSupportRules{}, section("PrismSupportModifier=1.5\nPrismSupportMax=3\n"));
    EXPECT_EQ(first.modifier, 150);
    EXPECT_EQ(first.npatch_modifier, 150);
    EXPECT_EQ(first.max, 3);
    const PrismSupportRules retail = PrismSupportRules::read_pass(first, section("PrismSupportDelay=7\n"));
    // Without its key, the modifier takes the earlier 150 as its default and scales it again: 150
    // * 100 = 15000. npatch_modifier and max simply carry over from the first pass.
    EXPECT_EQ(retail.modifier, 15000);
    EXPECT_EQ(retail.npatch_modifier, 150);
    EXPECT_EQ(retail.delay, 7);
    EXPECT_EQ(retail.max, 3);
  }
  const OnyxWay way(OnyxWay::mode_of(true));
  // In the other way the same missing key leaves 150 as it was, with no second scaling.
  EXPECT_EQ(PrismSupportRules::read_pass(first, section("")).modifier, 150);
}

TEST(SpotlightRules, PassKeepsWhatItDoesNotGive) {
  rules::ruleset::SpotlightRules spot;
  // This read_pass changes the object in place, so the second call must leave the radius and speed
  // from the first alone.
  spot.read_pass(section("SpotlightRadius=5\nSpotlightSpeed=0.5\n"));
  spot.read_pass(section("SpotlightAngle=2\n"));
  EXPECT_EQ(spot.radius, 5);
  EXPECT_EQ(spot.speed.bits(), bits(0.5));
  EXPECT_EQ(spot.angle.bits(), bits(2.0));
}

TEST(GeneralSections, WholeFileReadersAndDefaults) {
  const IniFile empty = IniFile::load_plain("");
  EXPECT_EQ(ProductionRules::from_ini(empty), ProductionRules{});
  EXPECT_EQ(ElevationModel::from_ini(empty), ElevationModel{});
  EXPECT_EQ(GarrisonRules::from_ini(empty), GarrisonRules{});
  EXPECT_EQ(BridgeRules::from_ini(empty), BridgeRules{});
  EXPECT_EQ(RadiationRules::from_ini(empty), RadiationRules{});
  // The default rules already hold one radiation type, before any file is read.
  EXPECT_EQ(RadiationRules{}.types.types.size(), 1u);

  const IniFile rules = IniFile::load_plain(
      "[General]\nMaxLowPowerProductionSpeed=0.3\nBuildSpeed=0.75\n[ElevationModel]\nElevationIncrement=3\n"
      "[CombatDamage]\nOccupyWeaponRange=7\nBridgeStrength=900\n[AudioVisual]\nRepairBridgeSound=fixit\n"
      "[Radiation]\nRadApplicationDelay=0\nRadLevelMax=-5\nRadLightDelay=-3\nRadTintFactor=0.5\n"
      "RadLightFactor=2.5e-6\nRadHasOwner=yes\nRadColor=10,20,30\n");
  const ProductionRules production = ProductionRules::from_ini(rules);
  // The two low-power speeds are 32-bit floats, here the patterns of 0.3 and 0.5, while
  // build_speed is a 64-bit double. The 0.5 is a default, as the text has no key for it.
  EXPECT_EQ(production.max_low_power_production_speed.bits(), 0x3E99999Au);
  EXPECT_EQ(production.build_speed.bits(), bits(0.75));
  EXPECT_EQ(production.min_low_power_production_speed.bits(), 0x3F000000u);
  EXPECT_EQ(ElevationModel::from_ini(rules).increment, 3);
  EXPECT_EQ(GarrisonRules::from_ini(rules).occupy_weapon_range, 7);
  const BridgeRules bridge = BridgeRules::from_ini(rules);
  // The sound name is stored in upper case, whatever its case in the file.
  EXPECT_EQ(bridge.repair_sound, "FIXIT");
  EXPECT_EQ(bridge.strength, 900);
  const RadiationRules rad = RadiationRules::from_ini(rules);
  // Delays below 1 are raised to 1, here from 0 and from -3, while level_max has no such floor and
  // keeps -5.
  EXPECT_EQ(rad.application_delay, 1);
  EXPECT_EQ(rad.level_max, -5);
  EXPECT_EQ(rad.light_delay, 1);
  // Factors are held as fixed point with 65536 for 1.0: 0.5 gives 32768, and 2.5e-6 gives about
  // 0.16, which ends as 0.
  EXPECT_EQ(rad.tint_factor, 32768);
  EXPECT_EQ(rad.light_factor, 0);
  EXPECT_TRUE(rad.has_owner);
  EXPECT_EQ(rad.color, (rules::ini_value::Rgb{10, 20, 30}));
  // The key is not in this text, so this is the default: 0.1 * 65536 = 6553.6, rounded to 6554.
  EXPECT_EQ(RadiationRules::from_ini(IniFile::load_plain("[Radiation]\nRadLevelMax=1\n")).light_factor, 6554);
}

TEST(GeneralSections, ParadropCountsAndIonCannonValues) {
  // The empty entry between the two commas is dropped and does not count as 0, so the list has two
  // numbers.
  const IniSection s = section("AmerParaDropNum=3,,2\nAIIonCannonMCVValue=5, 6\n");
  for (bool onyx : {false, true}) {
    const OnyxWay way(OnyxWay::mode_of(onyx));
    // The recorder returns the lambda's result together with the reads made while it ran. An empty
    // onyx_only() in both ways shows that reading counts needs nothing special to one way.
    auto [list, reads] = rules::onyx_switch::record([&] { return ParadropList::read_counts(s, "AmerParaDropNum"); });
    EXPECT_EQ(list.counts, (std::vector<std::int32_t>{3, 2})) << onyx;
    EXPECT_TRUE(list.names.empty());
    EXPECT_TRUE(reads.onyx_only().empty()) << onyx;
  }
  EXPECT_TRUE(ParadropList::read_counts(s, "SovParaDropNum").counts.empty());
  const AiIonCannonValues values = AiIonCannonValues::read(s);
  // The MCV value has a fixed place, index 7, and the other kinds stay empty when their keys are
  // missing.
  EXPECT_EQ(values.values[7], (std::vector<std::int32_t>{5, 6}));
  EXPECT_TRUE(values.values[0].empty());
}

TEST(GeneralBuildingTypes, WallAndGateQueries) {
  GeneralBuildingTypes types;
  // While overlay_walls is unset, built-in wall overlays answer these queries.
  EXPECT_TRUE(types.is_wall_overlay(2));
  EXPECT_FALSE(types.is_wall_overlay(0));
  EXPECT_EQ(types.wall_overlay_for_side(1), 26u);
  EXPECT_EQ(types.wall_overlay_for_side(9), 250u);
  types.overlay_walls = {7};
  EXPECT_FALSE(types.is_wall_overlay(2));
  EXPECT_TRUE(types.is_wall_overlay(7));
  // A configured list replaces the whole built-in set for is_wall_overlay, so 2 is no longer a
  // wall. The lookup by side falls back entry by entry: side 0 takes the 7, and side 1, past the
  // end of the list, still gets 26.
  EXPECT_EQ(types.wall_overlay_for_side(0), 7u);
  EXPECT_EQ(types.wall_overlay_for_side(1), 26u);
  types.wall_tower = "TOWER";
  types.elm_gate_two = "GATEB";
  types.side_gate_one = {std::nullopt, "SGATE"};
  // Names match without regard to case, and a gate set for elm walls does not count for ash walls.
  EXPECT_TRUE(types.stands_on_ash_wall("tower"));
  EXPECT_FALSE(types.stands_on_ash_wall("GATEB"));
  EXPECT_TRUE(types.stands_on_elm_wall("gateb"));
  EXPECT_TRUE(types.stands_on_side_wall(1, "sgate"));
  // Side 0 has an absent entry and side 5 lies past the list; both answer false.
  EXPECT_FALSE(types.stands_on_side_wall(0, "sgate"));
  EXPECT_FALSE(types.stands_on_side_wall(5, "sgate"));
}

}  // namespace
