/*
 * Builds rule sets from short INI texts and hand-edited registries, then checks what construction
 * keeps, drops, reorders and logs. A test gets its layers from layers_of, changes the inputs or
 * registry fields it cares about, and hands them to construct, whose result it inspects. Log lines
 * go through one shared capture, so a test that reads them empties the capture just before
 * constructing. The Du2 launch mode and the way held by the Onyx recorder also live outside the
 * rule set, so the tests that depend on them set them explicitly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "accepting_art_checks.h"
#include "log_capture.h"
#include "rules/helios_switch.h"
#include "rules/native_processing/processed_layers.h"
#include "rules/onyx_switch.h"
#include "rules/ruleset/rule_set.h"
#include "util/du2_launch.h"

namespace {

using rules::native_processing::processed_layers::ProcessedRulesLayers;
using rules::native_processing::processed_type::ConstructionEvents;
using rules::native_processing::processed_type::RulesTypeFamily;
using rules::onyx_switch::OnyxWay;
using rules::ruleset::RuleSet;
using util::extension_setting::ExtensionSetting;

// The result is the type's index within its family, so a caller can reach the record again through
// families[family][index]. The call also receives techno_type_order, where infantry and vehicles
// added here line up in one common sequence. The construction events are collected and dropped.
std::size_t add(ProcessedRulesLayers& layers, RulesTypeFamily family, std::string_view name) {
  ConstructionEvents events;
  auto& r = layers.registry();
  return rules::native_processing::processed_type::find_or_construct_type(r.families, r.techno_type_order, events,
                                                                          family, name);
}

// Stock-way layers of the given INI text, with every extension setting
// Off unless a test changes it.
ProcessedRulesLayers layers_of(std::string_view text) {
  ProcessedRulesLayers layers;
  layers.ini_ = rules::ini_parser::IniFile::from_str(text).value();
  // Onyx is not among these settings: tests steer it through onyx_inputs.keys_off and the Onyx key
  // in [General].
  layers.helios_inputs.setting = ExtensionSetting::Off;
  layers.zavido_inputs.setting = ExtensionSetting::Off;
  layers.npatch_inputs.setting = ExtensionSetting::Off;
  return layers;
}

using rules_test::AcceptingChecks;

const AcceptingChecks kAccepting;

RuleSet construct(const ProcessedRulesLayers& layers) {
  auto rules = RuleSet::from_processed_rules(layers, kAccepting);
  // The streamed message is evaluated just when the check fails, so error() is not called on a
  // result that holds a value.
  EXPECT_TRUE(rules.has_value()) << rules.error().message();
  return std::move(*rules);
}

// Keeps the rule set's own order, so comparing the result with a list also checks where a warhead
// was placed.
std::vector<std::string> warhead_names(const RuleSet& rules) {
  std::vector<std::string> names;
  for (const auto& warhead : rules.warheads) names.push_back(warhead.name);
  return names;
}

TEST(RuleSetConstruction, ProjectedIniGivesTypesAndNameMaps) {
  // SCOUT and blast repeat earlier entries in another case and must fold into them. Ghost and
  // Absent are listed without a section, to show that an infantry name then stays in its type
  // array while a warhead is dropped.
  ProcessedRulesLayers layers = layers_of(
      "[InfantryTypes]\n1=Scout\n2=SCOUT\n3=Ghost\n4=Medic\n"
      "[VehicleTypes]\n1=Rover\n"
      "[BuildingTypes]\n1=Depot\n"
      "[Warheads]\n1=Blast\n2=Absent\n3=blast\n"
      "[Scout]\nStrength=1\n[Medic]\nStrength=1\n[Rover]\nStrength=1\n[Depot]\nStrength=1\n"
      "[Gun]\nDamage=10\nProjectile=Ignored\n[Shell]\nArm=1\n[Blast]\nCellSpread=1\n");
  const std::size_t gun = add(layers, RulesTypeFamily::Weapon, "Gun");
  add(layers, RulesTypeFamily::Weapon, "Phantom");
  add(layers, RulesTypeFamily::Projectile, "Shell");
  // The registry record deliberately disagrees with [Gun]: damage is 50 against 10 in the text,
  // and projectile is index 0, which is Shell, against the name Ignored. The expectations below
  // therefore show that the record wins over the INI text.
  auto& weapon = layers.registry().families[RulesTypeFamily::Weapon][gun].weapon;
  weapon.damage = 50;
  weapon.projectile = 0;
  layers.registry().rules_missile_spawn.cmisl.pause_frames = 77;
  layers.registry().rules_tree_strength = 40;
  // Discards what was logged so far, so that the messages taken below start with this
  // construction.
  rules_test::capture_logs().take();

  const RuleSet rules = construct(layers);

  std::vector<std::string> ids;
  for (const auto& object : rules.objects) ids.push_back(object.id);
  // Objects come out by category, infantry first, then vehicles, then buildings, and a type
  // without a section gets none. Ghost is therefore missing here but still holds position 1 in the
  // infantry array, which leaves medic at 2.
  EXPECT_EQ(ids, (std::vector<std::string>{"Scout", "Medic", "Rover", "Depot"}));
  EXPECT_EQ(rules.type_arrays[0], (std::vector<std::string>{"Scout", "Ghost", "Medic"}));
  EXPECT_EQ(rules.type_arrays[1], (std::vector<std::string>{"Rover"}));
  EXPECT_TRUE(rules.type_arrays[2].empty());
  EXPECT_EQ(rules.type_array_index(0, "medic"), 2);
  EXPECT_EQ(rules.type_array_index(0, "ghost"), 1);
  EXPECT_EQ(rules.object("ghost"), nullptr);
  ASSERT_NE(rules.object("DEPOT"), nullptr);
  EXPECT_EQ(rules.object("DEPOT")->category, rules::object_type::ObjectCategory::Building);
  EXPECT_EQ(rules.object_in_category(3, "depot"), rules.object("Depot"));
  EXPECT_EQ(rules.object_in_category(0, "depot"), nullptr);

  ASSERT_EQ(rules.weapons.size(), 1u);
  EXPECT_EQ(rules.weapons[0].name, "Gun");
  EXPECT_EQ(rules.weapons[0].damage, 50);
  EXPECT_EQ(rules.weapons[0].projectile, "Shell");
  EXPECT_TRUE(rules.weapon_handle("gun").has_value());
  EXPECT_FALSE(rules.weapon_handle("Phantom").has_value());
  EXPECT_EQ(warhead_names(rules), (std::vector<std::string>{"Blast"}));
  ASSERT_EQ(rules.projectiles.size(), 1u);
  EXPECT_TRUE(rules.projectile_handle("Shell").has_value());
  EXPECT_EQ(rules.missile_spawn.cmisl.pause_frames, 77);
  EXPECT_EQ(rules.general.tree_strength, 40);
  // Compared as bits, so even the smallest rounding difference fails. Read as an IEEE double the
  // pattern is about 0.03, and the INI text above sets no such value.
  EXPECT_EQ(rules.c4_delay.bits(), 0x3F9EB851EB851EB8u);

  const auto messages = rules_test::capture_logs().take_messages();
  // The infantry count is that of the array after folding, Ghost included. That is why the summary
  // shows 4 objects beside 3 + 1 + 0 + 1 = 5 listed types. Other messages may appear in between,
  // since each line is just searched for.
  for (const std::string_view line : {
           "Registry [InfantryTypes]: 3 entries",
           "Object 'Ghost' listed in [InfantryTypes] but has no section",
           "Weapon 'Phantom' allocated but has no section",
           "Warhead 'Absent' referenced but has no section",
           "RuleSet loaded: 4 objects (3 inf, 1 veh, 0 air, 1 bld), 1 weapons, 1 warheads, 1 projectiles, 0 particle "
           "types, 0 particle system types",
       }) {
    EXPECT_NE(std::find(messages.begin(), messages.end(), line), messages.end()) << line;
  }
}

// Twin yields two objects, one per listing. A lookup by name alone reaches the vehicle, which
// comes later, while a lookup within a category still reaches either one; the addresses show which
// object was returned.
TEST(RuleSetConstruction, ObjectInTwoRegistriesWarnsAndTheLaterWins) {
  const ProcessedRulesLayers layers =
      layers_of("[InfantryTypes]\n1=Twin\n[VehicleTypes]\n1=Twin\n[Twin]\nStrength=1\n");
  rules_test::capture_logs().take();
  const RuleSet rules = construct(layers);
  ASSERT_EQ(rules.objects.size(), 2u);
  EXPECT_EQ(rules.object("TWIN")->category, rules::object_type::ObjectCategory::Vehicle);
  EXPECT_EQ(rules.object_in_category(0, "twin"), &rules.objects[0]);
  EXPECT_EQ(rules.object_in_category(1, "twin"), &rules.objects[1]);
  const auto messages = rules_test::capture_logs().take_messages();
  EXPECT_NE(
      std::find(messages.begin(), messages.end(), "Object 'Twin' is registered in multiple native type categories"),
      messages.end());
}

TEST(RuleSetConstruction, HeliosCatalogLinesNameTheirTypes) {
  ProcessedRulesLayers layers = layers_of("");
  // The catalogs are optional and must be emplaced before types can be added. No radiation type is
  // added, yet its line is expected to name Radiation. The lines are also expected although
  // layers_of leaves Helios Off.
  auto& state = layers.registry();
  state.helios_shield_types.emplace();
  state.helios_shield_types->types.push_back({.name = "Barrier"});
  state.helios_shield_types->types.push_back({.name = "Dome"});
  state.helios_digital_display_types.emplace();
  state.helios_digital_display_types->types.push_back({.name = "Meter"});
  rules_test::capture_logs().take();
  construct(layers);
  const auto messages = rules_test::capture_logs().take_messages();
  for (const std::string_view line : {
           "Helios shield types: [Barrier, Dome]",
           "Helios digital display types: [Meter]",
           "Helios radiation types: [Radiation]",
       }) {
    EXPECT_NE(std::find(messages.begin(), messages.end(), line), messages.end()) << line;
  }
}

// With Helios On the default warhead is appended unless that exact spelling is already listed. In
// the third row the lower-case entry does not count as the same name, so both end up in the list,
// the added one last. With Helios Off the list stays as written.
TEST(RuleSetConstruction, RadiationDefaultWarheadWhenHeliosPlays) {
  struct Case {
    ExtensionSetting helios;
    std::string_view warheads;
    std::string_view section;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {ExtensionSetting::On, "", "<RadiationDefault>", {"<RadiationDefault>"}},
      {ExtensionSetting::On, "1=<RadiationDefault>\n", "<RadiationDefault>", {"<RadiationDefault>"}},
      {ExtensionSetting::On,
       "1=<radiationdefault>\n",
       "<radiationdefault>",
       {"<radiationdefault>", "<RadiationDefault>"}},
      {ExtensionSetting::Off, "", "<RadiationDefault>", {}},
      {ExtensionSetting::Off, "1=<radiationdefault>\n", "<radiationdefault>", {"<radiationdefault>"}},
  };
  for (const Case& c : cases) {
    ProcessedRulesLayers layers =
        layers_of("[Warheads]\n" + std::string(c.warheads) + "[" + std::string(c.section) + "]\nCellSpread=1\n");
    layers.helios_inputs.setting = c.helios;
    const RuleSet rules = construct(layers);
    EXPECT_EQ(rules.helios_plays, c.helios == ExtensionSetting::On);
    EXPECT_EQ(warhead_names(rules), c.expected) << c.warheads;
    if (!c.expected.empty() && c.helios == ExtensionSetting::On) {
      // Looks the name up by its exact key, so the lower-case entry of the third row cannot
      // satisfy the search.
      const auto handle = rules.warhead_names.find(std::string("<RadiationDefault>"));
      ASSERT_NE(handle, rules.warhead_names.end());
      EXPECT_EQ(rules.warheads[handle->second.index].name, "<RadiationDefault>");
      // Added after the handle tables were resolved, it carries one of its own.
      EXPECT_TRUE(rules.warhead_debris_types(rules.warheads[handle->second.index]).is_borrowed());
      EXPECT_TRUE(rules.validate_resolved_handles().has_value());
    }
  }
}

TEST(RuleSetConstruction, SuperWeaponActionsOfNPatchClearedWhenItDoesNotPlay) {
  // Both rule sets come from these layers. The lambda works on a copy, so turning NPatch On there
  // leaves the base Off for the second construction.
  const ProcessedRulesLayers base = layers_of(
      "[SuperWeaponTypes]\n1=Alpha\n2=Beta\n3=Gamma\n4=Delta\n"
      "[Alpha]\nAction=newchronosphere\n[Beta]\nAction=NewChronoSphereX\n[Gamma]\nAction=IonCannon\n"
      "[Delta]\nAction=NEWIRONCURTAIN\n");
  const RuleSet as_read = [&] {
    ProcessedRulesLayers layers = base;
    layers.npatch_inputs.setting = ExtensionSetting::On;
    return construct(layers);
  }();
  const RuleSet cleaned = construct(base);
  ASSERT_TRUE(as_read.npatch_plays);
  ASSERT_FALSE(cleaned.npatch_plays);
  struct Case {
    std::string name;
    bool cleared;
  };
  // Matching ignores case but needs the whole name: newchronosphere and NEWIRONCURTAIN are
  // cleared, while NewChronoSphereX is not, despite its beginning. For uncleared rows the two
  // actions are compared with each other, so the check holds whether or not the text was
  // understood as an action.
  for (const Case& c : {Case{"Alpha", true}, Case{"Beta", false}, Case{"Gamma", false}, Case{"Delta", true}}) {
    const auto read = as_read.super_weapons.find(c.name);
    const auto clean = cleaned.super_weapons.find(c.name);
    ASSERT_NE(read, as_read.super_weapons.end()) << c.name;
    ASSERT_NE(clean, cleaned.super_weapons.end()) << c.name;
    if (c.cleared) {
      EXPECT_TRUE(read->second.action.has_value()) << c.name;
      EXPECT_FALSE(clean->second.action.has_value()) << c.name;
    } else {
      EXPECT_EQ(clean->second.action, read->second.action) << c.name;
    }
  }
}

TEST(RuleSetConstruction, GeneralSwitchesAndTheSavedMarker) {
  struct Case {
    std::string_view general;
    bool marker;
    bool setting_off;
    bool onyx_plays;
    bool onyx_kept_off;
    bool npatch_declared;
  };
  const Case cases[] = {
      // Not saved with switches: Onyx=yes is ignored, NPatch=yes counts.
      {"Onyx=yes\nNPatch=yes\n", false, false, false, false, true},
      {"Onyx=yes\nNPatch=yes\n", true, false, true, false, true},
      {"NPatch=no\n", true, false, false, false, false},
      // The Onyx setting Off keeps a yes off, and reports it.
      {"Onyx=yes\n", true, true, false, true, false},
      {"Onyx=no\n", true, true, false, false, false},
  };
  for (const Case& c : cases) {
    ProcessedRulesLayers layers = layers_of("[General]\n" + std::string(c.general));
    // Auto leaves the decision to the NPatch key, so playing and being declared must agree in
    // these rows.
    layers.npatch_inputs.setting = ExtensionSetting::Auto;
    layers.onyx_inputs.keys_off = c.setting_off;
    // The marker among the Helios keys is what makes the Onyx key count. The first two rows differ
    // in nothing else, and Onyx plays just in the second.
    if (c.marker) layers.helios_inputs.keys.insert(rules::helios_switch::HeliosInputs::marker());
    const RuleSet rules = construct(layers);
    EXPECT_EQ(rules.onyx_plays, c.onyx_plays) << c.general << c.marker;
    EXPECT_EQ(rules.onyx_kept_off, c.onyx_kept_off) << c.general << c.marker;
    EXPECT_EQ(rules.npatch_declared, c.npatch_declared) << c.general << c.marker;
    EXPECT_EQ(rules.npatch_plays, c.npatch_declared) << c.general << c.marker;
  }
}

TEST(RuleSetConstruction, HunterSeekerBuildingsWithOrWithoutOnyx) {
  // The list is taken as the passes left it; only an Onyx-way read fills it.
  for (const bool onyx : {false, true}) {
    ProcessedRulesLayers layers = layers_of(onyx ? "[General]\nOnyx=yes\n" : "");
    if (onyx) layers.helios_inputs.keys.insert(rules::helios_switch::HeliosInputs::marker());
    // Filled by hand in both rounds, so the stock round shows that construction passes the list on
    // even when Onyx does not play.
    layers.registry().onyx_global_controls.hunter_seeker_buildings = {"GAWEAP", "NAWEAP"};
    const RuleSet rules = construct(layers);
    EXPECT_EQ(rules.onyx_plays, onyx);
    EXPECT_EQ(rules.hunter_seeker_buildings(), (std::vector<std::string>{"GAWEAP", "NAWEAP"})) << onyx;
  }
  EXPECT_TRUE(construct(layers_of("")).hunter_seeker_buildings().empty());
}

TEST(RuleSetConstruction, ReadingModeRestoredOnBothPaths) {
  // Running from both starting ways shows that the earlier way is put back, rather than a fixed
  // default that happens to match.
  for (const std::uint8_t before : {rules::onyx_switch::kStockWay, rules::onyx_switch::kLaunchWay}) {
    const OnyxWay way(before);
    ProcessedRulesLayers failing = layers_of("[General]\n");
    // Layers read the Onyx way carry an armour catalog; without one the
    // saved state is refused.
    failing.registry().reads_onyx_way = true;
    const auto refused = RuleSet::from_processed_rules(failing, kAccepting);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(),
              rules::RulesError::invalid_saved_state("saved armor catalog differs from the saved Onyx mode").message());
    EXPECT_EQ(rules::onyx_switch::recorder_state().way, before);

    // The way used for reading comes from the layers, not from the surrounding state: the result
    // is a stock-way rule set even when the recorder stood at the launch way beforehand.
    const RuleSet rules = construct(layers_of("[General]\n"));
    EXPECT_FALSE(rules.reads_onyx_way);
    EXPECT_EQ(rules::onyx_switch::recorder_state().way, before);
    EXPECT_FALSE(rules::onyx_switch::recorder_state().recording);
  }
}

TEST(RuleSetConstruction, Du2ModeOnTheRuleSetAndEveryType) {
  const ProcessedRulesLayers layers =
      layers_of("[InfantryTypes]\n1=Scout\n[BuildingTypes]\n1=Depot\n[Scout]\nStrength=1\n[Depot]\nStrength=1\n");
  // The same constant layers are built twice with just the launch mode changed between, so the
  // flag must be picked up during construction and copied to the objects as well.
  for (const bool du2 : {false, true}) {
    if (du2) {
      util::du2_launch::request();
    } else {
      util::du2_launch::configure({});
    }
    const RuleSet rules = construct(layers);
    EXPECT_EQ(rules.du2_mode, du2);
    ASSERT_EQ(rules.objects.size(), 2u);
    for (const auto& object : rules.objects) EXPECT_EQ(object.du2_mode, du2) << object.id;
  }
  // The last round requested Du2 mode; without this reset, tests running later in the same process
  // would still build their rule sets with it.
  util::du2_launch::configure({});
}

}  // namespace

namespace {

TEST(RuleSetConstruction, RetailTechnoOrderWithHandlesForSingleExactNames) {
  // The third infantry type is spelled three ways: Sniper in the list, SNIPER as the section and
  // sniper in the registry. Its registry entry must therefore stay without a handle.
  ProcessedRulesLayers layers = layers_of(
      "[InfantryTypes]\n1=Scout\n2=Medic\n3=Sniper\n[Scout]\nStrength=1\n[Medic]\nStrength=1\n[SNIPER]\nStrength=1\n");
  add(layers, RulesTypeFamily::Infantry, "Scout");
  add(layers, RulesTypeFamily::Infantry, "Medic");
  add(layers, RulesTypeFamily::Vehicle, "Rover");
  add(layers, RulesTypeFamily::Infantry, "sniper");
  // Infantry and vehicles share one order, so Rover takes position 2 between two infantry types.
  ASSERT_EQ(layers.registry().techno_type_order.size(), 4u);

  const RuleSet rules = construct(layers);
  struct Expected {
    std::string_view name;
    const rules::object_type::ObjectType* object;
  };
  // Names keep the registry's spelling and order. Rover is neither listed nor given a section in
  // the text, so it has a place in the order but no object.
  const Expected expected[] = {
      {"Scout", rules.object("Scout")}, {"Medic", rules.object("Medic")}, {"Rover", nullptr}, {"sniper", nullptr}};
  ASSERT_EQ(rules.native_techno_order.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const auto& entry = rules.native_techno_order[i];
    EXPECT_EQ(entry.name, expected[i].name) << i;
    EXPECT_EQ(entry.handle ? &rules.object(*entry.handle) : nullptr, expected[i].object) << i;
  }
  EXPECT_EQ(rules.native_techno_names.at("SCOUT"), 0u);
  EXPECT_EQ(rules.native_techno_type_exact("Medic"), rules.object("Medic"));
  // Keys are upper case and map to the position in the order. An entry is found here even when it
  // has no handle, whereas the exact search returns null both for such an entry and for a spelling
  // in another case.
  EXPECT_EQ(rules.native_techno_names.at("SNIPER"), 3u);
  EXPECT_EQ(rules.native_techno_type_exact("sniper"), nullptr);
  EXPECT_EQ(rules.native_techno_type_exact("scout"), nullptr);
}

}  // namespace
