/*
 * Checks the combat keys of a warhead: how INI passes change them, how the queries combine them,
 * and how they are saved. Animations and the suppress list are resolved by the caller and handed
 * to a pass beside the section, where "not stated" and "stated as none" are different inputs. A
 * nuclear warhead is first initialized and then reads its own keys on top. Sound overrides follow
 * another rule than the passes: each binding starts from nothing.
 */
#include "rules/onyx_warhead_combat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"
#include "rules/sound_ini.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
using rules::object_type::ObjectCategory;
using rules::onyx_warhead_combat::Culling;
using rules::onyx_warhead_combat::DamageKind;
using rules::onyx_warhead_combat::ResolvedAnim;
using rules::onyx_warhead_combat::TechnoTypeReference;
using rules::onyx_warhead_combat::WarheadCombatRules;
using rules::saved_real::Real64;

// Wraps the lines in a section S. An empty body gives a section without keys, which must change
// nothing.
IniSection section(std::string_view body) {
  return IniFile::load_plain("[S]\n" + std::string(body)).section_or_empty("S");
}

// The bit pattern of 0.5, which both "50%" and "0.5" must produce.
constexpr Real64 kHalf = Real64::from_bits(0x3FE0000000000000ull);

// A resolved animation has three states. This one is a stated name, which replaces the stored one.
ResolvedAnim named(std::string name) { return ResolvedAnim(std::optional<std::string>(std::move(name))); }
// Outer nullopt: the pass has nothing to say and the stored animation stays.
const ResolvedAnim kKeep = std::nullopt;
// Outer value without a name: an explicit none, which clears the animation. Swapping it with kKeep
// compiles, as both have the same type, but turns the meaning round.
const ResolvedAnim kNone = ResolvedAnim(std::optional<std::string>());

// For tests that look at section keys only: both animations and the suppress list are passed as
// not stated.
void read(WarheadCombatRules& rules, std::string_view body) {
  rules.read_pass(section(body), kKeep, kKeep, std::nullopt);
}

TEST(WarheadCombatRules, NuclearWarheadBeforeItsOwnKeys) {
  WarheadCombatRules rules;
  // Must come before the nuke pass, because it sets the flash duration to 30 and stores the given
  // animation. The pass then keeps or replaces these values.
  rules.initialize_nuke(std::string("NUKEBALL"));
  EXPECT_EQ(rules.pre_impact_anim, "NUKEBALL");
  EXPECT_EQ(rules.nuke_flash_duration, 30);

  rules.read_nuke_pass(section("PreImpactAnim.Moves=yes\n"), kKeep);
  EXPECT_EQ(rules.nuke_flash_duration, 30);
  EXPECT_EQ(rules.pre_impact_anim, "NUKEBALL");
  EXPECT_TRUE(rules.pre_impact_anim_moves);
  // One call with a good number, a bad flag and a new animation: each key is judged alone, so
  // "maybe" keeps the flag true while 12 and Glow are stored.
  rules.read_nuke_pass(section("NukeFlash.Duration=12\nPreImpactAnim.Moves=maybe\n"), named("Glow"));
  EXPECT_EQ(rules.nuke_flash_duration, 12);
  EXPECT_EQ(rules.pre_impact_anim, "Glow");
  EXPECT_TRUE(rules.pre_impact_anim_moves);
  rules.read_nuke_pass(section("NukeFlash.Duration=long\n"), kNone);
  EXPECT_EQ(rules.nuke_flash_duration, 12);
  EXPECT_EQ(rules.pre_impact_anim, std::nullopt);

  WarheadCombatRules without_ball;
  without_ball.pre_impact_anim = "Old";
  // Here nullopt does clear the animation, unlike in a pass, where it means keep. "Old" is gone,
  // while the flash still gets its 30.
  without_ball.initialize_nuke(std::nullopt);
  EXPECT_EQ(without_ball.pre_impact_anim, std::nullopt);
  EXPECT_EQ(without_ball.nuke_flash_duration, 30);
}

