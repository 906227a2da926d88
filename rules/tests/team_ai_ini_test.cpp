/*
 * Checks how team types, scripts, task forces and AI triggers from an AI INI and a map INI end up
 * in one registry. The plain tests build their INIs from inline text, pass them to
 * TeamAiIniRegistry::from_sources and compare the merged lists, the separately kept fixed results
 * and the diagnostics. The text from ai_ini_text is shared and holds malformed rows, so a test
 * that uses it also gets their diagnostics. The fixture tests at the end install that text as
 * aimd.ini in a store and go through the loaders, which log diagnostics or refuse the file.
 */
#include "rules/team_ai_ini.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>

#include "owner_fakes.h"
#include "room_store.h"

namespace {

using rules::ini_parser::IniFile;
using rules::rule_policy::RulePolicy;
using namespace rules::team_ai_ini;
using enum TeamAiDefinitionSource;

IniFile ini(std::string_view text) { return IniFile::from_str(text).value(); }

// Two hex digits make one byte, so 64 digits fill the 32-byte comparator. The malformed-trigger
// test shows 63 and 65 digits being refused.
const std::string kComparator(64, '0');

// Builds a complete value of 18 comma-separated fields. The weights argument holds two commas of
// its own and so supplies three fields; a replacement must keep them or the later fields shift.
std::string trigger(std::string_view team, std::string_view comparator = kComparator,
                    std::string_view weights = "50.9,1e3,-1") {
  // The trailing -1 argument lands in field 13, which the registry reads back as the trigger's
  // side.
  return fmt::format("Alpha Attack,{},<all>,1,0,<none>,{},{},1,0,{},0,<none>,1,1,1", team, comparator, weights, -1);
}

// Rows such as "3=1" in [Hunt] and "1=3 ,Tank" in [Pack] feed the expected diagnostics, so
// changing them changes several tests. [AITriggerTypes] has to stay the last section, because
// AnAiIniWithoutTriggersFails cuts the text off at that header.
std::string ai_ini_text() {
  return "[TeamTypes]\n0=Raiders\n"
         "[Raiders]\nName=Raider Team\nMax=3\nPriority=5\n"
         "[ScriptTypes]\n0=Hunt\n"
         "[Hunt]\n0=1,2\n1=3,4\n5=51,0\n3=1\n"
         "[TaskForces]\n0=Pack\n"
         "[Pack]\n0=2,  Tank extra\n1=3 ,Tank\n2=1,<none>\n3=-4,Jeep\nGroup=7\n"
         "[AITriggerTypes]\nT1=" +
         trigger("Raiders") + "\n";
}

TEST(TeamAiIniTest, ReadsAiIniAndMergesMapByName) {
  const IniFile ai = ini(ai_ini_text());
  // The map spells shared names differently (RAIDERS, pack) to exercise matching that ignores
  // case, and lists Ghosts without giving it a section.
  const IniFile map =
      ini("[TeamTypes]\n0=RAIDERS\n1=Ghosts\n"
          "[Raiders]\nMax=9\n"
          "[ScriptTypes]\n0=Escort\n[Escort]\n0=8,9\n"
          "[TaskForces]\n0=pack\n[pack]\n0=5,Jeep\n"
          "[AITriggerTypes]\nT2=" +
          trigger("<NONE>") + "\n");
  const auto registry = TeamAiIniRegistry::from_sources(ai, map, RulePolicy{});

  // Only the AI INI is counted here: the merged registry below holds two scripts and two triggers,
  // yet both fixed counts stay 1.
  EXPECT_EQ(registry.fixed_counts, (TeamAiRegistryCounts{1, 1, 1, 1}));
  EXPECT_EQ(debug_text(registry.fixed_counts),
            "TeamAiRegistryCounts { team_types: 1, scripts: 1, task_forces: 1, ai_triggers: 1 }");

  // Team types: the map's section overlays the AI INI's; the read names the
  // earlier read's spelling.
  ASSERT_EQ(registry.team_types.size(), 1u);
  const TeamTypeIni& team = registry.team_types[0];
  EXPECT_EQ(team.id, "Raiders");
  EXPECT_EQ(team.source, Scenario);
  // The overlay works key by key: Max goes from 3 to the map's 9, while Priority, which the map
  // doesn't set, keeps the AI INI's 5.
  EXPECT_EQ(team.section.read_string("Max", "", 32), "9");
  EXPECT_EQ(team.section.read_string("Priority", "", 32), "5");
  // physical_read_section holds just the keys of the map's own [Raiders] section, so a Priority
  // inherited through the overlay must not show up in it.
  EXPECT_FALSE(team.physical_read_section.get("Priority").has_value());
  // One read is recorded per listed entry, in source order: Raiders from the AI INI, then RAIDERS
  // and Ghosts from the map. The fixed read count of 1 marks where the map's reads begin.
  EXPECT_EQ(registry.team_type_reads.size(), 3u);
  EXPECT_EQ(registry.fixed_team_type_read_count, 1u);
  EXPECT_EQ(registry.team_type_reads[1].id, "RAIDERS");
  // A listed type with no section still leaves a read record, but one that resolves to no team
  // type.
  EXPECT_FALSE(registry.team_type_reads[2].team_type.has_value());
  // The fixed copy is untouched by the map overlay, so Max is still 3.
  EXPECT_EQ(registry.fixed.team_types[0].section.read_string("Max", "", 32), "3");

  // Scripts: keys 0, 1 and 5 give actions, "3=1" is malformed.
  ASSERT_EQ(registry.scripts.size(), 2u);
  // Actions are packed in the order read: key 5 becomes the third action, with no gaps for the
  // missing keys.
  EXPECT_EQ(registry.scripts[0].actions, (std::vector<ScriptActionIni>{{1, 2}, {3, 4}, {51, 0}}));
  EXPECT_EQ(registry.scripts[1].id, "Escort");

  // Task forces: the map's redefinition keeps its place and the AI INI's group.
  ASSERT_EQ(registry.task_forces.size(), 1u);
  EXPECT_EQ(registry.task_forces[0].id, "pack");
  // Unlike team type keys, entries are replaced as a whole: Tank and the old Jeep row are gone.
  // The group of 7 survives because the map's [pack] sets none.
  EXPECT_EQ(registry.task_forces[0].entries, (std::vector<TaskForceEntryIni>{{"Jeep", 5}}));
  EXPECT_EQ(registry.task_forces[0].group, 7);
  // In "2,  Tank extra" the blanks before the name are skipped and the name ends at the next
  // blank, giving Tank. A negative count such as -4 is kept, while the blank before the comma in
  // "3 ,Tank" makes that row malformed.
  EXPECT_EQ(registry.fixed.task_forces[0].entries, (std::vector<TaskForceEntryIni>{{"Tank", 2}, {"Jeep", -4}}));

  // AI triggers: the AI INI's is enabled, the map's is not.
  ASSERT_EQ(registry.ai_triggers.size(), 2u);
  const AiTriggerTypeIni& first = registry.ai_triggers[0];
  EXPECT_EQ(first.name, "Alpha Attack");
  EXPECT_EQ(first.team_type_1, "Raiders");
  EXPECT_FALSE(first.owner_house.has_value());
  EXPECT_FALSE(first.comparison_object.has_value());
  EXPECT_FALSE(first.team_type_2.has_value());
  // The weights "50.9,1e3,-1" show the number rules: the fraction of 50.9 is dropped, the exponent
  // form gives 1000, and -1 wraps to the unsigned 32-bit value 4294967295.
  EXPECT_EQ(first.starting_weight, 50.0);
  EXPECT_EQ(first.minimum_weight, 1000.0);
  EXPECT_EQ(first.maximum_weight, 4294967295.0);
  // Here -1 stays signed, in contrast to the wrapped maximum weight above.
  EXPECT_EQ(first.side, -1);
  EXPECT_TRUE(first.skirmish);
  EXPECT_TRUE(first.enabled);
  EXPECT_EQ(first.fields.size(), 18u);
  // The map wrote "<NONE>" in capitals, so the placeholder is matched ignoring case.
  EXPECT_FALSE(registry.ai_triggers[1].team_type_1.has_value());
  EXPECT_FALSE(registry.ai_triggers[1].enabled);

  // Diagnostics are grouped by registry, not by source: the map's missing team type comes before
  // the AI INI's script and task force rows.
  EXPECT_EQ(debug_text(registry.diagnostics),
            "[MissingDefinitionSection { registry: \"TeamTypes\", id: \"Ghosts\", source: Scenario }, "
            "MalformedScriptAction { script_id: \"Hunt\", key: 3, value: \"1\", source: FixedAimd }, "
            "MalformedTaskForceEntry { task_force_id: \"Pack\", key: 1, value: \"3 ,Tank\", source: FixedAimd }, "
            "MalformedTaskForceEntry { task_force_id: \"Pack\", key: 2, value: \"1,<none>\", source: FixedAimd }]");

  // The view presents the AI INI's state alone: one script, one read and the original Max. Its
  // diagnostics are empty although the AI INI has malformed rows.
  const auto view = registry.fixed_resolution_view();
  EXPECT_EQ(view.team_types[0].section.read_string("Max", "", 32), "3");
  EXPECT_EQ(view.scripts.size(), 1u);
  EXPECT_EQ(view.team_type_reads.size(), 1u);
  EXPECT_TRUE(view.diagnostics.empty());
}

TEST(TeamAiIniTest, MapSectionOnlyInAiIniIsMissing) {
  // The map lists Raiders but has no [Raiders] section; the one in the AI INI doesn't count for
  // the map's read.
  const auto registry =
      TeamAiIniRegistry::from_sources(ini(ai_ini_text()), ini("[TeamTypes]\n0=Raiders\n"), RulePolicy{});
  ASSERT_EQ(registry.team_type_reads.size(), 2u);
  EXPECT_FALSE(registry.team_type_reads[1].team_type.has_value());
  // Calling front() on an empty vector is undefined, so this has to stop the test first.
  ASSERT_FALSE(registry.diagnostics.empty());
  EXPECT_EQ(registry.diagnostics.front(),
            TeamAiIniDiagnostic(diagnostic::MissingDefinitionSection{"TeamTypes", "Raiders", Scenario}));
  // The failed map read leaves the earlier definition in place, together with its source.
  EXPECT_EQ(registry.team_types[0].source, FixedAimd);
}

TEST(TeamAiIniTest, MalformedTriggersAreDiagnosed) {
  struct Case {
    std::string value;
    TeamAiIniDiagnostic expected;
  };
  const std::string seventeen = "a,b,c,d,e,f," + kComparator + ",1,1,1,0,0,0,0,x,1,1";
  // The two added commas bring only empty fields, and the reported count stays 17, so the value is
  // still too short.
  const std::string empty_eighteenth = seventeen + ",,";
  const std::string short_hex(63, 'a');
  const std::string long_hex(65, 'a');
  // This one has the right length of 64 and fails only on its last character, which is no hex
  // digit.
  const std::string bad_hex = std::string(63, 'a') + "g";
  const Case cases[] = {
      {seventeen, diagnostic::MalformedAiTrigger{"T", 17, FixedAimd}},
      {empty_eighteenth, diagnostic::MalformedAiTrigger{"T", 17, FixedAimd}},
      {trigger("x", short_hex), diagnostic::MalformedAiTriggerComparison{"T", short_hex, FixedAimd}},
      {trigger("x", long_hex), diagnostic::MalformedAiTriggerComparison{"T", long_hex, FixedAimd}},
      {trigger("x", bad_hex), diagnostic::MalformedAiTriggerComparison{"T", bad_hex, FixedAimd}},
  };
  for (const Case& c : cases) {
    // With one trigger and an empty map, exactly one diagnostic can be required. The team "x" is
    // defined nowhere, and that adds no diagnostic of its own.
    const auto registry =
        TeamAiIniRegistry::from_sources(ini("[AITriggerTypes]\nT=" + c.value + "\n"), IniFile{}, RulePolicy{});
    EXPECT_TRUE(registry.ai_triggers.empty()) << c.value;
    ASSERT_EQ(registry.diagnostics.size(), 1u) << c.value;
    EXPECT_EQ(registry.diagnostics[0], c.expected) << debug_text(registry.diagnostics[0]);
  }
}

TEST(TeamAiIniTest, ComparatorDecodesHighNibbleFirst) {
  // The digits mix upper and lower case. "0a" must give 0x0a, where reading the low nibble first
  // would give 0xa0. The 60 ones fill the other 30 bytes, up to index 31.
  const std::string hex = "0aFf" + std::string(60, '1');
  const auto registry =
      TeamAiIniRegistry::from_sources(ini("[AITriggerTypes]\nT=" + trigger("x", hex) + "\n"), IniFile{}, RulePolicy{});
  ASSERT_EQ(registry.ai_triggers.size(), 1u);
  EXPECT_EQ(registry.ai_triggers[0].comparator[0], 0x0a);
  EXPECT_EQ(registry.ai_triggers[0].comparator[1], 0xff);
  EXPECT_EQ(registry.ai_triggers[0].comparator[31], 0x11);
}

TEST(TeamAiIniTest, EnablesFollowMapAndPolicy) {
  // "t1" is written in lower case to show that enable keys match trigger ids ignoring case.
  const std::string map_text = "[AITriggerTypes]\nM=" + trigger("x") + "\nN=" + trigger("y") +
                               "\n[AITriggerTypesEnable]\nM=yes\nt1=no\nGhost=yes\n";
  // Of the three triggers only T1 depends on the policy: with house team rules its "no" has no
  // effect, without them it is disabled. M and N come out the same both times.
  for (bool house_rules : {false, true}) {
    const auto registry = TeamAiIniRegistry::from_sources(ini(ai_ini_text()), ini(map_text),
                                                          RulePolicy{}.with_uses_house_team_rules(house_rules));
    ASSERT_EQ(registry.ai_triggers.size(), 3u);
    EXPECT_EQ(registry.ai_triggers[0].enabled, house_rules);  // T1, listed "no"
    EXPECT_TRUE(registry.ai_triggers[1].enabled);             // M, listed "yes"
    EXPECT_FALSE(registry.ai_triggers[2].enabled);            // N, not listed
    // Enable entries are reported after the malformed rows of the AI INI, so the unmatched Ghost
    // is the last diagnostic.
    EXPECT_EQ(registry.diagnostics.back(), TeamAiIniDiagnostic(diagnostic::UnknownAiTriggerEnable{"Ghost"}));
  }
}

TEST(TeamAiIniTest, TeamTypeNameFallsBackToTheArgument) {
  const auto registry = TeamAiIniRegistry::from_sources(
      ini("[TeamTypes]\n0=Raiders\n1=Plain\n[Raiders]\nName=Raider Team\n[Plain]\nMax=1\n"), IniFile{}, RulePolicy{});
  EXPECT_EQ(registry.team_type_name("raiders"), "Raider Team");
  // An unknown name comes back exactly as passed, trailing blanks included.
  EXPECT_EQ(registry.team_type_name("Unknown  "), "Unknown  ");
  // A known type without a Name key also returns the argument's spelling, not the stored id
  // "Plain".
  EXPECT_EQ(registry.team_type_name("PLAIN"), "PLAIN");
}

TEST(TeamAiIniTest, LongTeamTypeIdsResolveToTheirFirst24Bytes) {
  // 30 bytes: the section is named by the first 24; a later read of another
  // spelling resolves to the first read's name.
  const std::string value = "ABCDEFGHIJKLMNOPQRSTUVWXyz1234";
  const std::string name = value.substr(0, 24);
  const auto registry = TeamAiIniRegistry::from_sources(
      ini("[TeamTypes]\n0=" + value + "\n[" + name + "]\nMax=1\n"),
      ini("[TeamTypes]\n0=abcdefghijklmnopqrstuvwx\n[" + name + "]\nMax=2\n"), RulePolicy{});
  // The map's lower-case 24-byte entry merges into the type read from the 30-byte one, so there is
  // one type and its Max is the map's 2.
  ASSERT_EQ(registry.team_types.size(), 1u);
  EXPECT_EQ(registry.team_types[0].id, name);
  EXPECT_EQ(registry.team_types[0].section.read_string("Max", "", 32), "2");
  ASSERT_EQ(registry.team_type_reads.size(), 2u);
  // The read record keeps the listed value at its full 30 bytes; only the resolved id is cut to
  // 24.
  EXPECT_EQ(registry.team_type_reads[0].id, value);
  EXPECT_EQ(registry.team_type_reads[1].id, "abcdefghijklmnopqrstuvwx");
  EXPECT_TRUE(registry.diagnostics.empty()) << debug_text(registry.diagnostics);
}

TEST(TeamAiIniTest, EmptySourcesGiveEmptyRegistry) {
  const auto registry = TeamAiIniRegistry::from_sources(IniFile{}, IniFile{}, RulePolicy{});
  EXPECT_EQ(registry.fixed_counts, TeamAiRegistryCounts{});
  EXPECT_TRUE(registry.diagnostics.empty());
  EXPECT_EQ(debug_text(std::span<const TeamAiIniDiagnostic>()), "[]");
}

TEST(TeamAiIniTest, ScriptAnimationsAreCollectedOnceInByteOrder) {
  // Action 51 takes its argument as an index into the names. 51,2 occurs in both scripts but
  // counts once, 50,1 is another action, and -1 and 9 lie outside the four names, which leaves
  // indexes 0, 2 and 3.
  const auto registry = TeamAiIniRegistry::from_sources(
      ini("[ScriptTypes]\n0=A\n1=B\n[A]\n0=51,2\n1=51,0\n2=50,1\n[B]\n0=51,2\n1=51,-1\n2=51,3\n3=51,9\n"), IniFile{},
      RulePolicy{});
  const std::string_view names[] = {"SMOKE", "FIRE", "BOOM", "smoke"};
  // "smoke" repeats "SMOKE" ignoring case, so it gets a composed key.
  const std::string repeated = std::string(1, '\0') + "ANIM:3:smoke";
  // The composed key starts with a zero byte and therefore sorts ahead of BOOM and SMOKE.
  EXPECT_EQ(registry.script_anim_class_roots(names), (std::vector<std::string>{repeated, "BOOM", "SMOKE"}));
}

class TeamAiLoadTest : public room_test::RoomStoreTest {};

TEST_F(TeamAiLoadTest, LoadsTheAiIniAndLogsDiagnostics) {
  install({{"aimd.ini", room_test::bytes(ai_ini_text())}});
  const auto store = open_store();
  // Discards lines logged so far, so the check below sees only what the load itself writes.
  owner_test::take_logs();
  auto registry = TeamAiIniRegistry::load_retail(store, ini("[TeamTypes]\n0=Ghosts\n"), RulePolicy{});
  ASSERT_TRUE(registry) << registry.error().message();
  EXPECT_EQ(registry->fixed_counts, (TeamAiRegistryCounts{1, 1, 1, 1}));
  EXPECT_TRUE(owner_test::logged(owner_test::take_logs(),
                                 "WARN tilmark_rules::rules::team_ai_ini: Team AI INI diagnostic: "
                                 "MissingDefinitionSection { registry: \"TeamTypes\", id: \"Ghosts\", source: "
                                 "Scenario }"));
}

TEST_F(TeamAiLoadTest, AnAiIniWithoutTriggersFails) {
  std::string text = ai_ini_text();
  // Cuts everything from the trigger header to the end, leaving the other three registries filled.
  text.resize(text.find("[AITriggerTypes]"));
  install({{"aimd.ini", room_test::bytes(text)}});
  const auto store = open_store();
  auto registry = TeamAiIniRegistry::load_for_match(store, IniFile{}, RulePolicy{}, false);
  ASSERT_FALSE(registry);
  // The malformed rows alone don't cause the failure, since the same rows load in the test above;
  // what differs is the trigger count of 0. The message still lists them next to the counts.
  EXPECT_EQ(registry.error().message(),
            "selected AI root aimd.ini, failed structural validation: fixed_counts=TeamAiRegistryCounts { "
            "team_types: 1, scripts: 1, task_forces: 1, ai_triggers: 0 }, diagnostics=[MalformedScriptAction { "
            "script_id: \"Hunt\", key: 3, value: \"1\", source: FixedAimd }, MalformedTaskForceEntry { "
            "task_force_id: \"Pack\", key: 1, value: \"3 ,Tank\", source: FixedAimd }, MalformedTaskForceEntry { "
            "task_force_id: \"Pack\", key: 2, value: \"1,<none>\", source: FixedAimd }]");
}

}  // namespace
