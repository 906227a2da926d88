// Scenario rules loading through the owner: the layer stacks it builds, the
// three prepass routes, the post-map callback, what a load keeps and where
// a failure leaves the registry; random-map previews and the start-up
// projection.

#include <gtest/gtest.h>

#include "owner_fakes.h"

namespace {

using namespace owner_test;
using rules::retail_sources::IniSourceIdentity;
using rules::retail_sources::SelectedIni;
using util::extension_setting::ExtensionSetting;

// Sources with a LANGRULE and the Onyx way on. The three extension settings all differ, so a value
// copied from the wrong one, such as npatch from zavido, shows in the ScenarioLayers test.
ColdStartSources with_langrule() {
  ColdStartSources s = sources(ini("[General]\nName=root\n"));
  s.langrule = NativeLangRuleSource::selected(
      SelectedIni::unexpanded(ini("[LangRule]\nx=1\n"), IniSourceIdentity{"langrule.ini", "room", 0, 0, ""}), false);
  s.reads_onyx_way = true;
  s.onyx_off = true;
  s.zavido = ExtensionSetting::On;
  s.npatch = ExtensionSetting::Off;
  s.helios = ExtensionSetting::Auto;
  return s;
}

// A hook that asks for no phase and supplies no rules. It lets a test see that the hook is passed
// on to the layers run without changing what that run works on.
class NoHook final : public ExtRulesHook {
 public:
  bool runs_at(rules::native_processing::ExtRulesPhase) override { return false; }
  std::expected<std::optional<IniFile>, rules::RulesError> on_rules(rules::native_processing::ExtRulesPhase,
                                                                    const IniFile&, const RuleSet&) override {
    // An expected that holds an empty optional: the call succeeded and there are no rules to add.
    // An error would be a different result.
    return std::nullopt;
  }
};

TEST(ScenarioLayers, KindsInOrderAndTheRejectedLangrule) {
  // Declared ahead of the owner, which works through these fakes. Locals are destroyed in reverse
  // order, so the fakes outlive it.
  Fakes fakes;
  const NativeRulesProcessOwner owner = make_owner(fakes, with_langrule());
  const IniFile extra = ini("[Mode]\nk=1\n");
  const IniFile map = ini("[Map]\nk=1\n");
  const IniFile post = ini("[Post]\nk=1\n");
  const IniFile langrule = ini("[LangRule]\nk=1\n");
  auto kinds = [](const RulesLayerStack& stack) {
    std::vector<std::pair<RulesLayerKind, std::string>> out;
    // Pairs each layer's kind with the name of its first section, which tells which ini went into
    // it. at(0) throws for an ini without sections, so each ini in this test has one.
    for (const auto& layer : stack.iter_passes()) out.emplace_back(layer.kind, section_names(layer.ini).at(0));
    return out;
  };
  using K = RulesLayerKind;
  // The arguments are not in layer order: the extra rules come first here, yet they follow Root
  // and LangRule as the Mode layer. Only the map is passed by reference, while the others are
  // pointers and may be null.
  const RulesLayerStack full = owner.scenario_layers(&extra, map, &langrule, &post, false);
  EXPECT_EQ(
      kinds(full),
      (std::vector<std::pair<K, std::string>>{
          {K::Root, "General"}, {K::LangRule, "LangRule"}, {K::Mode, "Mode"}, {K::Map, "Map"}, {K::PostMap, "Post"}}));
  // The owner's Onyx flag and four settings, whatever the thread reads.
  EXPECT_TRUE(full.ships_onyx);
  EXPECT_TRUE(full.onyx_off);
  EXPECT_EQ(full.zavido_setting, ExtensionSetting::On);
  EXPECT_EQ(full.npatch_setting, ExtensionSetting::Off);
  // A rejected LANGRULE drops the extra rules with it.
  const RulesLayerStack rejected = owner.scenario_layers(&extra, map, nullptr, &post, true);
  EXPECT_EQ(kinds(rejected),
            (std::vector<std::pair<K, std::string>>{{K::Root, "General"}, {K::Map, "Map"}, {K::PostMap, "Post"}}));
  // The owner's sources hold a LANGRULE, but startup_layers goes by its argument. With null it
  // builds the root layer alone.
  EXPECT_EQ(kinds(owner.startup_layers(nullptr)), (std::vector<std::pair<K, std::string>>{{K::Root, "General"}}));
}

// Follows a full non-campaign load: a prepass on the root, one run over all five layers with
// callback and hook, and then the binding of sounds, terrain and eva. The fakes record what they
// were given, and the checks read those records.
TEST(ScenarioLoad, NonCampaignWithPostMapCallback) {
  Fakes fakes;
  NativeRulesProcessOwner owner = make_owner(fakes, with_langrule());
  const IniFile extra = ini("[Mode]\nk=1\n");
  const IniFile map = ini("[Map]\nTheater=SNOW\n");
  const IniFile post = ini("[TMCJ4F]\nk=1\n");
  NoHook hook;
  int calls = 0;
  // The callback counts its calls and returns ten times the count, so the first call gives 10. A
  // value of 20 would mean that the callback ran twice and the later result was kept.
  auto loaded =
      owner.load_scenario_with_ext_rules<int>(ScenarioRulesPrefix{ScenarioRulesPrefix::NonCampaign{&extra}}, map,
                                              PostMapRules<int>{&post, [&](RuleSet) { return ++calls * 10; }}, &hook);
  ASSERT_TRUE(loaded) << loaded.error().message();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(loaded->callback_value, 10);

  ASSERT_EQ(fakes.passes.runs.size(), 1u);
  const SeenRun& run = fakes.passes.runs[0];
  // The test passes no LANGRULE to the load, so the LangRule layer comes from the owner's sources.
  // The extra rules of the prefix are the Mode layer.
  EXPECT_EQ(run.layers, (std::vector<SeenLayer>{{RulesLayerKind::Root, {"General"}},
                                                {RulesLayerKind::LangRule, {"LangRule"}},
                                                {RulesLayerKind::Mode, {"Mode"}},
                                                {RulesLayerKind::Map, {"Map"}},
                                                {RulesLayerKind::PostMap, {"TMCJ4F"}}}));
  EXPECT_EQ(run.mode, LayerRegistryMode::Reset);
  EXPECT_EQ(run.theater, 4);  // the fake's theater of "SNOW"
  EXPECT_TRUE(run.callback && run.hook);
  EXPECT_TRUE(run.registry_reads_onyx);
  // One entry, holding the root's only section: the prepass ran once and saw no other layer.
  EXPECT_EQ(fakes.passes.prepass_roots, (std::vector<std::string>{"General;"}));

  // What the load keeps, and what the owner keeps.
  const NativeScenarioRulesLoad& load = loaded->load;
  // The events of the prepass and those of the layers run are kept in two lists, so a caller can
  // tell which types existed before the run began.
  EXPECT_EQ(names_of(load.rest.prefix_events), (std::vector<std::string>{"prepass"}));
  EXPECT_EQ(names_of(load.rest.constructor_events), (std::vector<std::string>{"run"}));
  EXPECT_EQ(section_names(load.rest.merged_rules), (std::vector<std::string>{"TMCJ4F"}));
  EXPECT_EQ(load.rest.fixed_art.content_hash(), owner.fixed_art().content_hash());
  EXPECT_EQ(phase_of(owner), Phase::Scenario);
  ASSERT_NE(owner.saved_scenario_rules(), nullptr);
  // The construction events went out with the load, as the list with "run" above shows. The rules
  // that the owner keeps hold an empty trace.
  EXPECT_TRUE(owner.saved_scenario_rules()->native_type_construction_trace.construction_events.empty());
  EXPECT_EQ(fakes.rule_sets.bindings,
            (std::vector<std::pair<std::string, bool>>{{"sounds", true}, {"terrain", true}, {"eva", true}}));
  // into_parts is called on an rvalue and takes the load apart, so loaded->load must not be used
  // after this line.
  auto [rule_set, rest] = std::move(loaded->load).into_parts();
  (void)rule_set;
  EXPECT_EQ(names_of(rest.prefix_events), (std::vector<std::string>{"prepass"}));
}

TEST(ScenarioLoad, PlainRoutesWithoutPostMap) {
  Fakes fakes;
  NativeRulesProcessOwner owner = make_owner(fakes);
  const IniFile map = ini("[Map]\nk=1\n");
  // Without a template argument the result is the load itself. The forms with <int> and <void>
  // wrap it together with callback_value.
  auto plain = owner.load_scenario_with_ext_rules(
      ScenarioRulesPrefix{ScenarioRulesPrefix::NonCampaignKeepingOnyxControls{}}, map, nullptr);
  ASSERT_TRUE(plain);
  EXPECT_FALSE(fakes.passes.runs.back().callback || fakes.passes.runs.back().hook);
  // The map names no theater, and the run then gets TEMPERATE.
  EXPECT_EQ(fakes.passes.runs.back().theater, 9);  // TEMPERATE

  // A void callback reports that it ran.
  bool ran = false;
  auto with_void =
      owner.load_scenario_with_ext_rules<void>(ScenarioRulesPrefix{ScenarioRulesPrefix::NonCampaign{}}, map,
                                               PostMapRules<void>{&map, [&](RuleSet) { ran = true; }}, nullptr);
  ASSERT_TRUE(with_void);
  EXPECT_TRUE(ran);
  // A void callback has no result to hand back, so a filled callback_value stands for its having
  // run.
  EXPECT_TRUE(with_void->callback_value.has_value());

  // A prepared prefix is consumed by the load with its ticket.
  const IniFile extra = ini("[Extra]\nk=1\n");
  PrefixTicket ticket = owner.prepare_noncampaign_scenario_prefix();
  auto prepared = owner.load_scenario_with_ext_rules(ScenarioRulesPrefix{ScenarioRulesPrefix::Prepared{&extra, ticket}},
                                                     map, nullptr);
  ASSERT_TRUE(prepared);
  EXPECT_EQ(phase_of(owner), Phase::Scenario);
  // The prefix was given a copy of the ticket. A count of one means that the load let go of that
  // copy and only the test's own ticket is left.
  EXPECT_EQ(ticket.references(), 1);
  // This owner was made without a LANGRULE, so the Mode layer follows the root directly at index
  // 1.
  EXPECT_EQ(fakes.passes.runs.back().layers[1], (SeenLayer{RulesLayerKind::Mode, {"Extra"}}));
}

// Table of the two flags that a campaign prepass receives. A forced setting wins over the keys.
// With Auto, the last of root, map and campaign that has the key decides, and without a key Helios
// counts as on and NPatch as off.
TEST(ScenarioLoad, CampaignPrepassFlags) {
  struct Case {
    const char* what;
    ExtensionSetting helios;
    ExtensionSetting npatch;
    const char* root;
    const char* map;
    // nullopt means a campaign without an ini of its own, for which the prefix gets a null
    // pointer.
    std::optional<std::string> campaign;
    bool image_swap;
    bool npatch_fixes;
  };
  // Traced for "the campaign decides last": Helios goes yes, no, yes and ends as true. NPatch is
  // absent from the root, then yes in the map and no in the campaign, and ends as false.
  const Case cases[] = {
      {"no key", ExtensionSetting::Auto, ExtensionSetting::Auto, "[General]\n", "[Map]\n", std::nullopt, true, false},
      {"the map decides after the root", ExtensionSetting::Auto, ExtensionSetting::Auto,
       "[General]\nHelios=yes\nNPatch=yes\n", "[General]\nHelios=no\n", std::nullopt, false, true},
      {"the campaign decides last", ExtensionSetting::Auto, ExtensionSetting::Auto, "[General]\nHelios=yes\n",
       "[General]\nHelios=no\nNPatch=yes\n", "[General]\nHelios=yes\nNPatch=no\n", true, false},
      {"Helios forced off", ExtensionSetting::Off, ExtensionSetting::On, "[General]\nHelios=yes\n",
       "[General]\nHelios=yes\n", std::nullopt, false, true},
      {"Helios forced on", ExtensionSetting::On, ExtensionSetting::Off, "[General]\nHelios=no\nNPatch=yes\n",
       "[General]\n", std::nullopt, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // New fakes and a new owner for each case, so that campaign_flags holds the flags of this case
    // alone.
    Fakes fakes;
    ColdStartSources s = sources(ini(c.root));
    s.helios = c.helios;
    s.npatch = c.npatch;
    NativeRulesProcessOwner owner = make_owner(fakes, std::move(s));
    const IniFile map = ini(c.map);
    // Kept in a local because the prefix takes a pointer into it, which has to stay valid during
    // the load.
    const std::optional<IniFile> campaign = c.campaign ? std::optional(ini(*c.campaign)) : std::nullopt;
    auto loaded = owner.load_scenario_with_ext_rules(
        ScenarioRulesPrefix{ScenarioRulesPrefix::Campaign{campaign ? &*campaign : nullptr}}, map, nullptr);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(fakes.passes.campaign_flags.size(), 1u);
    // The pair has npatch_fixes first, while the table's columns have image_swap first. Both are
    // bool, so the compiler would not notice if they were exchanged.
    EXPECT_EQ(fakes.passes.campaign_flags[0], std::pair(c.npatch_fixes, c.image_swap));
    // A campaign load has no extra rules layer.
    EXPECT_EQ(fakes.passes.runs[0].layers.size(), 2u);
    EXPECT_EQ(names_of(loaded->rest.prefix_events), (std::vector<std::string>{"campaign"}));
  }
}

// Makes three loads fail at successively later steps on the same owner. Each failure leaves the
// phase at Registry, and the next load can start from there.
TEST(ScenarioLoad, FailuresLeaveTheRegistryInRegistry) {
  Fakes fakes;
  NativeRulesProcessOwner owner = make_owner(fakes);
  const IniFile map = ini("[Map]\nk=1\n");
  const auto plain = [] { return ScenarioRulesPrefix{ScenarioRulesPrefix::NonCampaign{}}; };

  fakes.passes.fail_campaign = RulesError::ext_module("campaign pass");
  auto campaign =
      owner.load_scenario_with_ext_rules(ScenarioRulesPrefix{ScenarioRulesPrefix::Campaign{}}, map, nullptr);
  ASSERT_FALSE(campaign);
  EXPECT_EQ(campaign.error().message(), "campaign pass");
  EXPECT_EQ(phase_of(owner), Phase::Registry);
  // The campaign pass comes before the layers run, so its failure means that no run was started.
  EXPECT_TRUE(fakes.passes.runs.empty());

  fakes.passes.fail_layers = RulesError::ext_module("map pass");
  auto layers = owner.load_scenario_with_ext_rules(plain(), map, nullptr);
  ASSERT_FALSE(layers);
  EXPECT_EQ(layers.error().message(), "map pass");
  EXPECT_EQ(phase_of(owner), Phase::Registry);
  // Types the failed run made stay in the registry.
  EXPECT_EQ(owner.registry_owner()->registry().families.at(RulesTypeFamily::Vehicle).size(), 1u);

  // This load gets past the layers run, so the failure set before the last load held for one run
  // only. Otherwise the message would again be "map pass".
  fakes.rule_sets.fail_rule_set = RulesError::ext_module("rule set");
  auto rule_set = owner.load_scenario_with_ext_rules(plain(), map, nullptr);
  ASSERT_FALSE(rule_set);
  EXPECT_EQ(rule_set.error().message(), "rule set");
  EXPECT_EQ(phase_of(owner), Phase::Registry);
  // Sounds, terrain and eva are bound after the rule set is made, so a failure there leaves
  // nothing bound.
  EXPECT_TRUE(fakes.rule_sets.bindings.empty());

  (void)owner.take_pre_reset_state(false);
}

TEST(ScenarioLoadDeathTest, PostMapRulesComeWithTheirCallback) {
  // The threadsafe style starts the test program anew for the child process and does not merely
  // fork, which matters when other threads may be running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The fakes and the owner are built inside the statement, so they exist in the child process
  // alone. The post-map ini is given with an empty callback, and the text below is matched against
  // what the child writes to stderr.
  EXPECT_DEATH(
      {
        Fakes fakes;
        NativeRulesProcessOwner owner = make_owner(fakes);
        const IniFile map = ini("[Map]\nk=1\n");
        (void)owner.load_scenario_with_ext_rules<int>(ScenarioRulesPrefix{ScenarioRulesPrefix::NonCampaign{}}, map,
                                                      PostMapRules<int>{&map, {}}, nullptr);
      },
      "TMCJ4F Rules and its post-map callback are admitted together");
}

TEST(RandomMapPreview, ProcessedOnceAndReusedOnACacheHit) {
  Fakes fakes;
  NativeRulesProcessOwner owner = make_owner(fakes, with_langrule());
  const IniFile generated = ini("[Generated]\nk=1\n");
  // With true the preview is processed. The call with false further down is the cache hit, which
  // starts no run.
  ASSERT_TRUE(owner.prepare_random_map_preview(generated, "URBAN", true));
  EXPECT_EQ(phase_of(owner), Phase::RandomMapPreview);
  ASSERT_EQ(fakes.passes.runs.size(), 1u);
  // The generated ini goes in as the Mode layer, and a preview has no Map layer.
  EXPECT_EQ(fakes.passes.runs[0].layers, (std::vector<SeenLayer>{{RulesLayerKind::Root, {"General"}},
                                                                 {RulesLayerKind::LangRule, {"LangRule"}},
                                                                 {RulesLayerKind::Mode, {"Generated"}}}));
  EXPECT_EQ(fakes.passes.runs[0].mode, LayerRegistryMode::Reset);
  EXPECT_FALSE(fakes.passes.runs[0].callback || fakes.passes.runs[0].hook);
  EXPECT_EQ(fakes.records.theater_names, (std::vector<std::string>{"URBAN"}));
  const ProcessedRulesLayers* retained = owner.prepared_random_map_rules();
  ASSERT_NE(retained, nullptr);
  EXPECT_FALSE(retained->native_type_construction_trace.construction_events.empty());

  ASSERT_TRUE(owner.prepare_random_map_preview(generated, "URBAN", false));
  EXPECT_EQ(fakes.passes.runs.size(), 1u);
  // The same address as before: the owner kept its processed rules and did not build them again.
  // The hit did empty their construction trace, so a caller gets those events from the first call
  // only.
  EXPECT_EQ(owner.prepared_random_map_rules(), retained);
  EXPECT_TRUE(retained->native_type_construction_trace.construction_events.empty());

  // A failed preview lands in Shell with what the failure handed back.
  fakes.passes.fail_layers = RulesError::ext_module("preview");
  auto failed = owner.prepare_random_map_preview(generated, "URBAN", true);
  ASSERT_FALSE(failed);
  // The owner has left the preview phase, so the pointer in retained is not used after this.
  EXPECT_EQ(phase_of(owner), Phase::Shell);
  EXPECT_EQ(names_of(*shell_events(owner)), (std::vector<std::string>{"failed run"}));
}

// A network preview replaces the owner's state with one from a cold start, here in spite of the
// saved scenario rules installed first. The two projections return their result and leave the
// retained preview as it was.
TEST(RandomMapPreview, NetworkPreviewsAndProjectionsStartCold) {
  Fakes fakes;
  NativeRulesProcessOwner owner = make_owner(fakes);
  const IniFile map = ini("[Map]\nk=1\n");
  owner.install_saved_scenario_rules(ProcessedRulesLayers{});
  ASSERT_TRUE(owner.prepare_network_random_map_preview(map, "SNOW"));
  // The fakes count over their whole life, so the cold start from making the owner is included.
  // The projection below adds one more.
  EXPECT_EQ(fakes.passes.cold_starts, 2);
  EXPECT_EQ(phase_of(owner), Phase::RandomMapPreview);

  // The projections leave the owner's state alone.
  const ProcessedRulesLayers* retained = owner.prepared_random_map_rules();
  auto projection = owner.network_random_map_preview_projection(map, "LUNAR");
  ASSERT_TRUE(projection);
  EXPECT_EQ(fakes.passes.cold_starts, 3);
  EXPECT_EQ(owner.prepared_random_map_rules(), retained);
  auto from_state = owner.random_map_projection_from_state(NativeRulesRegistryState(false), map, "DESERT");
  ASSERT_TRUE(from_state);
  fakes.passes.fail_layers = RulesError::ext_module("projection");
  auto failed = owner.random_map_projection_from_state(NativeRulesRegistryState(false), map, "DESERT");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "projection");
  // DESERT is listed twice although the second projection failed, so the theater is looked up
  // before the layers run.
  EXPECT_EQ(fakes.records.theater_names, (std::vector<std::string>{"SNOW", "LUNAR", "DESERT", "DESERT"}));
  EXPECT_EQ(owner.prepared_random_map_rules(), retained);

  fakes.passes.fail_cold_start = RulesError::ext_module("cold");
  EXPECT_FALSE(owner.prepare_network_random_map_preview(map, "SNOW"));
  // A failed cold start leaves the retained preview in place. This differs from a failure in the
  // layers run of a preview, which puts the owner into Shell.
  EXPECT_EQ(owner.prepared_random_map_rules(), retained);
}

// The start-up projection runs the owner's root and LANGRULE over a new registry. The mode is
// Keep, the theater is 0, and the registry takes its Onyx way from the owner's sources.
TEST(StartupProjection, KeepsAFreshRegistryOfTheOwnersOnyx) {
  Fakes fakes;
  NativeRulesProcessOwner owner = make_owner(fakes, with_langrule());
  auto projection = owner.startup_compatibility_projection();
  ASSERT_TRUE(projection);
  const SeenRun& run = fakes.passes.runs.back();
  EXPECT_EQ(run.mode, LayerRegistryMode::Keep);
  EXPECT_EQ(run.theater, 0);
  EXPECT_TRUE(run.registry_reads_onyx);
  EXPECT_EQ(run.layers,
            (std::vector<SeenLayer>{{RulesLayerKind::Root, {"General"}}, {RulesLayerKind::LangRule, {"LangRule"}}}));
  // The owner's own registry did not go into it.
  EXPECT_EQ(phase_of(owner), Phase::Shell);
  EXPECT_FALSE(projection->registry().families.contains(RulesTypeFamily::Country));
}

}  // namespace