TEST(WarheadCombatRules, APassChangesOnlyTheKeysItStates) {
  WarheadCombatRules rules;
  read(rules, "");
  EXPECT_EQ(rules, WarheadCombatRules{});

  // Runs the pass under the recorder, so the test can also prove which keys were looked up. The
  // first animation argument is the warp-away one, the second the infantry death one.
  const auto reads = rules::onyx_switch::record([&] {
    rules.read_pass(section("MindControl.Permanent=yes\nIronCurtain.Duration=200\nIronCurtain.Cap=400\n"
                            "Sonar.Duration=90\nDisableWeapons.Duration=45\nIronCurtain.Flash=no\n"
                            "Temporal.HealthFactor=50%\nDamage.Deployed=0.5\nMalicious=no\nPreventScatter=yes\n"
                            "BridgeAbsoluteDestroyer=yes\nCellSpread.MaxAffect=2\nDamageAirThreshold=128\n"
                            "UnitLost.Suppress=yes\nDeathWeapon.SuppressVehicles=yes\n"
                            "RelativeDamage=yes\nRelativeDamage.Infantry=-50\nFlash.Duration=7\n"
                            "AllowZeroDamage=yes\n"),
                    named("Warp"), named("Melt"),
                    std::vector<TechnoTypeReference>{{ObjectCategory::Building, "Tower"}});
  });
  WarheadCombatRules expected;
  expected.mind_control_permanent = true;
  expected.iron_curtain_duration = 200;
  expected.iron_curtain_cap = 400;
  expected.inf_death_anim = "Melt";
  expected.sonar_duration = 90;
  expected.disable_weapons_duration = 45;
  expected.iron_curtain_flash = false;
  expected.temporal_health_factor = kHalf;
  // The explicit optional fills the outer level: the field itself can be unset, set to none or set
  // to a name.
  expected.temporal_warp_away = std::optional<std::string>("Warp");
  expected.deployed_damage = kHalf;
  expected.malicious = false;
  expected.prevent_scatter = true;
  expected.bridge_absolute_destroyer = true;
  expected.cell_spread_max_affect = 2;
  expected.damage_air_threshold = 128;
  expected.unit_lost_suppress = true;
  expected.death_weapon_suppress_vehicles = true;
  expected.death_weapon_suppress = {{ObjectCategory::Building, "Tower"}};
  expected.relative_damage_enabled = true;
  // The slots follow DamageKind, infantry being the third. A kind without a key keeps 0.
  expected.relative_damage_by_kind = {0, 0, -50, 0, 0};
  expected.flash_duration = 7;
  expected.allow_zero_damage = true;
  EXPECT_EQ(rules, expected);
  EXPECT_TRUE(reads.contains(rules::onyx_switch::ReadKind::Onyx, "S", "Temporal.HealthFactor"));
  EXPECT_TRUE(reads.contains(rules::onyx_switch::ReadKind::Onyx, "S", "IronCurtain.Cap"));

  // Bad values keep what the warhead had; none stores none; an empty list
  // replaces the list whole.
  rules.read_pass(section("IronCurtain.Duration=long\nIronCurtain.Flash=perhaps\nDamage.Deployed=half\n"
                          "BridgeAbsoluteDestroyer=\nRelativeDamage.Infantry=x\n"),
                  kNone, kNone, std::vector<TechnoTypeReference>{});
  // None resets the death animation, which has a single level. The warp-away field below becomes
  // "set, but none", which later blocks the caller's fallback.
  expected.inf_death_anim.reset();
  expected.temporal_warp_away = std::optional<std::string>();
  expected.death_weapon_suppress.clear();
  // The five bad or empty values have left no trace: the duration is still 200, the flash still
  // off and the bridge flag still true.
  EXPECT_EQ(rules, expected);
}

