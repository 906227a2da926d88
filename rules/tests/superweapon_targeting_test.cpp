/*
 * Checks how targeting rules for super weapons are read from a section in successive passes and
 * then applied to launch sites, cell contents and house facts. The reading tests drive one state
 * through repeated passes: the first settles defaults from the weapon's type, and later ones
 * change what they name validly. The masks read there are the same kind of bits that the query and
 * constraint checks combine. The last test saves a state, restores it and alters single bytes of
 * the saved form.
 */
#include "rules/superweapon_targeting.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"
#include "util/save_codec/save_codec.h"

namespace {

using rules::ini_parser::IniFile;
using namespace rules::superweapon_targeting;

NativeF64Bits f64(double value) { return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(value)); }

struct Read {
  IniFile file;
  OnyxSuperWeaponTargetingState state;
  bool first = false;
  // Each call replaces the file but keeps the state, which imitates several layers of the same
  // section. The return value is what read_pass reported: true for the call that settles the
  // kind's defaults, false afterwards.
  bool pass(std::string_view body, std::optional<std::string> type) {
    file = IniFile::load_plain("[SW]\n" + std::string(body));
    first = OnyxSuperWeaponTargetingState::read_pass(state, file.section_or_empty("SW"), type);
    return first;
  }
};

TEST(SuperWeaponTargeting, MaskKeysTakeOnlyWhollyKnownNames) {
  struct Case {
    std::string value;
    std::optional<std::uint8_t> house;
  };
  // House names are bits that add up: two names give 6 and owner gives 1. Separators alone read as
  // 0, an explicit mask without houses, while one unknown name such as friends discards the whole
  // list instead of keeping the known part.
  const Case cases[] = {
      {"enemies,allies", 6}, {"Owner", 1}, {"none", 0}, {",,", 0}, {"trump", 5}, {"enemies,friends", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const IniFile file = IniFile::load_plain("[S]\nKey=" + c.value + "\n");
    EXPECT_EQ(HouseMask::read_onyx(file.section_or_empty("S"), "Key"), c.house) << c.value;
  }
  const IniFile file = IniFile::load_plain("[S]\nT=land , water\nC=enemy,attacked\n");
  // Listed names are not trimmed.
  EXPECT_EQ(read_target_mask(file.section_or_empty("S"), "T"), std::nullopt);
  EXPECT_EQ(read_constraints(file.section_or_empty("S"), "C"), 36);
  EXPECT_TRUE(HouseMask::intersects(3, 2));
  EXPECT_FALSE(HouseMask::intersects(1, 6));
}

TEST(SuperWeaponTargeting, FirstPassKindDefaults) {
  Read sonar;
  EXPECT_TRUE(sonar.pass("", "SonarPulse"));
  EXPECT_EQ(sonar.state.mode, TargetingMode::Stealth);
  EXPECT_EQ(sonar.state.affects_house, kHouseEnemies);
  EXPECT_EQ(sonar.state.affects_target, kTargetWater);
  // The first value is the target mask, the second the house mask. Manual fire asks for water
  // only, with 0 as no demand on the house, while automatic fire also asks for house mask 4.
  EXPECT_EQ(sonar.state.manual, (TargetRequirements{kTargetWater, 0}));
  EXPECT_EQ(sonar.state.automatic(), (TargetRequirements{kTargetWater, 4}));
  EXPECT_FALSE(sonar.pass("", "SonarPulse"));

  Read seeker;
  seeker.pass("", "hunterseeker");
  EXPECT_EQ(seeker.state.mode, TargetingMode::HunterSeeker);
  EXPECT_EQ(seeker.state.affects_house, kHouseEnemies);

  Read emp;
  emp.pass("", "EMPulse");
  EXPECT_EQ(emp.state.range(), (std::pair{kZero, kMinusOne}));

  Read nameless;
  nameless.pass("SW.AITargeting=Nuke\n", std::nullopt);
  EXPECT_EQ(nameless.state.mode, TargetingMode::Nuke);
  EXPECT_EQ(nameless.state.constraints(), 4);
  EXPECT_EQ(nameless.state.preference(), Preference::Offensive);
  EXPECT_TRUE(nameless.state.initialized);

  Read curtain;
  curtain.pass("", "Protect");
  EXPECT_EQ(curtain.state.mode, TargetingMode::IronCurtain);
}

TEST(SuperWeaponTargeting, LaterPassesChangeOnlyTheirKeys) {
  Read r;
  r.pass(
      "SW.AITargeting.Preference=Defensive\nSW.AITargeting.Constraints=lowpower\nSW.RangeMaximum=7.5\n"
      "SW.AIRequiresHouse=owner\nSW.ManualFire=no\n",
      "MultiMissile");
  EXPECT_EQ(r.state.preference(), Preference::Defensive);
  EXPECT_EQ(r.state.constraints(), 64);
  EXPECT_EQ(r.state.automatic(), (TargetRequirements{56, 1}));
  // Each value is an unknown name or contains one, so the earlier mode, preference and target mask
  // stay. The range and manual fire keys are absent, which leaves their earlier values in place
  // too.
  r.pass("SW.AITargeting=bogus\nSW.AITargeting.Preference=sideways\nSW.AffectsTarget=land,bogus\n", "MultiMissile");
  EXPECT_EQ(r.state.mode, TargetingMode::Nuke);
  EXPECT_EQ(r.state.preference(), Preference::Defensive);
  EXPECT_EQ(r.state.affects_target, kTargetAll);
  EXPECT_EQ(r.state.range_maximum, f64(7.5));
  EXPECT_FALSE(r.state.manual_fire);
}

TEST(SuperWeaponTargeting, ChronosphereTargetsBuildingsAndRemembersWhetherTheyMove) {
  Read infantry;
  infantry.pass("SW.AffectsTarget=infantry\n", "ChronoSphere");
  // Infantry is 8 and the buildings bit 32 is added: 8 + 32 = 40. The separate flag records that
  // the section did not name buildings, which the mask alone can no longer tell.
  EXPECT_EQ(infantry.state.affects_target, 40);
  EXPECT_FALSE(infantry.state.chrono_affect_buildings);
  Read both;
  both.pass("SW.AffectsTarget=units,buildings\n", "ChronoSphere");
  EXPECT_EQ(both.state.affects_target, 48);
  EXPECT_TRUE(both.state.chrono_affect_buildings);
  both.pass("", "ChronoSphere");
  EXPECT_EQ(both.state.affects_target, 48);
  EXPECT_TRUE(both.state.chrono_affect_buildings);
  // The stored mask already holds the added buildings bit. A pass without the key must leave the
  // flag alone, or the added bit would be taken for one that was asked for.
  infantry.pass("", "ChronoSphere");
  EXPECT_EQ(infantry.state.affects_target, 40);
  EXPECT_FALSE(infantry.state.chrono_affect_buildings);

  Read mutator;
  mutator.pass("SW.AffectsTarget=land\n", "GeneticConverter");
  EXPECT_EQ(mutator.state.affects_target, 1 | 8 | 16 | 32);
}

TEST(SuperWeaponTargeting, LaunchSiteBounds) {
  struct Case {
    LaunchSite site;
    std::int32_t x, y;
    double minimum, maximum;
    bool admits;
  };
  // The members are the site's own minimum and maximum, its cell, and a flag that, when false,
  // rules the site out even at distance 0.
  const LaunchSite within5{std::nullopt, f64(5.0), 0, 0, true};
  const LaunchSite ring{f64(3.0), f64(5.0), 0, 0, true};
  const Case cases[] = {
      {within5, 3, 4, -1.0, -1.0, true},      // d = 25
      {within5, 4, 4, -1.0, -1.0, false},     // d = 32
      {ring, 2, 0, -1.0, -1.0, false},        // closer than the own minimum
      {ring, 3, 0, -1.0, -1.0, true},         //
      {LaunchSite{}, 9, 9, 2.0, -1.0, true},  // the query's bounds
      {LaunchSite{}, 1, 0, 2.0, -1.0, false},
      {LaunchSite{std::nullopt, std::nullopt, 0, 0, false}, 0, 0, -1.0, -1.0, false},
      {LaunchSite{}, 0, 0, 6.0, 5.0, false},
      {LaunchSite{}, 0, 0, -1.0, std::numeric_limits<double>::infinity(), false},
  };
  // In squared terms 3,4 gives 25, which still fits 5 x 5, and 4,4 gives 32, which does not. A
  // maximum of -1 leaves the query open, yet an infinite one is refused even at distance 0.
  for (const Case& c : cases) {
    EXPECT_EQ(LaunchSite::admits(c.site, c.x, c.y, f64(c.minimum), f64(c.maximum)), c.admits)
        << c.x << "," << c.y << " " << c.minimum << ".." << c.maximum;
  }
}

TEST(SuperWeaponTargeting, EvaluateTargetCodes) {
  const TargetContent allied_building{kTargetBuildings, kHouseAllies};
  const TargetContent enemy_unit{kTargetUnits, kHouseEnemies};
  struct Case {
    std::string_view what;
    TargetQuery query;
    std::uint8_t code;
  };
  TargetQuery enemy_buildings;
  enemy_buildings.requirements = {kTargetBuildings, kHouseEnemies};
  TargetQuery allied = enemy_buildings;
  allied.contents = {allied_building};
  TargetQuery empty_allowed = enemy_buildings;
  // The buildings bit stays and the empty bit joins it, so a cell without contents passes although
  // there is no house to check.
  empty_allowed.requirements.target |= kTargetEmpty;
  TargetQuery water;
  water.requirements = {kTargetLand, 0};
  water.surface = CellSurface::Water;
  TargetQuery land = water;
  land.requirements = {kTargetWater, 0};
  land.surface = CellSurface::Land;
  TargetQuery neither = land;
  // The water bit is still required, but a surface that is neither land nor water is not held
  // against it.
  neither.surface = CellSurface::Neither;
  TargetQuery house_only;
  // A target mask of 0 asks nothing about the kind of content, so the enemy unit fails on its
  // house alone.
  house_only.requirements = {0, kHouseOwner};
  house_only.contents = {enemy_unit};
  TargetQuery shroud;
  shroud.fire_into_shroud = false;
  shroud.shrouded = true;
  TargetQuery inverted;
  inverted.minimum = f64(10.0);
  inverted.maximum = f64(5.0);
  TargetQuery bounded;
  bounded.minimum = f64(-1.0);
  bounded.maximum = f64(5.0);
  bounded.x = 9;
  TargetQuery bounded_in = bounded;
  // The site at x 7 is 2 cells from x 9, within the maximum of 5. Without a site the same bounded
  // query has nothing to measure from and is out of range.
  bounded_in.sites = {LaunchSite{std::nullopt, std::nullopt, 7, 0, true}};
  TargetQuery site_bound;
  // A site's own maximum counts even when the query sets no bounds: distance 4 exceeds 1.
  site_bound.sites = {LaunchSite{std::nullopt, f64(1.0), 0, 0, true}};
  site_bound.x = 4;
  const Case cases[] = {
      {"allied building for enemy buildings", allied, kTargetWrongHouse},
      {"empty cell", enemy_buildings, kTargetNoContent},
      {"empty cell allowed", empty_allowed, kTargetValid},
      {"water without the water bit", water, kTargetWrongWater},
      {"land without the land bit", land, kTargetWrongLand},
      {"surface neither", neither, kTargetValid},
      {"house only", house_only, kTargetWrongHouse},
      {"shroud", shroud, kTargetShrouded},
      {"minimum above maximum", inverted, kTargetBadRange},
      {"bounded, no site", bounded, kTargetOutOfRange},
      {"bounded, site near", bounded_in, kTargetValid},
      {"open query, site bound", site_bound, kTargetOutOfRange},
      {"open range", TargetQuery{}, kTargetValid},
  };
  for (const Case& c : cases) EXPECT_EQ(evaluate_target(c.query), c.code) << c.what;
}

TEST(SuperWeaponTargeting, FireConstraints) {
  const HouseFacts clear{0, true};
  const HouseFacts set{12, false};
  EXPECT_TRUE(TargetConstraints::allows_manual_fire(kConstraintOffensiveCellClear, clear));
  EXPECT_FALSE(TargetConstraints::allows_manual_fire(kConstraintOffensiveCellClear, set));
  // Constraints must all hold, so asking for the cell to be both clear and set cannot pass.
  EXPECT_FALSE(
      TargetConstraints::allows_manual_fire(kConstraintOffensiveCellClear | kConstraintOffensiveCellSet, clear));
  EXPECT_TRUE(TargetConstraints::allows_manual_fire(kConstraintOffensiveCellSet, set));
  EXPECT_FALSE(TargetConstraints::allows_manual_fire(kConstraintDefensiveCellSet, set));
  EXPECT_TRUE(TargetConstraints::allows_manual_fire(kConstraintDefensiveCellClear, set));
  EXPECT_FALSE(TargetConstraints::allows_manual_fire(kConstraintEnemy, set));

  struct Case {
    FireContext context;
    bool allowed;
  };
  // The first two numbers are frames: 175 - 100 = 75 is the last difference that passes, and 176
  // is one too late. A first number of 0 passes even at frame 5000.
  const Case attacked[] = {
      {{0, 5000, 0, 0, false, false}, true},
      {{100, 175, 0, 0, false, false}, true},
      {{100, 176, 0, 0, false, false}, false},
  };
  for (const Case& c : attacked) {
    EXPECT_EQ(TargetConstraints::allows_automatic_fire(kConstraintAttacked, clear, c.context), c.allowed)
        << c.context.current_frame;
  }
  EXPECT_TRUE(TargetConstraints::allows_automatic_fire(kConstraintLowPower, clear, {0, 0, 5, 10, false, false}));
  EXPECT_FALSE(TargetConstraints::allows_automatic_fire(kConstraintLowPower, clear, {0, 0, 5, 0, false, false}));
  EXPECT_FALSE(
      TargetConstraints::allows_automatic_fire(kConstraintLightningStormInactive, clear, {0, 0, 0, 0, true, false}));
  EXPECT_FALSE(
      TargetConstraints::allows_automatic_fire(kConstraintDominatorInactive, clear, {0, 0, 0, 0, false, true}));
}

TEST(SuperWeaponTargeting, SavedStateRoundTripsAndKeepsEveryModeByte) {
  Read r;
  r.pass("SW.AITargeting.Preference=offensive\nSW.AIRequiresTarget=water\nSW.RangeMinimum=2\n", "DropPod");
  const auto bytes = util::save_codec::serialize(r.state);
  ASSERT_TRUE(bytes);
  const auto back = util::save_codec::deserialize<OnyxSuperWeaponTargetingState>(*bytes);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(back->value, r.state);
  EXPECT_TRUE(back->rest.empty());
  const auto json = util::save_codec::to_json_text(r.state);
  ASSERT_TRUE(json);
  const auto from_json = util::save_codec::from_json_text<OnyxSuperWeaponTargetingState>(*json);
  ASSERT_TRUE(from_json);
  EXPECT_EQ(*from_json, r.state);

  // The mode is the byte after the initialised flag; any byte reads back as
  // saved (the saved-rules check of the layers refuses one past the table).
  for (std::uint8_t mode : {std::uint8_t{20}, std::uint8_t{21}, std::uint8_t{255}}) {
    // A fresh copy each time, so only byte 1 differs from the valid save. Writing the restored
    // value again must give back the same bytes.
    auto other = *bytes;
    other[1] = mode;
    const auto read = util::save_codec::deserialize<OnyxSuperWeaponTargetingState>(other);
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_EQ(static_cast<std::uint8_t>(read->value.mode), mode);
    EXPECT_EQ(*util::save_codec::serialize(read->value), other);
  }
  // A preference past defensive is refused.
  auto bad = *bytes;
  // These checks pin the layout before the byte is changed: an absent constraints value takes just
  // its flag, so the preference flag is at 3 and its value at 4.
  ASSERT_EQ(bad[2], 0u);  // constraints absent
  ASSERT_EQ(bad[3], 1u);  // preference present
  bad[4] = 3;
  EXPECT_FALSE(util::save_codec::deserialize<OnyxSuperWeaponTargetingState>(bad));
}

}  // namespace
