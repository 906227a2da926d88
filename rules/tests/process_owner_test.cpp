// The rules process owner: construction and the cold start, the LANGRULE
// Digest check, personal rules, the guarded transitions between the
// registry's phases, saved scenario rules, outgoing rules, map terrain types
// and the multiplayer digests.

#include "rules/process_owner.h"

#include <gtest/gtest.h>

#include "owner_fakes.h"
#include "util/base64.h"
#include "util/du2_launch.h"
#include "util/sha1.h"
#include "util/sha256.h"

namespace {

using namespace owner_test;
using rules::onyx_switch::OnyxWay;
using rules::retail_sources::IniSourceIdentity;
using rules::retail_sources::SelectedIni;

// The file with a [Digest] section whose text is the SHA-1 of the rest, or
// the given text.
IniFile with_digest(std::string_view body, std::optional<std::string> digest = std::nullopt) {
  // Without a given digest the helper computes the matching one. Passing a digest lets a test
  // plant a wrong or unreadable value.
  if (!digest) {
    // The hash is taken over the body as parsed and written out again, not over the raw text, so
    // spacing and layout in the literal do not have to match the stored form.
    const auto canonical = ini(body).save_to_pipe_without(std::nullopt, {});
    const auto sha = util::sha1::sha1_bytes(canonical);
    digest = util::base64::base64_encode(sha);
  }
  // The section is appended after hashing, so the digest does not cover itself. The body must end
  // with a newline, or the [Digest] header would run into its last line.
  return ini(std::string(body) + "[Digest]\n1=" + *digest + "\n");
}

// Wraps a file as a loose LANGRULE selection. The required flag travels with the source and
// decides whether construction checks the digest at all.
NativeLangRuleSource selected_langrule(IniFile file, bool required) {
  return NativeLangRuleSource::selected(
      SelectedIni::unexpanded(std::move(file), IniSourceIdentity{"langrule.ini", "loose:langrule.ini", 0, 0, ""}),
      required);
}

// Covers both outcomes of a cold start. On success the owner holds a registry in the Shell phase
// with the events of the pass, and on failure the error of the pass comes back in place of an
// owner.
TEST(ProcessOwnerConstruction, ColdStartsIntoShell) {
  Fakes fakes;
  ColdStartSources s = sources(ini("[Americans]\nx=1\n[Russians]\nx=2\n"));
  // The flag goes in with the sources, because the cold start already builds the registry with it.
  // The owner and its registry are both expected to report it.
  s.reads_onyx_way = true;
  const NativeRulesProcessOwner owner = make_owner(fakes, std::move(s));
  EXPECT_EQ(phase_of(owner), Phase::Shell);
  EXPECT_EQ(names_of(*shell_events(owner)), (std::vector<std::string>{"cold1"}));
  EXPECT_EQ(owner.movies().names, (std::vector<std::string>{"Movies", "ArtOnly"}));
  EXPECT_TRUE(owner.reads_onyx_way());
  EXPECT_TRUE(owner.registry_owner()->registry().reads_onyx_way);
  EXPECT_EQ(owner.multiplayer_countries().size(), 2u);
  EXPECT_FALSE(fakes.passes.cold_langrule);
  EXPECT_EQ(owner.personal_rules_compatibility_crc(), 0xC0FFEEu);

  // The factory is called directly here, since the error it returns is what is being tested.
  fakes.passes.fail_cold_start = RulesError::ext_module("no cold start");
  auto failed = NativeRulesProcessOwner::from_named_cold_start_sources(sources(), fakes.neighbours());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "no cold start");
}

// A selection that failed does not stop construction. The owner remembers it as NoIni, which stays
// distinct from NoSource, the answer when no selection was given.
TEST(ProcessOwnerConstruction, AFailedLangruleSelectionIsLoggedAndKept) {
  Fakes fakes;
  ColdStartSources s = sources();
  s.langrule = NativeLangRuleSource::selection_failed("parse langrule.ini from loose:x: bad");
  // Drains what was logged earlier, so that the next take_logs() answers for the construction
  // alone.
  take_logs();
  const NativeRulesProcessOwner owner = make_owner(fakes, std::move(s));
  EXPECT_TRUE(logged(take_logs(),
                     "WARN tilmark_rules::rules::process_owner: (Optional LANGRULE.INI selection failed: parse "
                     "langrule.ini from loose:x: bad"));
  EXPECT_EQ(owner.read_langrule_for_process().kind, LangRuleRead::Kind::NoIni);
  EXPECT_FALSE(fakes.passes.cold_langrule);
}