TEST(WarheadCombatRules, CullingRankKeysOverrideTheCommonKey) {
  struct Case {
    std::string_view body;
    std::array<std::int32_t, 3> below_health;
    std::array<std::int32_t, 3> chance;
  };
  // Arrays run rookie, veteran, elite. The common key fills all three and a rank key then replaces
  // its own slot, so 50 with elite 25 gives 50, 50, 25. Without usable keys the health defaults
  // are 0, 0, -1 and each chance is -1; "bad" therefore leaves the first set untouched.
  const Case cases[] = {
      {"Culling.BelowHealth=50\nCulling.EliteBelowHealth=25\n", {50, 50, 25}, {-1, -1, -1}},
      {"Culling.EliteBelowHealth=25\n", {0, 0, 25}, {-1, -1, -1}},
      {"Culling.Chance=30\nCulling.RookieChance=100\n", {0, 0, -1}, {100, 30, 30}},
      {"Culling.BelowHealth=bad\nCulling.VeteranChance=5\n", {0, 0, -1}, {-1, 5, -1}},
  };
  for (const Case& c : cases) {
    WarheadCombatRules rules;
    read(rules, c.body);
    EXPECT_EQ(rules.culling_below_health, c.below_health) << c.body;
    EXPECT_EQ(rules.culling_chance, c.chance) << c.body;
  }
  // A later pass with the common key alone sets every rank.
  WarheadCombatRules rules;
  read(rules, "Culling.EliteBelowHealth=25\n");
  read(rules, "Culling.BelowHealth=10\n");
  // The 25 of the earlier pass is lost for elites too, as the common key writes each slot again.
  // To keep a rank value, a later layer has to repeat it.
  EXPECT_EQ(rules.culling(2), (Culling{10, -1}));
  // Ranks run from 0 to 2. Rank 3 has to end the process with a message containing "culling rank";
  // the death test runs the call in a child process.
  EXPECT_DEATH(static_cast<void>(rules.culling(3)), "culling rank");
}

TEST(WarheadCombatRules, RelativeDamage) {
  struct Case {
    std::optional<DamageKind> kind;
    std::int32_t health;
    std::optional<std::int32_t> strength;
    std::optional<std::int32_t> damage;
  };
  WarheadCombatRules rules;
  // Percentages by kind. A positive one is taken from the full strength, a negative one from the
  // current health. By slot these are building 0, aircraft 25, infantry -50, vehicle 10 and
  // terrain -33.
  rules.relative_damage_by_kind = {0, 25, -50, 10, -33};
  EXPECT_EQ(rules.relative_damage(DamageKind::Infantry, 120, 200), std::nullopt);  // off
  // Switched off, the query gives nullopt, so the caller can tell "not relative" from a relative
  // damage of 0.
  rules.relative_damage_enabled = true;
  // Infantry: 50% of health 120 is 60. Vehicle: 10% of strength 300 is 30, and 0 when the strength
  // is unknown. Terrain needs no strength, as 33% of health 10 is 3.3. Division cuts toward zero:
  // 25% of 7 gives 1, and health -10 gives -3. No kind means 0.
  const Case cases[] = {
      {DamageKind::Infantry, 120, 200, 60},
      {DamageKind::Vehicle, 120, 300, 30},
      {DamageKind::Vehicle, 120, std::nullopt, 0},
      {DamageKind::Building, 120, 300, 0},
      {std::nullopt, 120, 300, 0},
      {DamageKind::Terrain, 10, std::nullopt, 3},
      {DamageKind::Aircraft, 0, 7, 1},
      {DamageKind::Terrain, -10, 1, -3},
      // The product wraps in 32 bits before the division.
      {DamageKind::Infantry, 0x7FFFFFFF, 1, 0},
  };
  // For the wrapping case, 0x7FFFFFFF times 50 leaves 50 in size after the wrap, and divided by
  // 100 that is 0. A 64-bit product would give about a billion instead.
  for (const Case& c : cases) {
    EXPECT_EQ(rules.relative_damage(c.kind, c.health, c.strength), c.damage)
        << static_cast<int>(c.kind.value_or(DamageKind::Terrain)) << " " << c.health;
  }
}

