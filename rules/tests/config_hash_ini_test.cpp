/*
 * Turns short lists of INI lines into complete rule sets and checks which lines alter the
 * simulation digest. Text flows from rules_text through the layer stack and
 * RuleSet::from_processed_rules inside build, and from there into simulation_config_hash or
 * simulation_config_tags. Because the values start as text, a failure can mean that a key was not
 * parsed or not carried into the rule set, as well as that it was not hashed. The two rule sets of
 * a comparison come from separate builds with the same settings, so the added line is their one
 * difference.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "accepting_art_checks.h"
#include "rules/ini_parser.h"
#include "rules/native_processing.h"
#include "rules/onyx_switch.h"
#include "rules/ruleset/config_hash.h"
#include "rules/ruleset/rule_set.h"
#include "rules/sound_ini.h"

namespace {

using rules::ini_parser::IniFile;
using rules::native_processing::LayerRegistryMode;
using rules::native_processing::RulesLayerStack;
using rules::native_processing::registry_state::NativeRulesRegistryState;
using rules::ruleset::RuleSet;
using rules::ruleset::config_hash::simulation_config_hash;
using rules::ruleset::config_hash::simulation_config_tags;
using util::extension_setting::ExtensionSetting;

const rules_test::AcceptingChecks kAccepting;

// A small rule set: one type of each category and a radiation section; a
// type section with no keys reads other defaults than one with keys, so
// each holds one key that no hashed value depends on.
// `extra` holds lines to add, each "Section:Key=Value"; a section the base
// text lacks is appended.
std::string rules_text(const std::vector<std::string_view>& extra) {
  // The name is a view, not a copy. It stays valid because the names come from string literals,
  // either those below or those in the edit table, which outlive the call. The body is owned,
  // since lines are appended to it.
  struct Section {
    std::string_view name;
    std::string body;
  };
  std::vector<Section> sections = {
      {"InfantryTypes", "1=E1\n"},
      {"VehicleTypes", "1=MTNK\n"},
      {"AircraftTypes", "1=ORCA\n"},
      {"BuildingTypes", "1=GAPOWR\n"},
      {"E1", "UIName=Name:Base\n"},
      {"MTNK", "UIName=Name:Base\n"},
      {"ORCA", "UIName=Name:Base\n"},
      {"GAPOWR", "UIName=Name:Base\n"},
      {"Radiation", ""},
      {"General", ""},
  };
  for (std::string_view line : extra) {
    // The first colon splits the line, so a value may hold colons itself: "MTNK:UIName=Name:Tank"
    // gives the section MTNK and the text "UIName=Name:Tank".
    const std::size_t colon = line.find(':');
    const auto found = std::ranges::find(sections, line.substr(0, colon), &Section::name);
    // Adding a section may move the vector's storage, so the reference is taken anew for each line
    // and not kept across iterations.
    Section& section = found != sections.end() ? *found : sections.emplace_back(line.substr(0, colon), "");
    // Added lines follow the keys the section already has. For "MTNK:UIName=Name:Tank" the section
    // text then holds UIName twice, the base value first.
    section.body += std::string(line.substr(colon + 1)) + "\n";
  }
  std::string text;
  for (const Section& section : sections) text += "[" + std::string(section.name) + "]\n" + section.body;
  return text;
}

// The rule set of the text after the whole processing run, its text hash
// cleared; Onyx and Helios play in it when `extended`.
RuleSet build(const std::vector<std::string_view>& extra, bool extended) {
  // A named local keeps the mode object alive until the function returns, so it spans loading,
  // processing and the conversion to a rule set. An unnamed temporary would be destroyed at the
  // end of this line.
  const rules::onyx_switch::OnyxWay way(rules::onyx_switch::OnyxWay::mode_of(extended));
  RulesLayerStack stack(IniFile::load_plain(rules_text(extra)));
  stack.ships_onyx = extended;
  stack.helios_setting = extended ? ExtensionSetting::On : ExtensionSetting::Off;
  const IniFile art = IniFile::load_plain("");
  const rules::sound_ini::EvaRegistry eva;
  // Blip is the one sound declared. The edit table relies on that: VoiceSelect=Blip must change
  // the digest, while VoiceSelect=Nope names nothing in this registry and must leave it as it was.
  const auto sounds = rules::sound_ini::SoundRegistry::from_ini_admitting(
      IniFile::load_plain("[SoundList]\n0=Blip\n[Blip]\n"), nullptr);
  auto run =
      stack.process_internal(art, NativeRulesRegistryState(extended), LayerRegistryMode::Reset,
                             rules::object_image::ImageTheater::from_name("TEMPERATE"), eva, nullptr, sounds, nullptr);
  EXPECT_TRUE(run.has_value());
  auto rules = RuleSet::from_processed_rules(run->layers, kAccepting);
  EXPECT_TRUE(rules.has_value()) << rules.error().message();
  RuleSet out = std::move(*rules);
  // Voice keys need this step after the conversion: it matches the names in the processed layers
  // with the registry above, and the voice edits of the table depend on its result.
  out.bind_type_sound_references(run->layers, sounds);
  // The text's own hash changes with every edit; the values are under test.
  out.source_ini_hash = 0;
  // The two switches decide whether the hash writes values of these extensions. They are set
  // together, so an extended edit does not show which of the two its value depends on.
  if (extended) out.onyx_plays = out.helios_plays = true;
  return out;
}

// One line added to `base`; whether the digest of the rules changes.
struct Edit {
  // Lines present on both sides of the comparison. They hold what the edited key needs before it
  // can count, such as AirstrikeTeam=2 for a recharge time or a type's entry in its list.
  std::vector<std::string_view> base;
  std::string_view line;
  bool extended;
  bool changes;
};

// Both directions are checked. A missed change would let different rules share a digest, and a
// needless one would make equal simulations look different.
TEST(ConfigHashIni, DigestChangesExactlyWhenAHashedValueChanges) {
  // The same line can stand twice with opposite results: MTNK:NoManualFire=yes changes the digest
  // with extended set and leaves it alone without. Such a pair shows that the switch, not the key,
  // decides.
  const Edit edits[] = {
      // Values of the retail sections.
      {{}, "MTNK:CanDisguise=yes", false, true},
      {{}, "E1:Civilian=yes", false, true},
      {{}, "E1:Thief=yes", false, true},
      {{}, "MTNK:IsGattling=yes", false, true},
      {{}, "MTNK:RadialFireSegments=3", false, true},
      {{}, "MTNK:Gunner=yes", false, true},
      {{}, "MTNK:TurretCount=2", false, true},
      {{}, "ORCA:AirstrikeTeam=2", false, true},
      {{}, "GAPOWR:FirestormWall=yes", false, true},
      {{}, "GAPOWR:Powered=yes", false, true},
      {{}, "E1:IsWebImmune=yes", false, true},
      {{}, "MTNK:CarriesCrate=yes", false, true},
      {{}, "GAPOWR:TargetCoordOffset=10,20,30", false, true},
      // Fields the simulation reads that older tags left out, each added to
      // a record that is hashed already.
      {{"ORCA:AirstrikeTeam=2"}, "ORCA:AirstrikeRechargeTime=500", false, true},
      {{"ORCA:AirstrikeTeam=2"}, "ORCA:EliteAirstrikeRechargeTime=400", false, true},
      {{}, "Radiation:RadBuildingDamageMaxCount=3", true, true},
      {{"GAPOWR:Cloneable=yes"}, "GAPOWR:CloningFacility=yes", true, true},
      {{"MTNK:Cloakable.Stages=5"}, "MTNK:SensorArray.Warn=no", true, true},
      {{"GAPOWR:Academy.VehicleVeterancy=1.5"}, "GAPOWR:Academy.InfantryVeterancy=2.0", true, true},
      // Extension values with Onyx and Helios playing.
      {{}, "MTNK:NoManualFire=yes", true, true},
      {{}, "MTNK:IgnoresFirestorm=yes", true, true},
      {{}, "MTNK:KeepAlive=no", true, true},
      {{}, "ORCA:Crashable=no", true, true},
      {{}, "MTNK:Bounty=yes", true, true},
      {{}, "MTNK:HealthBar.Hide=yes", true, true},
      {{}, "GAPOWR:HasSpotlight=yes", true, true},
      // Rule set records folded in their own sections.
      {{}, "AudioVisual:ZudoMindControlSound=Blip", false, true},
      {{}, "AudioVisual:GUITabSound=Blip", false, true},
      {{"Animations:1=WEBBED"}, "AudioVisual:WebbedInfantry=WEBBED", false, true},
      {{}, "AudioVisual:PsychicRevealActivateSound=Blip", false, true},
      {{}, "AudioVisual:MindClearedSound=Blip", false, true},
      {{}, "AudioVisual:MasterMindOverloadDeathSound=Blip", false, true},
      {{}, "OverlayTypes:1=GEM01", false, true},
      {{"OverlayTypes:1=GEM01"}, "GEM01:Explodes=yes", false, true},
      {{}, "GlobalControls:AllowParallelAIQueues=no", true, true},
      {{}, "GlobalControls:ForbidParallelAIQueues.Navy=yes", true, true},
      {{}, "AudioVisual:Vehicles.DefaultDigitalDisplayTypes=Bar", true, true},
      {{}, "AudioVisual:DigitalDisplay.Health.FakeAtDisguise=no", true, true},
      {{}, "CrateRules:RandomCrateMoney=500", true, true},
      {{}, "AudioVisual:VeteranFlashTimer=30", true, true},
      {{}, "General:EnemyWrench=no", true, true},
      {{}, "General:HunterSeekerAscentSpeed=9", true, true},
      {{}, "General:TreeFlammability=0.5", true, true},
      {{}, "General:DropPodHeight=900", true, true},
      {{}, "General:AlternateFLH.OnTurret=no", true, true},
      {{}, "General:AIFireSaleDelay=30", true, true},
      {{}, "General:GatherWhenMCVDeploy=no", true, true},
      {{}, "General:AlternateFLH.ApplyVehicle=yes", true, true},
      {{}, "MTNK:AutoDeath.Behavior=kill", true, true},
      {{}, "MTNK:PassengerDeletion.Rate=5", true, true},
      {{"MTNK:AutoDeath.Behavior=kill"}, "CombatDamage:AutoDeath.AllowLimboed=no", true, true},
      {{"MTNK:AutoDeath.Behavior=kill"}, "CombatDamage:AutoDeath.OnOwnerChange.IgnoreRevertOnExit=yes", true, true},
      {{"Animations:1=SPARK"}, "General:EMPulseSparkles=SPARK", true, true},
      {{}, "General:SecretUnits=MTNK", false, true},
      {{"TerrainTypes:1=TREE01", "TREE01:UIName=Name:Base"}, "General:DefaultMirageDisguises=TREE01", true, true},
      {{}, "SpecialWeapons:HSBuilding=GAPOWR", true, true},
      {{}, "MTNK:VoiceSelect=Blip", false, true},
      {{}, "MTNK:VoiceAttack=Blip", false, true},
      {{}, "E1:VoiceSecondaryWeaponAttack=Blip", false, true},
      {{"TerrainTypes:1=TREE01", "TREE01:UIName=Name:Base"}, "TREE01:Strength=900", false, true},
      {{"TerrainTypes:1=TREE01", "TREE01:UIName=Name:Base"}, "TREE01:SnowOccupationBits=3", false, true},
      {{"SuperWeaponTypes:1=Storm", "Storm:UIName=Name:Base"}, "Storm:AuxBuilding=GAPOWR", false, true},
      {{"SuperWeaponTypes:1=Storm", "Storm:UIName=Name:Base"}, "Storm:SW.AuxBuildings=GAPOWR", true, true},
      {{"SuperWeaponTypes:1=Storm", "Storm:UIName=Name:Base"}, "Storm:Type=UnitDelivery", true, true},
      {{"SuperWeaponTypes:1=Storm", "Storm:Type=UnitDelivery"}, "Storm:Deliver.Types=MTNK", true, true},
      // Keys that reach no hashed value, and extension keys while the
      // extensions do not play.
      {{}, "MTNK:UIName=Name:Tank", false, false},
      {{}, "MTNK:NoManualFire=yes", false, false},
      {{}, "GAPOWR:CloningFacility=yes", false, false},
      {{"Animations:1=SPARK"}, "General:EMPulseSparkles=SPARK", false, false},
      {{}, "MTNK:VoiceSelect=Nope", false, false},
      {{}, "SpecialWeapons:HSBuilding=GAPOWR", false, false},
  };
  for (const Edit& edit : edits) {
    std::vector<std::string_view> edited = edit.base;
    edited.push_back(edit.line);
    // The base is built again for each edit, since both its lines and its extended setting vary. A
    // digest of one shared base would mix those differences into the result.
    const std::uint64_t base = simulation_config_hash(build(edit.base, edit.extended));
    const std::uint64_t digest = simulation_config_hash(build(edited, edit.extended));
    EXPECT_EQ(digest != base, edit.changes) << edit.line;
  }
}

TEST(ConfigHashIni, BuildingConfigurationClosesTheStream) {
  const std::vector<std::string> tags = simulation_config_tags(build({}, true));
  // Stops the test before the iterator arithmetic below, as tags.end() - 3 is valid just for a
  // list of three or more tags.
  ASSERT_GE(tags.size(), 3u);
  const std::vector<std::string> last(tags.end() - 3, tags.end());
  EXPECT_EQ(last,
            (std::vector<std::string>{"art-weapon-flh-v2", "building-body-config-v1", "building-slot-config-v1"}));
}

}  // namespace