// Each row builds an owner from one LANGRULE source and compares what the cold start saw with what
// a later read returns.
TEST(LangRuleDigest, CheckedOnlyWhenTheSelectionRequiresIt) {
  using Kind = LangRuleRead::Kind;
  const std::string body = "[Countries]\n0=Americans\n";
  struct Case {
    const char* what;
    std::optional<NativeLangRuleSource> source;
    // Rejected marks a row whose construction fails, so for those rows no owner exists and nothing
    // is read back.
    Kind kind;
    std::vector<std::string> sections;
  };
  // An accepted digest is stripped: "matching" ends with Countries alone, while "not required"
  // keeps its Digest section, junk text included. The bad digests fail for different reasons.
  // "mismatch" is valid base64 of 20 bytes, the length of a SHA-1, and so reaches the comparison,
  // while "@@@@" holds no character of the base64 alphabet.
  const Case cases[] = {
      {"no source", std::nullopt, Kind::NoSource, {}},
      {"held", NativeLangRuleSource::held(ini(body)), Kind::Ini, {"Countries"}},
      {"failed selection", NativeLangRuleSource::selection_failed("x"), Kind::NoIni, {}},
      {"not required", selected_langrule(with_digest(body, "junk"), false), Kind::Ini, {"Countries", "Digest"}},
      {"matching", selected_langrule(with_digest(body), true), Kind::Ini, {"Countries"}},
      {"missing", selected_langrule(ini(body), true), Kind::Rejected, {}},
      {"empty digest", selected_langrule(ini(body + "[Digest]\n1=\n"), true), Kind::Rejected, {}},
      {"mismatch",
       selected_langrule(with_digest(body, util::base64::base64_encode(std::vector<std::uint8_t>(20, 7))), true),
       Kind::Rejected,
       {}},
      {"unreadable", selected_langrule(with_digest(body, "@@@@"), true), Kind::Rejected, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fakes record calls, so each row needs its own set for the counts and the recorded
    // sections to start empty.
    Fakes fakes;
    ColdStartSources s = sources();
    s.langrule = c.source;
    auto owner = NativeRulesProcessOwner::from_named_cold_start_sources(std::move(s), fakes.neighbours());
    if (c.kind == Kind::Rejected) {
      // Every cold start refuses the file.
      ASSERT_FALSE(owner);
      EXPECT_EQ(owner.error().message(), "LANGRULE.INI failed its Digest check");
      // The digest is checked before the pass runs, so a refused file leaves no cold start behind.
      EXPECT_EQ(fakes.passes.cold_starts, 0);
      continue;
    }
    ASSERT_TRUE(owner);
    const LangRuleRead read = owner->read_langrule_for_process();
    EXPECT_EQ(read.kind, c.kind);
    if (c.kind == Kind::Ini) {
      EXPECT_EQ(section_names(*read.ini), c.sections);
      // The cold start and the later read must agree on the sections, so that both work from the
      // same stripped or unstripped file.
      EXPECT_EQ(fakes.passes.cold_langrule, c.sections);
    } else {
      EXPECT_FALSE(read.ini);
      EXPECT_FALSE(fakes.passes.cold_langrule);
    }
  }
}

// Personal rules are plain settings of the owner: they can change at any time in the Shell phase
// without a registry transition.
TEST(ProcessOwnerPersonalRules, SettersAndTheSuperweaponLimit) {
  Fakes fakes;
  NativeRulesProcessOwner owner = make_owner(fakes);
  // Requests of 1 and below are stored as 0, 2 to 20 are kept, and larger ones become 20. The
  // range has to be applied before narrowing to eight bits: -5 would otherwise wrap to 251, and
  // 250 would fit the byte unchanged.
  const std::pair<std::int32_t, std::uint8_t> limits[] = {{-5, 0},  {0, 0},   {1, 0},   {2, 2},
                                                          {19, 19}, {20, 20}, {250, 20}};
  for (auto [requested, stored] : limits) {
    owner.set_superweapon_limit(requested);
    EXPECT_EQ(owner.personal_rules().superweapon_limit, stored) << requested;
  }
  owner.set_terrain_deformation(true);
  owner.set_building_production_queue(true);
  owner.set_original_ai(true);
  EXPECT_TRUE(owner.personal_rules().terrain_deformation && owner.personal_rules().building_production_queue &&
              owner.personal_rules().original_ai);
  // Replaces the whole set. By now the limit is 20 and three switches are on, so equality with a
  // default value shows that each of them was cleared.
  owner.use_personal_rules({});
  EXPECT_EQ(owner.personal_rules(), rules::personal_rules::PersonalRules{});
  // Nothing of this touched the registry.
  EXPECT_EQ(phase_of(owner), Phase::Shell);
}

// Follows one prefix through its two endings. Taking the trace empties the slot, and cancelling
// puts a registry back.
TEST(ProcessOwnerTransitions, PreparedPrefixAndItsTicket) {
  Fakes fakes;
  ColdStartSources s = sources(ini("[General]\nx=1\n[Americans]\ny=1\n"));
  // The switch makes the owner add a CombatDamage section to the root, which is how the prepass
  // below can be seen to work on the adjusted file.
  s.personal_rules.terrain_deformation = true;
  NativeRulesProcessOwner owner = make_owner(fakes, std::move(s));
  PrefixTicket ticket = owner.prepare_noncampaign_scenario_prefix();
  EXPECT_EQ(phase_of(owner), Phase::PreparedPrefix);
  // One reference is the local ticket. The other is dropped once the trace is taken, which brings
  // the count to 1 below.
  EXPECT_EQ(ticket.references(), 2);
  // The prepass saw the scenario root, personal rules applied.
  EXPECT_EQ(fakes.passes.prepass_roots, (std::vector<std::string>{"General;Americans;CombatDamage;"}));
  // Queries answer from the prefix's registry.
  EXPECT_EQ(owner.multiplayer_countries().size(), 2u);

  // Consuming the prefix moves the trace out and leaves no registry behind, so registry_owner() is
  // null until something refills the slot.
  const NativeTypeConstructionTrace trace = owner.take_prepared_noncampaign_trace(ticket);
  EXPECT_EQ(names_of(trace.construction_events), (std::vector<std::string>{"prepass"}));
  EXPECT_EQ(owner.registry_owner(), nullptr);
  EXPECT_EQ(ticket.references(), 1);

  // The slot is empty after the trace was taken, and the reset fills it with a new cold registry.
  // Without it the next prefix would have nothing to start from.
  ASSERT_TRUE(owner.reset_for_network_match());
  PrefixTicket second = owner.prepare_noncampaign_scenario_prefix();
  // Cancelling leads to Registry and not back to Shell, although the prefix was prepared from
  // Shell.
  owner.cancel_prepared_noncampaign_scenario_prefix(second);
  EXPECT_EQ(phase_of(owner), Phase::Registry);
}

using ProcessOwnerDeathTest = ::testing::Test;

// Runs each mutation against an owner with a pending prefix and expects the same fatal message
// from all of them. A new mutating method that touches the registry belongs in this table.
TEST(ProcessOwnerDeathTest, MutationsRefuseAPreparedPrefix) {
  // In this style GoogleTest runs the test binary again for each death statement instead of
  // continuing in a plain fork, which is the more robust choice if threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string message = "prepared Rules prefix must be consumed or cancelled before another Rules mutation";
  // The arguments are mostly empty because the guard is expected to end the process before their
  // contents matter.
  const std::vector<std::pair<const char*, std::function<void(NativeRulesProcessOwner&)>>> mutations = {
      {"pre-reset", [](NativeRulesProcessOwner& o) { (void)o.take_pre_reset_state(false); }},
      {"network reset", [](NativeRulesProcessOwner& o) { (void)o.reset_for_network_match(); }},
      {"country", [](NativeRulesProcessOwner& o) { (void)o.read_multiplayer_country(IniFile(), 0); }},
      {"refresh", [](NativeRulesProcessOwner& o) { o.refresh_multiplayer_country_bodies(); }},
      {"preview", [](NativeRulesProcessOwner& o) { (void)o.prepare_random_map_preview(IniFile(), "SNOW", true); }},
      {"network preview",
       [](NativeRulesProcessOwner& o) { (void)o.prepare_network_random_map_preview(IniFile(), "SNOW"); }},
      {"saved", [](NativeRulesProcessOwner& o) { o.install_saved_scenario_rules(ProcessedRulesLayers{}); }},
      {"outgoing", [](NativeRulesProcessOwner& o) { (void)o.consume_outgoing_scenario_rules({}, {}, {}, {}); }},
      {"assert", [](NativeRulesProcessOwner& o) { o.assert_no_prepared_prefix(); }},
      {"load", [](NativeRulesProcessOwner& o) {
         (void)o.load_scenario_with_ext_rules(ScenarioRulesPrefix{ScenarioRulesPrefix::NonCampaign{}}, IniFile(),
                                              nullptr);
       }}};
  for (const auto& [what, mutate] : mutations) {
    SCOPED_TRACE(what);
    // The owner is built inside the death statement, so its prefix and its end belong to the child
    // process and the loop goes on unaffected.
    EXPECT_DEATH(
        {
          Fakes fakes;
          NativeRulesProcessOwner owner = make_owner(fakes);
          (void)owner.prepare_noncampaign_scenario_prefix();
          mutate(owner);
        },
        message);
  }
}

// Covers the two remaining misuses: calling the owner while its slot is empty, and presenting a
// ticket that no longer fits the pending attempt.
TEST(ProcessOwnerDeathTest, EmptySlotAndTicketGuards) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* what;
    // Each action brings the owner into the bad state itself and then makes the call that must
    // die.
    std::function<void(NativeRulesProcessOwner&)> act;
    const char* message;
  };
  // take_pre_reset_state() leaves the slot empty. A further take, the outgoing rules and the
  // preview then die with the longer message, while the flag query and the country read die with
  // "Rules transition reentered".
  const Case cases[] = {
      {"taken twice",
       [](NativeRulesProcessOwner& o) {
         (void)o.take_pre_reset_state(true);
         (void)o.take_pre_reset_state(true);
       },
       "native Rules registry transition may not be re-entered"},
      {"outgoing while taken",
       [](NativeRulesProcessOwner& o) {
         (void)o.take_pre_reset_state(true);
         (void)o.consume_outgoing_scenario_rules({}, {}, {}, {});
       },
       "native Rules registry transition may not be re-entered"},
      {"preview while taken",
       [](NativeRulesProcessOwner& o) {
         (void)o.take_pre_reset_state(true);
         (void)o.prepare_random_map_preview(IniFile(), "SNOW", true);
       },
       "native Rules registry transition may not be re-entered"},
      {"query while taken",
       [](NativeRulesProcessOwner& o) {
         (void)o.take_pre_reset_state(true);
         (void)o.country_flag_files();
       },
       "Rules transition reentered"},
      {"country while taken",
       [](NativeRulesProcessOwner& o) {
         (void)o.take_pre_reset_state(true);
         (void)o.read_multiplayer_country(IniFile(), 0);
       },
       "Rules transition reentered"},
      {"no prefix",
       [](NativeRulesProcessOwner& o) {
         PrefixTicket ticket = o.prepare_noncampaign_scenario_prefix();
         // The ticket object is still alive after the cancel, but no attempt is pending any more,
         // so holding a ticket is not enough to claim a trace.
         o.cancel_prepared_noncampaign_scenario_prefix(ticket);
         (void)o.take_prepared_noncampaign_trace(ticket);
       },
       "Rules prefix ticket has no pending loading attempt"},
      {"earlier ticket",
       [](NativeRulesProcessOwner& o) {
         PrefixTicket earlier = o.prepare_noncampaign_scenario_prefix();
         // Here a second prefix is pending, so the slot is in the right phase and the identity of
         // the ticket alone causes the refusal.
         o.cancel_prepared_noncampaign_scenario_prefix(earlier);
         (void)o.prepare_noncampaign_scenario_prefix();
         (void)o.take_prepared_noncampaign_trace(earlier);
       },
       "Rules prefix ticket does not belong to the current loading attempt"},
      {"cache hit without a result",
       [](NativeRulesProcessOwner& o) { (void)o.prepare_random_map_preview(IniFile(), "SNOW", false); },
       "RMG cache hit requires its retained Rules result"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_DEATH(
        {
          Fakes fakes;
          NativeRulesProcessOwner owner = make_owner(fakes);
          c.act(owner);
        },
        c.message);
  }
}