TEST(WarheadCombatRules, DeathWeaponSuppression) {
  WarheadCombatRules rules;
  rules.death_weapon_suppress = {{ObjectCategory::Building, "Tower"}, {ObjectCategory::Vehicle, "Tank"}};
  struct Case {
    ObjectCategory category;
    std::string_view name;
    bool suppressed;
  };
  // A listed entry matches when the category is equal and the whole name is equal in any letter
  // case. "Towers" fails on length, and the infantry "Tower" on category.
  const Case plain[] = {{ObjectCategory::Building, "TOWER", true},
                        {ObjectCategory::Infantry, "Tower", false},
                        {ObjectCategory::Building, "Towers", false},
                        {ObjectCategory::Vehicle, "tank", true},
                        {ObjectCategory::Vehicle, "Jeep", false}};
  for (const Case& c : plain) EXPECT_EQ(rules.suppresses_death_weapon(c.category, c.name), c.suppressed) << c.name;
  // The two flags cover a whole category whatever the list says, so the unlisted Jeep is now
  // suppressed. Aircraft have neither a flag here nor an entry.
  rules.death_weapon_suppress_vehicles = true;
  rules.death_weapon_suppress_infantry = true;
  EXPECT_TRUE(rules.suppresses_death_weapon(ObjectCategory::Vehicle, "Jeep"));
  EXPECT_TRUE(rules.suppresses_death_weapon(ObjectCategory::Infantry, "Rifle"));
  EXPECT_FALSE(rules.suppresses_death_weapon(ObjectCategory::Aircraft, "Jet"));
}

TEST(WarheadCombatRules, Queries) {
  WarheadCombatRules rules;
  EXPECT_EQ(rules.temporal_warp_away_or("Fade"), "Fade");
  EXPECT_TRUE(rules.bridge_absolute_destroyer_or(true));
  // Set to none is an answer of its own: the fallback "Fade" must not come back, though it did
  // while the field was unset.
  rules.temporal_warp_away = std::optional<std::string>();
  EXPECT_EQ(rules.temporal_warp_away_or("Fade"), std::nullopt);
  rules.temporal_warp_away = std::optional<std::string>("Warp");
  EXPECT_EQ(rules.temporal_warp_away_or("Fade"), "Warp");
  rules.bridge_absolute_destroyer = false;
  EXPECT_FALSE(rules.bridge_absolute_destroyer_or(true));
  // The pair is duration and cap. By default the duration is 0 and the cap -1.
  EXPECT_EQ(rules.iron_curtain(), std::make_pair(0, -1));
}

TEST(WarheadCombatRules, SoundOverridesAreBoundFromScratch) {
  const auto sounds = rules::sound_ini::SoundRegistry::from_ini_admitting(
      IniFile::load_plain("[SoundList]\n1=Boom\n[Boom]\nSounds=boom1\n"), nullptr);
  WarheadCombatRules rules;
  // Old values are planted first, so that a binding which forgot to reset would show.
  rules.die_sound_override = std::optional<std::string>("Old");
  rules.voice_die_override = std::optional<std::string>("Old");
  const IniSection s = section("DieSound.Override=boom\nVoiceDie.Override=<none>\n");
  rules.bind_sound_overrides(&s, sounds);
  // "boom" is found in any letter case and stored in the registry's spelling, "Boom".
  EXPECT_EQ(rules.die_sound_override, std::optional<std::optional<std::string>>(std::string("Boom")));
  EXPECT_EQ(rules.voice_die_override, std::optional<std::optional<std::string>>(std::optional<std::string>()));

  const IniSection missing = section("DieSound.Override=Whisper\n");
  rules.bind_sound_overrides(&missing, sounds);
  // A sound the registry does not know leaves the override unset instead of keeping "Boom". The
  // voice key is absent this time, and its earlier none is dropped as well.
  EXPECT_EQ(rules.die_sound_override, std::nullopt);
  EXPECT_EQ(rules.voice_die_override, std::nullopt);
  rules.die_sound_override = std::optional<std::string>("Old");
  // No section at all acts like a section without the keys: the planted value goes.
  rules.bind_sound_overrides(nullptr, sounds);
  EXPECT_EQ(rules.die_sound_override, std::nullopt);
}

