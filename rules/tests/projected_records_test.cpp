/*
 * Checks which values a RuleSet holds after it is built from processed rules layers. Ini text goes
 * through layers_of into the layers, tests that need more write to the registry state beside it,
 * and read turns the two into the RuleSet whose fields are compared. The base-game launch option
 * and the Onyx way are set outside the layers and change the outcome, so they have to be in place
 * before read runs and are held by local objects for that span.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "rules/combat_damage.h"
#include "rules/native_processing/processed_layers.h"
#include "rules/onyx_switch.h"
#include "rules/ruleset/rule_set.h"
#include "util/du2_launch.h"

namespace {

using rules::native_processing::processed_layers::ProcessedRulesLayers;
using rules::ruleset::RuleSet;
using util::native_x87::NativeF64Bits;

// Only ini_ is filled here; the registry state keeps its starting values, so a test that needs
// registry data must write it before calling read. The text has to parse for value() to yield a
// file.
ProcessedRulesLayers layers_of(std::string_view text) {
  ProcessedRulesLayers layers;
  layers.ini_ = rules::ini_parser::IniFile::from_str(text).value();
  return layers;
}

RuleSet read(const ProcessedRulesLayers& layers) { return RuleSet::from_projected_ini(layers, {}); }

// Puts the base-game launch option back whatever a test did.
struct BaseGameLaunch {
  explicit BaseGameLaunch(bool on) {
    if (on) {
      util::du2_launch::request();
    } else {
      util::du2_launch::configure({});
    }
  }
  // Runs on early exit from a failed ASSERT too. It goes back to the unrequested state rather than
  // to the state before the constructor, so an inner object would also end the effect of an outer
  // one.
  ~BaseGameLaunch() { util::du2_launch::configure({}); }
};

TEST(ProjectedRecords, EmptyIniGivesTheDefaults) {
  const RuleSet rules = read(layers_of(""));
  EXPECT_TRUE(rules.objects.empty());
  EXPECT_TRUE(rules.weapons.empty());
  EXPECT_TRUE(rules.super_weapons.empty());
  EXPECT_EQ(rules.ai_base_spacing, 1);
  // Scan ranges are held multiplied by 256: 1536 is 6 * 256, and the next test shows a given 3
  // becoming 768.
  EXPECT_EQ(rules.tiberium_near_scan, 1536);
  EXPECT_EQ(rules.tiberium_far_scan, 8192);
  EXPECT_EQ(rules.harvesters_per_refinery, 2);
  EXPECT_EQ(rules.ai_naval_yard_adjacency, 20);
  EXPECT_EQ(rules.reveal_trigger_radius, 5);
  // Compared as raw bits, so no rounding is forgiven; this pattern is the double nearest to 0.03.
  EXPECT_EQ(rules.c4_delay, NativeF64Bits::from_bits(0x3F9EB851EB851EB8));
  EXPECT_EQ(rules.combat_damage, rules::combat_damage::CombatDamageDefaults{});
  EXPECT_FALSE(rules.initial_veteran);
  EXPECT_FALSE(rules.allied_wall_transparency);
  EXPECT_TRUE(rules.ai_target_types.empty());
  EXPECT_TRUE(rules.animation_names.empty());
  EXPECT_TRUE(rules.super_weapon_metadata.empty());
  EXPECT_TRUE(rules.personalities.is_empty());
  EXPECT_TRUE(rules.end_game_screens.is_empty());
  EXPECT_EQ(rules.radiation_types, rules::helios_radiation::RadiationTypeCatalog::with_default());
  EXPECT_EQ(rules.digital_display_globals, rules::digital_display::DigitalDisplayGlobals{});
  EXPECT_EQ(rules.parallel_ai_queues, rules::helios_parallel_ai_queues::ParallelAiQueueRules{});
  EXPECT_FALSE(rules.drop_zone_anim());
  EXPECT_TRUE(rules.bridge_explosion_anims().empty());
  EXPECT_TRUE(rules.art().entries.empty());
}

TEST(ProjectedRecords, GlobalValuesFromTheirSections) {
  struct Case {
    std::string_view ini;
    std::int32_t spacing;
    std::int32_t near_scan;
    std::int32_t naval;
    std::int32_t reveal;
    bool veteran;
    bool transparent;
  };
  // Spacing is limited to 16 either way, so 40 gives 16 and -40 gives -16. A scan of 3 is stored
  // as 3 * 256 = 768, while -1 keeps the default 1536.
  const Case cases[] = {
      {"[AI]\nAIBaseSpacing=40\n", 16, 1536, 20, 5, false, false},
      {"[AI]\nAIBaseSpacing=-40\nTiberiumNearScan=3\n", -16, 768, 20, 5, false, false},
      {"[AI]\nTiberiumNearScan=-1\n[General]\nAINavalYardAdjacency=7\nRevealTriggerRadius=9\n", 1, 1536, 7, 9, false,
       false},
      {"[SpecialFlags]\nInitialVeteran=yes\n[WallModel]\nAlliedWallTransparency=yes\n", 1, 1536, 20, 5, true, true},
  };
  for (const Case& c : cases) {
    const RuleSet rules = read(layers_of(c.ini));
    EXPECT_EQ(rules.ai_base_spacing, c.spacing) << c.ini;
    EXPECT_EQ(rules.tiberium_near_scan, c.near_scan) << c.ini;
    EXPECT_EQ(rules.ai_naval_yard_adjacency, c.naval) << c.ini;
    EXPECT_EQ(rules.reveal_trigger_radius, c.reveal) << c.ini;
    EXPECT_EQ(rules.initial_veteran, c.veteran) << c.ini;
    EXPECT_EQ(rules.allied_wall_transparency, c.transparent) << c.ini;
  }
}

TEST(ProjectedRecords, BaseGameListsAndHarvesters) {
  const ProcessedRulesLayers empty = layers_of("[General]\nHarvestersPerRefinery=5\n");
  {
    // With the option off, the given 5 is ignored in favour of 2, and the missing lists stay
    // empty.
    const BaseGameLaunch launch(false);
    const RuleSet rules = read(empty);
    EXPECT_EQ(rules.harvesters_per_refinery, 2);
    EXPECT_TRUE(rules.ai_slave_miner_number.empty());
    EXPECT_TRUE(rules.ai_extra_refineries.empty());
    EXPECT_TRUE(rules.base_defense_counts[2].empty());
  }
  {
    // The option must be on while read runs, since the same layers now yield 5 and the built-in
    // lists. Only the third defense list has a built-in value; the first two remain empty.
    const BaseGameLaunch launch(true);
    const RuleSet rules = read(empty);
    EXPECT_EQ(rules.harvesters_per_refinery, 5);
    EXPECT_EQ(rules.ai_slave_miner_number, (std::vector<std::int32_t>{4, 3, 2}));
    EXPECT_EQ(rules.ai_extra_refineries, (std::vector<std::int32_t>{2, 1, 0}));
    EXPECT_EQ(rules.base_defense_counts[2], (std::vector<std::int32_t>{25, 22, 6}));
    EXPECT_TRUE(rules.base_defense_counts[0].empty());
    EXPECT_TRUE(rules.base_defense_counts[1].empty());
    // Given lists are kept.
    const RuleSet given = read(layers_of("[General]\nAISlaveMinerNumber=7\n"));
    EXPECT_EQ(given.ai_slave_miner_number, (std::vector<std::int32_t>{7}));
  }
}

TEST(ProjectedRecords, IntegerListsConvertEachPiece) {
  const RuleSet rules = read(layers_of("[General]\nAlliedBaseDefenseCounts=3,,x,2\nSovietBaseDefenseCounts= 4,-5\n"));
  // Empty pieces are dropped but unreadable ones count as 0: 3,,x,2 splits into 3, nothing, x and
  // 2 and ends as 3, 0, 2.
  EXPECT_EQ(rules.base_defense_counts[0], (std::vector<std::int32_t>{3, 0, 2}));
  EXPECT_EQ(rules.base_defense_counts[1], (std::vector<std::int32_t>{4, -5}));
}

TEST(ProjectedRecords, TargetTypesAndAnimationNames) {
  const RuleSet rules =
      read(layers_of("[AITargetTypes]\n1= Alpha , ,Beta \n2= , \n3=Gamma\n"
                     "[Animations]\n1=smoke\n2=Fire\n3=SMOKE\n"));
  // Each entry keeps its place even when nothing is left of it: the second holds just a comma and
  // blanks and becomes an empty list, so Gamma stays at index 2 instead of sliding to 1.
  ASSERT_EQ(rules.ai_target_types.size(), 3u);
  EXPECT_EQ(rules.ai_target_types[0], (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_TRUE(rules.ai_target_types[1].empty());
  EXPECT_EQ(rules.ai_target_types[2], (std::vector<std::string>{"Gamma"}));
  // Names are upper-cased before they enter the set, so smoke and SMOKE merge and three entries
  // leave two.
  EXPECT_EQ(rules.animation_names, (std::set<std::string>{"FIRE", "SMOKE"}));
}

TEST(ProjectedRecords, RegistryStateValuesReachTheRuleSet) {
  ProcessedRulesLayers layers = layers_of("");
  auto& state = layers.registry();
  state.rules_global_sounds.gui_build = "Click";
  state.rules_global_sounds.building_slam = "Slam";
  state.rules_global_sounds.building_drop = "Drop";
  state.rules_global_sounds.mind_control = "Grab";
  state.rules_global_sounds.mastermind_overload = "Burst";
  state.rules_threat_coefficient_defaults.values[0] = NativeF64Bits::from_bits(0x4000000000000000ull);
  state.rules_tree_strength = 321;
  state.rules_color_add.slots[3].name = "Tint";
  state.rules_drop_zone_anim = "Flare";
  state.rules_general_type_lists.bridge_explosions = {"Boom", "Bang", "Boom"};
  state.rules_mind_control_attack_line_frames = 22;
  layers.content_hash = 0xABCDu;

  const RuleSet rules = read(layers);
  EXPECT_EQ(rules.general.gui_build_sound, "Click");
  EXPECT_EQ(rules.general.gui_tab_sound, std::nullopt);
  EXPECT_EQ(rules.general.building_slam, "Slam");
  EXPECT_EQ(rules.general.threat_coefficients, state.rules_threat_coefficient_defaults);
  EXPECT_EQ(rules.general.tree_strength, 321);
  EXPECT_EQ(rules.color_add.slots[3].name, "Tint");
  EXPECT_EQ(rules.drop_zone_anim(), "Flare");
  // The repeated Boom must survive: this list keeps order and duplicates, unlike the animation
  // name set.
  EXPECT_EQ(rules.bridge_explosion_anims(), (std::vector<std::string>{"Boom", "Bang", "Boom"}));
  EXPECT_EQ(rules.mind_control.passed_in, 22u);
  EXPECT_EQ(rules.general.building_drop, "Drop");
  // mind_cleared was not set above, so the middle slot is empty while its neighbours keep their
  // positions.
  EXPECT_EQ(rules.mind_control.sounds, (std::array<std::optional<std::string>, 3>{"Grab", std::nullopt, "Burst"}))
      << "in the order ZudoMindControlSound, MindClearedSound, MasterMindOverloadDeathSound";
  EXPECT_EQ(rules.source_ini_hash, 0xABCDu);
}

TEST(ProjectedRecords, SectionRecordsReadTheirKeys) {
  const RuleSet rules =
      read(layers_of("[General]\nBuildSpeed=2.5\nRadarEventMinRadius=9\n"
                     "[CombatDamage]\nBridgeStrength=77\nOccupyWeaponRange=8\nC4Delay=0.5\n"
                     "[ElevationModel]\nElevationIncrement=3\n"
                     "[Radiation]\nRadLevelMax=42\n"
                     "[SuperWeaponTypes]\n1=Storm\n2=Absent\n[Storm]\nAction=None\n"
                     "[AudioVisual]\nInfantry.DefaultDigitalDisplayTypes= Bar , Pips\n"
                     "DigitalDisplay.Health.FakeAtDisguise=no\n"
                     "[GlobalControls]\nAllowParallelAIQueues=no\nForbidParallelAIQueues.Navy=yes\n"));
  EXPECT_EQ(rules.production.build_speed, NativeF64Bits::from_bits(0x4004000000000000ull));
  EXPECT_EQ(rules.radar_events.min_radius, 9);
  EXPECT_EQ(rules.bridge.strength, 77);
  EXPECT_EQ(rules.garrison.occupy_weapon_range, 8);
  EXPECT_EQ(rules.c4_delay, NativeF64Bits::from_bits(0x3FE0000000000000ull));
  EXPECT_EQ(rules.elevation.increment, 3);
  EXPECT_EQ(rules.radiation.level_max, 42);
  // The name list repeats the type list, whereas a record needs a section of its own: Absent has
  // none, so two names stand beside one record.
  EXPECT_EQ(rules.super_weapon_type_names(), (std::vector<std::string>{"Storm", "Absent"}));
  EXPECT_EQ(rules.super_weapons.size(), 1u);
  EXPECT_EQ(rules.digital_display_globals.infantry_defaults, (std::vector<std::string>{"Bar", "Pips"}));
  EXPECT_TRUE(rules.digital_display_globals.building_defaults.empty());
  EXPECT_FALSE(rules.digital_display_globals.health_fake_at_disguise);
  EXPECT_FALSE(rules.parallel_ai_queues.allow);
  EXPECT_TRUE(rules.parallel_ai_queues.forbid_navy);
  EXPECT_FALSE(rules.parallel_ai_queues.forbid_infantry);
}

TEST(ProjectedRecords, SuperWeaponMetadataOnlyTheOnyxWay) {
  ProcessedRulesLayers layers = layers_of("[SuperWeaponTypes]\n1=Storm\n[Storm]\nAction=None\n");
  rules::native_processing::processed_type::ConstructionEvents events;
  auto& state = layers.registry();
  // The metadata is taken from the registry's super weapon, not from the ini section, so the type
  // is constructed there first and its launch group set through the returned index.
  const std::size_t storm = rules::native_processing::processed_type::find_or_construct_type(
      state.families, state.techno_type_order, events,
      rules::native_processing::processed_type::RulesTypeFamily::SuperWeapon, "Storm");
  state.families[rules::native_processing::processed_type::RulesTypeFamily::SuperWeapon][storm]
      .super_weapon_launch.group_ = 7;
  for (const bool onyx : {false, true}) {
    // Must be declared before read, which depends on the way while it builds the set; it ends with
    // each pass of the loop.
    const rules::onyx_switch::OnyxWay way(rules::onyx_switch::OnyxWay::mode_of(onyx));
    const RuleSet rules = read(layers);
    EXPECT_EQ(rules.super_weapons.size(), 1u);
    if (!onyx) {
      EXPECT_TRUE(rules.super_weapon_metadata.empty());
      continue;
    }
    ASSERT_EQ(rules.super_weapon_metadata.size(), 1u);
    const auto it = rules.super_weapon_metadata.find(std::string("STORM"));
    ASSERT_NE(it, rules.super_weapon_metadata.end());
    EXPECT_EQ(it->second.launch().group(), 7);
  }
}

TEST(ProjectedRecords, ConsecutiveRuleSetsTakeConsecutiveSerials) {
  const ProcessedRulesLayers layers = layers_of("");
  const RuleSet first = read(layers);
  const RuleSet second = read(layers);
  // The serial counts built rule sets, not contents: identical layers still give two numbers.
  // Building another RuleSet between the two reads would break the plus one.
  EXPECT_EQ(second.serial(), first.serial() + 1);
}

}  // namespace

namespace {

TEST(ProjectedRecords, SoundTableTakesArtAnimationsThenSuperWeaponsThenMindControl) {
  ProcessedRulesLayers layers = layers_of("[SuperWeaponTypes]\n1=Storm\n[Storm]\nAction=None\n");
  layers.registry().rules_global_sounds.mind_cleared = "Clear";
  layers.registry().rules_global_sounds.mind_control = "Thunder";
  RuleSet rules = read(layers);
  const auto storm = rules.super_weapons.find("Storm");
  ASSERT_NE(storm, rules.super_weapons.end());
  storm->second.special_sound = "Thunder";
  storm->second.start_sound = std::nullopt;
  rules::art_data::AnimTypeRuntimeConfig first;
  first.stop_sound = "Fizz";
  first.expire_sound = "Pop";
  rules::art_data::AnimTypeRuntimeConfig second;
  second.start_sound = "Whoosh";
  second.bounce_sound = "Fizz";
  ASSERT_TRUE(rules.art_registry.anim_configs.add("ZED", first).has_value());
  ASSERT_TRUE(rules.art_registry.anim_configs.add("ALPHA", second).has_value());
  // The table does not follow later edits by itself, so it has to be rebuilt here before the
  // lookups.
  rules.rebuild_sound_names();

  ASSERT_TRUE(rules.sound_names.has_value());
  // The general sounds come first in the table, and their number is worked out by building a table
  // from them alone, so the offsets below need no fixed count.
  const std::size_t general = rules::ruleset::SoundNames::build(rules.general.sound_names()).size();
  struct Case {
    std::size_t offset;
    std::string_view name;
  };
  // Configurations in handle order, not by name; a repeated name keeps its
  // first number.
  for (const Case& c : std::vector<Case>{{0, "Fizz"}, {1, "Pop"}, {2, "Whoosh"}, {3, "Thunder"}, {4, "Clear"}}) {
    // Fizz and Pop come from ZED, Whoosh from ALPHA, whose Fizz is already numbered. Storm then
    // adds Thunder at 3, the mind control sound repeats it without a new number, and Clear follows
    // at 4.
    EXPECT_EQ(rules.sound_names->at(static_cast<std::uint32_t>(general + c.offset)), c.name) << c.offset;
  }
  // Five distinct names were added, so the next number is past the end and gives no value.
  EXPECT_EQ(rules.sound_names->at(static_cast<std::uint32_t>(general + 5)), std::nullopt);
}

}  // namespace