// Follows the event list of the Shell phase: calls made in Shell extend it, entering from Registry
// starts it afresh, and a reset replaces it.
TEST(ProcessOwnerTransitions, NetworkResetAndMultiplayerCountries) {
  Fakes fakes;
  NativeRulesProcessOwner owner = make_owner(fakes);
  // Shell: the country read appends its events to the cold start's.
  EXPECT_EQ(owner.read_multiplayer_country(ini("[MultiPlayer]\nSide=Russians\n"), 6), 7);
  EXPECT_EQ(fakes.passes.multiplayer_settings_side, "Russians");
  owner.refresh_multiplayer_country_bodies();
  EXPECT_EQ(names_of(*shell_events(owner)), (std::vector<std::string>{"cold1", "country", "refresh"}));

  // From Registry the events start empty.
  PrefixTicket ticket = owner.prepare_noncampaign_scenario_prefix();
  // The cancel is the short way into the Registry phase, which the next refresh then leaves for
  // Shell.
  owner.cancel_prepared_noncampaign_scenario_prefix(ticket);
  owner.refresh_multiplayer_country_bodies();
  EXPECT_EQ(names_of(*shell_events(owner)), (std::vector<std::string>{"refresh"}));

  // A network reset starts from a fresh cold registry; a failed one keeps
  // the state it found.
  owner.install_saved_scenario_rules(ProcessedRulesLayers{});
  // The fake fails one cold start and then works again, so the second reset succeeds without
  // further setup. The saved rules were installed first because the Scenario phase can be told
  // apart from the Shell phase a successful reset gives.
  fakes.passes.fail_cold_start = RulesError::ext_module("cold");
  auto failed = owner.reset_for_network_match();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "cold");
  EXPECT_EQ(phase_of(owner), Phase::Scenario);
  ASSERT_TRUE(owner.reset_for_network_match());
  EXPECT_EQ(phase_of(owner), Phase::Shell);
  // The fake numbers its cold starts and counts failed ones too: construction was the first, the
  // refused reset the second, this one the third.
  EXPECT_EQ(names_of(*shell_events(owner)), (std::vector<std::string>{"cold3"}));
  // The reset works even when a transition left the slot empty.
  (void)owner.take_pre_reset_state(false);
  // The reset does not need the old state, so it is the way out of an empty slot where other
  // transitions die.
  ASSERT_TRUE(owner.reset_for_network_match());
  EXPECT_EQ(phase_of(owner), Phase::Shell);
}