TEST(WarheadCombatRules, SavedFormRoundTripsAndRefusesBadInput) {
  WarheadCombatRules rules;
  rules.iron_curtain_cap = 77;
  rules.inf_death_anim = "Melt";
  rules.iron_curtain_flash = true;
  rules.temporal_health_factor = kHalf;
  rules.temporal_warp_away = std::optional<std::string>();
  rules.death_weapon_suppress = {{ObjectCategory::Vehicle, "Tank"}};
  rules.relative_damage_by_kind = {1, 2, 3, 4, 5};
  rules.die_sound_override = std::optional<std::string>("Boom");
  rules.culling_below_health = {10, 20, 30};
  rules.nuke_flash_duration = 30;
  const auto bytes = saved_test::bytes_of(rules);
  auto read = sc::deserialize<WarheadCombatRules>(bytes);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->value, rules);
  // The reader must use up the whole record; leftover bytes would mean that writer and reader
  // disagree on the layout.
  EXPECT_TRUE(read->rest.empty());
  // The JSON form writes a nested none as null, which reads back unset.
  auto json = sc::from_json_text<WarheadCombatRules>(*sc::to_json_text(rules));
  ASSERT_TRUE(json);
  EXPECT_EQ(json->temporal_warp_away, std::nullopt);
  // Puts back the one field that JSON cannot tell apart, so the comparison below still covers the
  // rest.
  json->temporal_warp_away = rules.temporal_warp_away;
  EXPECT_EQ(*json, rules);
  EXPECT_FALSE(sc::deserialize<WarheadCombatRules>(std::span(bytes).first(bytes.size() - 1)));

  // Goes over both reals through member pointers. Each is set in turn to a NaN with payload 9,
  // which must come back with the same bits from both forms.
  for (Real64 WarheadCombatRules::*real :
       {&WarheadCombatRules::temporal_health_factor, &WarheadCombatRules::deployed_damage}) {
    WarheadCombatRules bad = rules;
    bad.*real = Real64::from_bits(0x7FF8000000000009ull);
    auto kept = sc::deserialize<WarheadCombatRules>(saved_test::bytes_of(bad));
    ASSERT_TRUE(kept) << kept.error().message();
    EXPECT_EQ(((kept->value).*real).bits(), 0x7FF8000000000009ull);
    auto json = sc::from_json_text<WarheadCombatRules>(*sc::to_json_text(bad));
    ASSERT_TRUE(json) << json.error().message();
    EXPECT_EQ(((*json).*real).bits(), 0x7FF8000000000009ull);
  }

  // A record saved before the cap existed reads no cap.
  static constexpr std::string_view kCap[] = {"iron_curtain_cap"};
  static constexpr sc::FieldList kLacking[] = {{"WarheadCombatRules", kCap}};
  // Spells the default cap as four bytes, lowest first, as the record holds it: -1 becomes four
  // times 0xFF. Deriving it from the default function keeps the two in step.
  static constexpr auto kDefaultCap = [] {
    const auto cap = static_cast<std::uint32_t>(WarheadCombatRules::default_iron_curtain_cap());
    return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(cap), static_cast<std::uint8_t>(cap >> 8),
                                       static_cast<std::uint8_t>(cap >> 16), static_cast<std::uint8_t>(cap >> 24)};
  }();
  static constexpr sc::AbsentBytes kAbsent[] = {{"WarheadCombatRules", "iron_curtain_cap", kDefaultCap}};
  std::vector<sc::Insertion> insertions;
  std::vector<sc::Removal> removals;
  // The record is written without the cap, so the 77 is not in it. The reader is told which field
  // is lacking and which bytes to put in its place, and ends with -1.
  auto old = sc::deserialize_previous_with_removals<WarheadCombatRules>(
      *sc::serialize_older(rules, kLacking), {.lacking_fields = kLacking, .absent_bytes = kAbsent}, insertions,
      removals);
  ASSERT_TRUE(old) << old.error().message();
  WarheadCombatRules expected = rules;
  expected.iron_curtain_cap = -1;
  EXPECT_EQ(old->value, expected);
}

}  // namespace
