/*
 * Runs rule layer stacks through process_internal and checks what a run takes from settings, from
 * keys in the layers and from an extension hook. The first tests cover the Helios and NPatch
 * switches and the inputs a run records. The rest use a scripted hook that can add an INI before
 * or after the map layers; the DeathWeapon value shows which layer had the last word. Hashes and
 * the registry trace show what a contributed INI, or a failure, leaves behind.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "rules/native_processing.h"
#include "rules/npatch_switch.h"
#include "rules/onyx_switch.h"

namespace {

using rules::RulesError;
using rules::ini_parser::IniFile;
using rules::native_processing::ExtRulesHook;
using rules::native_processing::ExtRulesPhase;
using rules::native_processing::LayerRegistryMode;
using rules::native_processing::ProcessedRulesLayers;
using rules::native_processing::RulesLayerKind;
using rules::native_processing::RulesLayerStack;
using rules::native_processing::processed_type::RulesTypeFamily;
using rules::native_processing::registry_state::NativeRulesRegistryState;
using util::extension_setting::ExtensionSetting;

IniFile ini(std::string_view text) { return IniFile::load_plain(text); }

// The first text becomes the root layer and the others map layers on top of it. At least one text
// is needed, because front() on an empty vector is undefined.
RulesLayerStack stack_of(std::vector<std::string_view> layers) {
  RulesLayerStack stack(ini(layers.front()));
  for (std::size_t i = 1; i < layers.size(); ++i) stack.push(ini(layers[i]), RulesLayerKind::Map);
  return stack;
}

TEST(StackSwitches, SettingsAndTheLayersGeneralKeys) {
  struct Case {
    std::vector<std::string_view> layers;
    ExtensionSetting setting;
    bool image_swap;
    bool fixes;
    bool side_extensions;
  };
  // Under Auto the last layer that has a key decides, and a layer without it changes nothing:
  // Helios=yes stays in force below a layer that lacks the key. The last two cases show that a
  // setting of Off or On beats the keys, even when they say the opposite.
  const std::vector<Case> cases{
      // Nothing anywhere: the swap is on, the NPatch switches off.
      {{"[General]\nName=x\n"}, ExtensionSetting::Auto, true, false, false},
      {{"[General]\nHelios=no\n", "[General]\nHelios=yes\n"}, ExtensionSetting::Auto, true, false, false},
      {{"[General]\nHelios=yes\n", "[Other]\nx=1\n"}, ExtensionSetting::Auto, true, false, false},
      {{"[General]\nHelios=yes\n", "[General]\nHelios=no\n"}, ExtensionSetting::Auto, false, false, false},
      {{"[General]\nNPatch=yes\n", "[General]\nNPatch=no\n"}, ExtensionSetting::Auto, true, false, false},
      {{"[General]\nNPatch=no\n", "[General]\nNPatch=yes\n"}, ExtensionSetting::Auto, true, true, true},
      // Side keys switch only the side extensions on, and only without NPatch=.
      {{"[General]\nName=x\n", "[General]\nSideGateTwo=GATE\n"}, ExtensionSetting::Auto, true, false, true},
      {{"[General]\nNPatch=no\nOverlayWalls=1\n"}, ExtensionSetting::Auto, true, false, false},
      {{"[General]\nNPatch=yes\nHelios=no\n"}, ExtensionSetting::Off, false, false, false},
      {{"[General]\nNPatch=no\nHelios=no\n"}, ExtensionSetting::On, true, true, true},
  };
  for (const Case& c : cases) {
    RulesLayerStack stack = stack_of(c.layers);
    // Both settings get the same value, but each switch is worked out separately: under Auto,
    // Helios=no turns off the image swap and leaves the NPatch results alone.
    stack.helios_setting = c.setting;
    stack.npatch_setting = c.setting;
    const std::string label(c.layers.back());
    EXPECT_EQ(stack.helios_art_image_swap(), c.image_swap) << label;
    EXPECT_EQ(stack.npatch_fixes(), c.fixes) << label;
    EXPECT_EQ(stack.npatch_side_extensions(), c.side_extensions) << label;
  }
}

TEST(StackSwitches, SideKeyFoundIsNotedAndARunCarriesTheFlag) {
  RulesLayerStack stack = stack_of({"[General]\nPlayableCountries=4\nSideGateOne=G\n"});
  // record() collects the keys that are noted while the lambda runs, so the query has to happen
  // inside it.
  const auto reads = rules::onyx_switch::record([&] { EXPECT_TRUE(stack.npatch_side_extensions()); });
  // The layer holds two side keys, but only this one is noted: one hit settles the question.
  EXPECT_TRUE(reads.contains(rules::onyx_switch::ReadKind::Plain, "General", "PlayableCountries"));
  EXPECT_FALSE(reads.contains(rules::onyx_switch::ReadKind::Plain, "General", "SideGateOne"));
  // This stack has neither an NPatch= key nor a side key, so the flag in the finished run can only
  // come from the setting.
  RulesLayerStack forced = stack_of({"[Colors]\nGold=1,2,3\n"});
  forced.npatch_setting = ExtensionSetting::On;
  IniFile art;
  rules::sound_ini::EvaRegistry eva;
  rules::sound_ini::SoundRegistry sounds;
  auto run = forced.process_internal(art, NativeRulesRegistryState(false), LayerRegistryMode::Keep, {}, eva, nullptr,
                                     sounds, nullptr);
  ASSERT_TRUE(run);
  EXPECT_TRUE(run->layers.native_type_construction_trace.registry_state.npatch_side_extensions);
}

TEST(NPatchSuperWeaponActions, OnlyTheNPatchActionsOfListedTypesCount) {
  // Each entry tests one condition. Warp has spaces before its value, Nuke has an action that is
  // not one of NPatch's, Gone is listed without a section, and Loose has a matching action but is
  // not listed.
  const IniFile merged =
      ini("[SuperWeaponTypes]\n1=Warp\n2=Nuke\n3=Gone\n4=Curtain\n"
          "[Warp]\nAction=  newchronowarp\n[Nuke]\nAction=Nuke\n[Curtain]\nAction=NewIronCurtain\n"
          "[Loose]\nAction=NewChronoSphere\n");
  // Starting with one key shows that the call adds to the set and does not replace it.
  rules::onyx_switch::KeyPairs keys{{"General", "OverlayWalls"}};
  rules::npatch_switch::NPatchInputs::record_superweapon_actions(keys, merged, true);
  EXPECT_EQ(keys.size(), 1u);  // read the Onyx way, the actions mean nothing
  rules::npatch_switch::NPatchInputs::record_superweapon_actions(keys, merged, false);
  EXPECT_EQ(keys,
            (rules::onyx_switch::KeyPairs{{"Curtain", "Action"}, {"General", "OverlayWalls"}, {"Warp", "Action"}}));

  // A finished run carries them in its NPatch inputs.
  RulesLayerStack stack(ini("[SuperWeaponTypes]\n1=Warp\n[Warp]\nAction=NewChronoWarp\n"));
  IniFile art;
  rules::sound_ini::EvaRegistry eva;
  rules::sound_ini::SoundRegistry sounds;
  // Chosen before the run, because the actions are left out when the rules are read the Onyx way.
  rules::onyx_switch::OnyxWay stock(rules::onyx_switch::kStockWay);
  auto run = stack.process_internal(art, NativeRulesRegistryState(false), LayerRegistryMode::Keep, {}, eva, nullptr,
                                    sounds, nullptr);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->layers.npatch_inputs.keys, (rules::onyx_switch::KeyPairs{{"Warp", "Action"}}));
}

// A hook that answers with fixed INIs per phase and records what it saw.
class ScriptedHook final : public ExtRulesHook {
 public:
  // Both runs and answer are indexed by the phase's numeric value: 0 is before the map, 1 after
  // it.
  std::vector<bool> runs{false, false};
  // An unset answer contributes nothing, while an empty string contributes an INI without content.
  // The hash tells the two apart.
  std::optional<std::string> answer[2];
  std::optional<std::string> error;
  std::vector<ExtRulesPhase> calls;
  std::vector<std::string> seen_death_weapons;

  bool runs_at(ExtRulesPhase phase) override { return runs[static_cast<std::size_t>(phase)]; }
  std::expected<std::optional<IniFile>, RulesError> on_rules(ExtRulesPhase phase, const IniFile& merged,
                                                             const rules::ruleset::RuleSet&) override {
    // The call is recorded before any error is returned, so a failing call still shows up in the
    // list.
    calls.push_back(phase);
    // The value is copied into a string of its own, so it can be checked after the run has ended.
    seen_death_weapons.emplace_back(merged.section_or_empty("CombatDamage").get("DeathWeapon").value_or(""));
    if (error) return std::unexpected(RulesError::ext_module(*error));
    const auto& text = answer[static_cast<std::size_t>(phase)];
    if (!text) return std::optional<IniFile>();
    return std::optional<IniFile>(ini(*text));
  }
};

// Owns the art and sound inputs that a run needs and counts how often a rule set is built for the
// hook.
struct Runner {
  IniFile art;
  rules::sound_ini::EvaRegistry eva;
  rules::sound_ini::SoundRegistry sounds;
  std::size_t builds = 0;

  auto process(RulesLayerStack& stack, ExtRulesHook* hook) {
    // Each call replaces the stack's builder. The lambda keeps a pointer to this Runner, so the
    // stack must not be processed with it once the Runner is gone.
    stack.rule_set_builder =
        [this](const ProcessedRulesLayers& layers) -> std::expected<rules::ruleset::RuleSet, RulesError> {
      ++builds;
      EXPECT_EQ(layers.content_hash, 0u);  // the hook's view is never hashed
      return rules::ruleset::RuleSet{};
    };
    return stack.process_internal(art, NativeRulesRegistryState(false), LayerRegistryMode::Keep, {}, eva, nullptr,
                                  sounds, hook);
  }
};

// Root and map set the same key to different values, so the value the hook sees tells at which
// point it was called. The layer after the map does not touch that key.
RulesLayerStack map_stack() {
  RulesLayerStack stack(ini("[CombatDamage]\nDeathWeapon=Root\n"));
  stack.push(ini("[CombatDamage]\nDeathWeapon=Map\n"), RulesLayerKind::Map);
  stack.push(ini("[Colors]\nGold=1,2,3\n"), RulesLayerKind::PostMap);
  return stack;
}

std::string death_weapon(const ProcessedRulesLayers& layers) {
  return std::string(layers.ini().section_or_empty("CombatDamage").get("DeathWeapon").value_or(""));
}

TEST(ExtRulesLayer, AfterMapIniOverridesTheMapAndEntersTheHash) {
  RulesLayerStack stack = map_stack();
  ScriptedHook hook;
  hook.runs = {false, true};
  hook.answer[1] = "[CombatDamage]\nDeathWeapon=Hook\n";
  Runner run;
  auto result = run.process(stack, &hook);
  ASSERT_TRUE(result) << result.error().error().message();
  // The phase that does not run is never asked, and the rule set is built once, for the single
  // call made.
  EXPECT_EQ(hook.calls, std::vector<ExtRulesPhase>{ExtRulesPhase::AfterMap});
  EXPECT_EQ(hook.seen_death_weapons, std::vector<std::string>{"Map"});
  EXPECT_EQ(run.builds, 1u);
  EXPECT_EQ(death_weapon(result->layers), "Hook");
  // The contributed INI enters the layer hash through its own content hash.
  const std::vector<std::uint64_t> ext{ini("[CombatDamage]\nDeathWeapon=Hook\n").content_hash()};
  EXPECT_EQ(result->layers.content_hash, stack.content_hash_with_ext(3, ext));
  // The contributed pass allocates like any other.
  const auto& weapons =
      result->layers.native_type_construction_trace.registry_state.families.at(RulesTypeFamily::Weapon);
  // Every pass that names a new weapon adds one: Root, then Map, then Hook, which therefore sits
  // at index 2.
  ASSERT_EQ(weapons.size(), 3u);
  EXPECT_EQ(weapons[2].native_stored_id, "Hook");
}

TEST(ExtRulesLayer, BeforeMapIniIsOverriddenByTheMap) {
  RulesLayerStack stack = map_stack();
  ScriptedHook hook;
  hook.runs = {true, false};
  hook.answer[0] = "[CombatDamage]\nDeathWeapon=Hook\n";
  Runner run;
  auto result = run.process(stack, &hook);
  ASSERT_TRUE(result);
  // At this point only the root has been merged. The hook's value replaces Root and is then
  // replaced by the map's, so the run ends with Map.
  EXPECT_EQ(hook.seen_death_weapons, std::vector<std::string>{"Root"});
  EXPECT_EQ(death_weapon(result->layers), "Map");
}

TEST(ExtRulesLayer, NoHookEqualsAHookThatNeverRunsAndAnEmptyIniStillCounts) {
  Runner run;
  RulesLayerStack stack = map_stack();
  auto none = run.process(stack, nullptr);
  ScriptedHook idle;
  auto idle_run = run.process(stack, &idle);
  ASSERT_TRUE(none && idle_run);
  // Building a rule set is needed only for a hook that runs, so neither of these runs calls the
  // builder.
  EXPECT_EQ(run.builds, 0u);
  EXPECT_TRUE(idle.calls.empty());
  EXPECT_EQ(none->layers.content_hash, idle_run->layers.content_hash);
  EXPECT_EQ(none->layers.content_hash, RulesLayerStack::content_hash_for_layers(stack.iter_passes(), 3));
  EXPECT_EQ(none->layers.ini().content_hash(), idle_run->layers.ini().content_hash());

  // This hook is asked in both phases and answers neither time. Being asked must not change the
  // hash.
  ScriptedHook silent;
  silent.runs = {true, true};
  auto silent_run = run.process(stack, &silent);
  ASSERT_TRUE(silent_run);
  EXPECT_EQ(silent.calls.size(), 2u);
  EXPECT_EQ(silent_run->layers.content_hash, none->layers.content_hash);

  ScriptedHook empty;
  empty.runs = {false, true};
  // The merged rules gain nothing from an empty INI, but the hash still lists it as a
  // contribution.
  empty.answer[1] = "";
  auto empty_run = run.process(stack, &empty);
  ASSERT_TRUE(empty_run);
  const std::vector<std::uint64_t> ext{IniFile().content_hash()};
  EXPECT_EQ(empty_run->layers.content_hash, stack.content_hash_with_ext(3, ext));
}

TEST(ExtRulesLayer, FailuresEndTheRunWithTheRegistry) {
  RulesLayerStack stack = map_stack();
  Runner run;
  ScriptedHook failing;
  failing.runs = {true, true};
  // The hook fails in its first phase, so the second is never reached and its message comes out
  // unchanged.
  failing.error = "demo module stopped in on_rules; its rules writes are incomplete: out of fuel";
  auto failed = run.process(stack, &failing);
  ASSERT_FALSE(failed);
  // The failure carries the registry trace as well as the error. into_parts takes both out of the
  // moved failure.
  auto [error, trace] = std::move(failed.error()).into_parts();
  EXPECT_EQ(error.message(), *failing.error);
  EXPECT_EQ(failing.calls, std::vector<ExtRulesPhase>{ExtRulesPhase::BeforeMap});
  EXPECT_EQ(trace.registry_state.families.at(RulesTypeFamily::Weapon).size(), 1u);  // the map never ran

  // A contributed INI whose pass fails ends the run with the pass's error.
  ScriptedHook bad_ini;
  bad_ini.runs = {false, true};
  // The hook itself succeeds here; the error comes from applying its INI, which has a negative
  // slot number.
  bad_ini.answer[1] = "[Tiberiums]\n-3=Bad\n";
  auto bad = run.process(stack, &bad_ini);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().error().message(),
            "Invalid value for [Tiberiums] -3: expected a nonnegative native Tiberium slot, got '-3'");

  // The hook's rule set cannot be built: its error, and the hook is not asked.
  ScriptedHook unasked;
  unasked.runs = {true, true};
  stack.rule_set_builder = [](const ProcessedRulesLayers&) -> std::expected<rules::ruleset::RuleSet, RulesError> {
    return std::unexpected(RulesError::invalid_value("S", "K", "a rule set", "v"));
  };
  // Called directly, because Runner::process would replace the failing builder with its own.
  auto unbuilt = stack.process_internal(run.art, NativeRulesRegistryState(false), LayerRegistryMode::Keep, {}, run.eva,
                                        nullptr, run.sounds, &unasked);
  ASSERT_FALSE(unbuilt);
  EXPECT_EQ(unbuilt.error().error().message(), "Invalid value for [S] K: expected a rule set, got 'v'");
  EXPECT_TRUE(unasked.calls.empty());
}

}  // namespace