// Installs the same layers with the launch option off and on, then with a drop already set.
TEST(ProcessOwnerSavedRules, InstallReadsTheBuildingDropInTheBaseGame) {
  // The launch option is state of the whole process. The destructor clears it even when an ASSERT
  // leaves the test early, so later tests do not inherit it.
  struct Restore {
    ~Restore() { util::du2_launch::configure({}); }
  } restore;
  Fakes fakes;
  NativeRulesProcessOwner owner = make_owner(fakes);
  ProcessedRulesLayers layers;
  layers.ini_ = ini("[AudioVisual]\nBuildingDrop=BuildingDrop1\n");
  // Starts from a known setting, whatever ran before. The first install must then leave the drop
  // unset even though the INI names one.
  util::du2_launch::configure({});
  owner.install_saved_scenario_rules(layers);
  ASSERT_NE(owner.saved_scenario_rules(), nullptr);
  EXPECT_FALSE(owner.saved_scenario_rules()->registry().rules_global_sounds.building_drop);
  // From here the install fills the drop from the [AudioVisual] section of the layers.
  util::du2_launch::request();
  owner.install_saved_scenario_rules(layers);
  EXPECT_EQ(owner.saved_scenario_rules()->registry().rules_global_sounds.building_drop, "BuildingDrop1");
  // A drop the layers already carry stays.
  layers.registry().rules_global_sounds.building_drop = "Kept";
  // The INI still says BuildingDrop1, so this shows that the value in the registry wins over the
  // file.
  owner.install_saved_scenario_rules(layers);
  EXPECT_EQ(owner.saved_scenario_rules()->registry().rules_global_sounds.building_drop, "Kept");
  EXPECT_EQ(owner.prepared_random_map_rules(), nullptr);
}

