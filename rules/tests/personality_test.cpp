/*
 * Checks the parsing of AI personalities and commander feedback, and the choice of a personality
 * for a house. The text goes through parse_personalities into a catalog whose entries keep the
 * order of the given names, with an implicit Standard entry appended when the list supplies none.
 * Later calls refer to entries by their index in that catalog. Warnings are checked through a
 * shared log capture, so cases that look at messages empty it first and read it after the calls
 * under test.
 */
#include "rules/personality.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "log_capture.h"

namespace {

using rules::ini_parser::IniFile;
using namespace rules::personality;

PersonalityCatalog catalog(std::string_view text, std::vector<std::string> names) {
  return parse_personalities(IniFile::from_str(text).value(), names);
}

// The whole message has to match, so any change of wording in a warning breaks these cases.
bool logged(const std::vector<std::string>& messages, std::string_view text) {
  return std::ranges::find(messages, text) != messages.end();
}

TEST(Personalities, ReadsCountriesWeightsAndLimits) {
  // The capture is shared between cases; taking its contents here drops messages left by earlier
  // ones.
  rules_test::capture_logs().take();
  // The text mixes separators, letter case and values out of range. The weight 70000 leaves BETA
  // at 100, a weight without a trigger name makes no entry, and a star between two countries opens
  // the personality to all of them.
  const PersonalityCatalog c = catalog(
      "[Rusher]\nCountry=russians  cubans\nSide=1\nTriggerDeny=trig1, Trig2\nTriggerWeight.Alpha=50\n"
      "TriggerWeight.beta=70000\nTriggerWeight.=5\nTriggerRatio=101\nTeamDelayPercent=0\nDisplayName=Rush\n"
      "[Open]\nCountry=Russians,*,Cubans\nTriggerRatio=-1\nTeamDelayPercent=1000\n"
      "[All]\nCountry=ALL\n",
      {"Rusher", "Missing", "Open", "All"});
  ASSERT_EQ(c.all().size(), 4u);  // three listed, then the implicit Standard
  EXPECT_EQ(c.len(), 3u);
  // The unlisted section Missing takes no index, so Rusher is 0, Open is 1 and All is 2.
  const PersonalityDef& rusher = *c.get(0);
  EXPECT_EQ(rusher.countries, (NameSet{"CUBANS", "RUSSIANS"}));
  EXPECT_EQ(rusher.trigger_deny, (NameSet{"TRIG1", "TRIG2"}));
  EXPECT_EQ(rusher.trigger_weights, (std::map<std::string, std::uint16_t, std::less<>>{{"ALPHA", 50}, {"BETA", 100}}));
  EXPECT_EQ(rusher.trigger_ratio, 100);
  EXPECT_EQ(rusher.team_delay_percent, 100);
  EXPECT_EQ(rusher.display_name, "Rush");
  EXPECT_TRUE(rusher.admits("cubans"));
  EXPECT_FALSE(rusher.admits("Americans"));
  // An absent set means any country, which differs from an empty set.
  EXPECT_FALSE(c.get(1)->countries);
  EXPECT_EQ(c.get(1)->team_delay_percent, 1000);
  EXPECT_FALSE(c.get(2)->countries);
  EXPECT_TRUE(c.get(3)->implicit);
  EXPECT_EQ(c.get(3)->name, "Standard");
  EXPECT_EQ(c.get(4), nullptr);
  // Rusher is left out because it lists other countries. The implicit entry at index 3 is not
  // offered either, although it has no section that could restrict it.
  EXPECT_EQ(c.candidates_for("Americans"), (std::vector<std::uint16_t>{1, 2}));

  const auto messages = rules_test::capture_logs().take_messages();
  for (std::string_view text : {
           "[AIPersonalities] names Missing, but that section is missing",
           "[Rusher] Side= is not supported; it is ignored. Write Country= with the [Countries] keys this "
           "personality may be offered to",
           "[Rusher] TriggerWeight.beta=70000 is out of range; ignored",
           "[Rusher] TriggerRatio=101 is outside 0..=100; using 100",
           "[Rusher] TeamDelayPercent=0 is outside 1..=1000; using 100",
           "[Open] TriggerRatio=-1 is outside 0..=100; using 100",
           "AIPersonalities: 3 loaded (1 with Country=, 2 any country), 2 with strategy entries",
       }) {
    EXPECT_TRUE(logged(messages, text)) << text;
  }
}

TEST(Personalities, FeedbackEntriesByNumber) {
  rules_test::capture_logs().take();
  // Entry01, Entry+1, entry1 and Entry1 all read as number 1 and their keys join into one entry.
  // Entry2 has no Key and gives nothing. Numbers 3 and 4 name the same event and only one
  // StartGame entry comes out, without a timeout.
  const PersonalityCatalog c = catalog(
      "[Talker]\nEntry01.Key=lost\nEntry+1.Video=bye\nentry1.To=allies enemies\nEntry1.Timeout=30\n"
      "Entry2.Video=lonely\nENTRY3.Key=StartGame\nEntry4.key=StartGame\nEntry4.Timeout=-5\n"
      "Entry5.Key=Dance\nEntry.Key=Lost\nEntryX.Key=Lost\n",
      {"Talker", "standard"});
  ASSERT_EQ(c.all().size(), 2u);  // "standard" has no section, so the implicit one is appended
  EXPECT_TRUE(c.get(1)->implicit);
  const PersonalityDef& talker = *c.get(0);
  ASSERT_EQ(talker.feedback.size(), 2u);
  EXPECT_EQ(talker.feedback[0],
            (FeedbackEntry{"bye", 30, FeedbackEvent::Lost,
                           FeedbackAudience{FeedbackAudience::kAllies | FeedbackAudience::kEnemies}}));
  EXPECT_EQ(talker.feedback[1], (FeedbackEntry{std::nullopt, std::nullopt, FeedbackEvent::StartGame, {}}));
  EXPECT_EQ(talker.feedback_for(FeedbackEvent::Lost).size(), 1u);
  EXPECT_TRUE(talker.feedback_for(FeedbackEvent::FirstSeen).empty());
  EXPECT_TRUE(
      logged(rules_test::capture_logs().take_messages(), "[Talker] Entry5.Key=DANCE is not a skirmish feedback event"));
}

TEST(Personalities, SparseListStillGetsTheImplicitStandard) {
  const PersonalityCatalog c = catalog("[Other]\n", {"Missing"});
  EXPECT_EQ(c.len(), 0u);
  EXPECT_TRUE(c.is_empty());
  // The implicit entry sits at index 0 and can be reached by name in any letter case, though len()
  // does not count it and candidates_for does not offer it.
  EXPECT_EQ(personality_for_house(c, "Russians", "standard", 0), 0);
  EXPECT_TRUE(c.candidates_for("Russians").empty());
}

TEST(Personalities, AudienceWeightsAndDelays) {
  rules_test::capture_logs().take();
  // An unknown word is dropped when a known one remains, but a list with no known word at all
  // falls back to everyone.
  EXPECT_EQ(parse_audience("neutral,,bogus").bits, FeedbackAudience::kNeutral);
  EXPECT_EQ(parse_audience("bogus").bits, FeedbackAudience::kEveryone);
  EXPECT_TRUE(logged(rules_test::capture_logs().take_messages(), "Entry.To=bogus is not ALLIES, ENEMIES or NEUTRAL"));
  // The audience is a bit set: 3 is 1 + 2 and so contains 2, while 1 shares no bit with 4.
  EXPECT_TRUE(FeedbackAudience{3}.contains(FeedbackAudience{2}));
  EXPECT_FALSE(FeedbackAudience{1}.contains(FeedbackAudience{4}));

  PersonalityDef def;
  def.trigger_deny = {"NOPE"};
  def.trigger_weights = {{"HALF", 50}, {"MAX", 65535}, {"SAME", 100}};
  // A denied trigger gives no weight at all. A weight of 5000, equal to the third argument, is not
  // scaled. Otherwise the percentage applies and rounds toward zero: -7 at 50 is -3.5 and gives
  // -3. Products too large for 32 bits stop at the nearest limit.
  struct Case {
    std::string trigger;
    std::int32_t weight;
    std::optional<std::int32_t> expected;
  } cases[] = {
      {"nope", 5000, std::nullopt},
      {"half", 5000, 5000},
      {"half", -7, -3},
      {"half", 300, 150},
      {"max", 2000000000, 2147483647},
      {"max", -2000000000, -2147483647 - 1},
      {"same", 9, 9},
      {"other", 9, 9},
  };
  for (const Case& c : cases) EXPECT_EQ(def.effective_weight(c.trigger, c.weight, 5000), c.expected) << c.trigger;

  EXPECT_EQ(scale_team_delay(450, 50), 225);
  // Half of 1 would round down to 0, but a delay that was positive stays at least 1.
  EXPECT_EQ(scale_team_delay(1, 50), 1);
  EXPECT_EQ(scale_team_delay(0, 100), 0);
  EXPECT_EQ(scale_team_delay(-10, 50), 1);
  EXPECT_EQ(scale_team_delay(-2147483647 - 1, 1000), 2147483647);
}

TEST(Personalities, CommanderChoosesItsOwnOrASubstitute) {
  rules_test::capture_logs().take();
  const PersonalityCatalog c = catalog(
      "[Red]\nCountry=Russians\n[Blue]\nCountry=Americans\n[Blue2]\nCountry=Americans\n", {"Red", "Blue", "Blue2"});
  EXPECT_EQ(personality_for_house(c, "Russians", std::nullopt, 0), std::nullopt);
  EXPECT_EQ(personality_for_house(c, "Russians", "Silent", 0), std::nullopt);
  EXPECT_EQ(personality_for_house(c, "russians", "RED", 0), 0);
  // Red does not serve Americans, so the choice falls on the candidates 1 and 2. The last argument
  // selects among them: 3 gives the second, as 3 mod 2 = 1 would.
  EXPECT_EQ(personality_for_house(c, "Americans", "Red", 3), 2);
  EXPECT_EQ(personality_for_house(c, "Cubans", "Red", 0), std::nullopt);
  EXPECT_EQ(personality_for_house(c, "Cubans", "Green", 0), std::nullopt);
  const auto messages = rules_test::capture_logs().take_messages();
  EXPECT_TRUE(logged(messages,
                     "Commander=Red does not list Americans in Country=; Blue2 takes the slot instead so the "
                     "commander speaks its own side"));
  EXPECT_TRUE(logged(messages,
                     "Commander=Red does not serve Cubans, and no [AIPersonalities] entry does; the house "
                     "gets none"));
  EXPECT_TRUE(logged(messages, "Commander=Green names no [AIPersonalities] entry; the house gets none"));
}

TEST(CommanderFeedback, ReadsAssignmentsAndBounds) {
  EXPECT_EQ(parse_commander_feedback(IniFile()), CommanderFeedbackRules{});
  // Low bounds are raised to 1 and 0. Both spellings of the Russians key fold to one upper-case
  // name, and the later value wins. An assignment lacking a country or a value is dropped.
  const CommanderFeedbackRules rules = parse_commander_feedback(
      IniFile::from_str("[CommanderFeedback]\nTroubleBuildingsLost=0\nTroubleQuiet=-4\nassign.Russians=Red\n"
                        "Assign.=X\nAssign.Cubans=\nASSIGN.russians=Crimson\nEnabled=no\nPersonalities=false\n")
          .value());
  EXPECT_EQ(rules.trouble_buildings_lost, 1);
  EXPECT_EQ(rules.trouble_quiet, 0);
  EXPECT_EQ(rules.assignments, (std::map<std::string, std::string>{{"RUSSIANS", "Crimson"}}));
  EXPECT_EQ(rules.assigned("Russians"), "Crimson");
  EXPECT_EQ(rules.assigned("Cubans"), std::nullopt);
  EXPECT_FALSE(rules.enabled);
  EXPECT_FALSE(rules.personalities);
}

}  // namespace