// Saved rules carry the mode they were read in, and an owner opened in the other mode must refuse
// them. Both directions are tried because each has its own message.
TEST(ProcessOwnerSavedRules, ProjectionChecksTheOnyxOfTheOpenGame) {
  const AcceptingChecks checks;
  for (bool open_with_onyx : {false, true}) {
    SCOPED_TRACE(open_with_onyx);
    Fakes fakes;
    ColdStartSources s = sources();
    s.reads_onyx_way = open_with_onyx;
    NativeRulesProcessOwner owner = make_owner(fakes, std::move(s));
    ProcessedRulesLayers other;
    other.registry().reads_onyx_way = !open_with_onyx;
    auto refused = owner.project_saved_scenario_rules(other, checks);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(),
              open_with_onyx
                  ? "Invalid saved Rules state: saved Rules are from a game without Onyx, and the game now open "
                    "ships onyx.mix"
                  : "Invalid saved Rules state: saved Rules are from a game with Onyx (onyx.mix), which the game now "
                    "open is not");
    // The mode is compared before a rule set is built, so a refusal costs no work and leaves
    // nothing half bound.
    EXPECT_EQ(fakes.rule_sets.rule_sets_built, 0);

    ProcessedRulesLayers same;
    {
      // This OnyxWay lives just for the block in which the registry is built. The projection runs
      // after it is gone, so the mode that the bindings record below has to be chosen by the
      // projection.
      const OnyxWay way(OnyxWay::mode_of(open_with_onyx));
      same.registry() = NativeRulesRegistryState(open_with_onyx);
    }
    const auto projected = owner.project_saved_scenario_rules(same, checks);
    ASSERT_TRUE(projected) << projected.error().message();
    EXPECT_EQ(fakes.rule_sets.rule_sets_built, 1);
    // Bound in order, read the way the layers were.
    EXPECT_EQ(fakes.rule_sets.bindings,
              (std::vector<std::pair<std::string, bool>>{
                  {"sounds", open_with_onyx}, {"terrain", open_with_onyx}, {"eva", open_with_onyx}}));
    // The mode now agrees, so the error comes from building the rule set and must be handed
    // through unchanged.
    fakes.rule_sets.fail_rule_set = RulesError::ext_module("no rule set");
    auto unbuilt = owner.project_saved_scenario_rules(same, checks);
    ASSERT_FALSE(unbuilt);
    EXPECT_EQ(unbuilt.error().message(), "no rule set");
    // Projection builds something beside the owner's own state: neither the success nor the two
    // failures moved the owner out of Shell.
    EXPECT_EQ(phase_of(owner), Phase::Shell);
  }
}

// The outgoing rules end in the Registry phase whether or not they are accepted, so a caller
// cannot count on the earlier phase after an error.
TEST(ProcessOwnerOutgoing, ConsumedIntoRegistryEitherWay) {
  const OnyxWay way(OnyxWay::mode_of(false));
  Fakes fakes;
  NativeRulesProcessOwner owner = make_owner(fakes);
  // Read as an IEEE 754 double, these bits are sign 0, exponent 0x400 and fraction 0, which is
  // 2.0.
  const auto rate = util::native_x87::NativeF64Bits::from_bits(0x4000000000000000ull);
  auto refused = owner.consume_outgoing_scenario_rules({rules::native_processing::registry_state::OutgoingTechLevel{
                                                           rules::object_type::ObjectCategory::Vehicle, "NOPE", 3}},
                                                       {}, {}, {rate, std::nullopt});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "Invalid saved Rules state: outgoing TechLevel does not identify one exact live TechnoType");
  EXPECT_EQ(phase_of(owner), Phase::Registry);
  // The refused call carried the same rate. It was not stored, so a bad TechLevel entry also holds
  // back the other values of its call.
  EXPECT_NE(owner.registry_owner()->registry().rules_ambient_change_rate, rate);
  // Starts from the Registry phase the refusal left behind, which shows that the owner is still
  // usable.
  ASSERT_TRUE(owner.consume_outgoing_scenario_rules({}, {}, {}, {rate, std::nullopt}));
  EXPECT_EQ(phase_of(owner), Phase::Registry);
  EXPECT_EQ(owner.registry_owner()->registry().rules_ambient_change_rate, rate);
}

// Allocation adds to the registry of the current scenario, so an owner still in Shell refuses it
// with an error and does not end the process.
TEST(ProcessOwnerTerrain, OnlyTheScenarioAllocatesMapTerrainTypes) {
  const OnyxWay way(OnyxWay::mode_of(false));
  Fakes fakes;
  const FakeTerrainBuilder builder;
  NativeRulesProcessOwner owner = make_owner(fakes);
  RuleSet rules;
  auto missing = owner.find_or_allocate_map_terrain_type("TREE01", rules, builder);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "map Terrain factory requires the current scenario Rules owner");

  owner.install_saved_scenario_rules(ProcessedRulesLayers{});
  auto made = owner.find_or_allocate_map_terrain_type("TREE01", rules, builder);
  ASSERT_TRUE(made && *made);
  EXPECT_EQ((*made)->name, "TREE01");
  // Names match without regard to case, and the answer keeps the spelling of the first allocation.
  auto again = owner.find_or_allocate_map_terrain_type("tree01", rules, builder);
  ASSERT_TRUE(again && *again);
  EXPECT_EQ((*again)->name, "TREE01");
  // A "none" name is a success without a type, which callers must tell apart from an error.
  auto none = owner.find_or_allocate_map_terrain_type("<none>", rules, builder);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  // Only the new type went into the rule set.
  EXPECT_EQ(fakes.rule_sets.installed_terrain, (std::vector<std::string>{"TREE01"}));
}

// Compares the two ways the sources are fingerprinted. The digests follow the rules in effect,
// while the hashes describe the selected files.
TEST(ProcessOwnerAgreement, DigestsAndSourceHashes) {
  Fakes fakes;
  ColdStartSources s = sources(ini("[General]\nName=root\n"));
  s.personal_rules.terrain_deformation = true;
  NativeRulesProcessOwner owner = make_owner(fakes, std::move(s));
  const MultiplayerSourceDigests digests = owner.multiplayer_source_digests();
  // The rules digest is of the scenario root, personal rules applied.
  EXPECT_EQ(digests.rules, ini("[General]\nName=root\n[CombatDamage]\nTerrainDeformation=yes\n").multiplayer_digest());
  EXPECT_FALSE(digests.langrule);
  // The art digest leaves the picture and model keys out.
  EXPECT_EQ(digests.art, ini("[Movies]\n1=INTRO\n[ArtOnly]\nx=1\n").multiplayer_digest());
  const auto hashes = owner.selected_source_ini_hashes();
  // Unlike the digest above, this hash leaves the added CombatDamage section out: it covers the
  // rules file as it was selected.
  EXPECT_EQ(hashes[0], (SourceIniHash{"rulesmd.ini", ini("[General]\nName=root\n").content_hash()}));
  // A missing LANGRULE keeps its place with an empty hash, so the three positions mean the same
  // with and without the file.
  EXPECT_EQ(hashes[1], (SourceIniHash{"LANGRULE.INI", std::nullopt}));
  EXPECT_EQ(hashes[2].first, "artmd.ini");
  EXPECT_EQ(hashes[2].second, owner.fixed_art().content_hash());

  // A LANGRULE file is digested as stored, its [Digest] included.
  ColdStartSources with_langrule = sources();
  // The digest matches, so construction succeeds and strips it from the copy the rules read. The
  // fingerprints below must still come from the file before stripping.
  const IniFile langrule = with_digest("[X]\ny=1\n");
  with_langrule.langrule = selected_langrule(langrule, true);
  const NativeRulesProcessOwner second = make_owner(fakes, std::move(with_langrule));
  EXPECT_EQ(second.multiplayer_source_digests().langrule, langrule.multiplayer_digest());
  EXPECT_EQ(second.selected_source_ini_hashes()[1], (SourceIniHash{"LANGRULE.INI", langrule.content_hash()}));
}

// The root is a copy-on-write value: it is rewritten when a mod supplies the rules and otherwise
// borrowed from the owner.
TEST(ProcessOwnerAgreement, TheModRewriteFollowsThePersonalRules) {
  Fakes fakes;
  ColdStartSources s = sources(ini("[General]\nName=root\n"));
  s.mod_supplies_rules = true;
  const NativeRulesProcessOwner owner = make_owner(fakes, std::move(s));
  EXPECT_EQ(section_names(*owner.scenario_root()), (std::vector<std::string>{"General", "ModRoot"}));
  Fakes plain_fakes;
  const NativeRulesProcessOwner plain = make_owner(plain_fakes);
  const rules::ini_cow::IniCow root = plain.scenario_root();
  // No personal rule is set and no mod is present, so there is nothing to write and no copy is
  // made. Such a root refers to the owner's file and must not outlive the owner.
  EXPECT_FALSE(root.is_owned());
  EXPECT_EQ(&root.get(), &plain.selected_rules_root());
}

}  // namespace
