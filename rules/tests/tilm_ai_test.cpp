// The built-in commander rules: the document's values, the reading rules
// and floors, and the AI view's fall-backs to the match.

#include "rules/tilm_ai.h"

#include <gtest/gtest.h>

#include <bit>

#include "rules/ini_parser.h"

namespace {

using namespace rules::tilm_ai;
using util::native_x87::NativeF64Bits;

// Copies a span into an IntList so gtest can compare it with an expected list, since std::span has
// no operator== of its own.
IntList ints(std::span<const std::int32_t> values) { return IntList(values.begin(), values.end()); }

TEST(TilmAiRules, BuiltInDocumentValues) {
  const TilmAiRules rules = TilmAiRules::from_text(builtin_document());
  EXPECT_EQ(rules.team_delays, (IntList{900, 1500, 3000}));
  EXPECT_EQ(rules.total_ai_team_cap, (IntList{45, 35, 30}));
  EXPECT_EQ(rules.allied_base_defense_counts, (IntList{30, 22, 6}));
  EXPECT_EQ(rules.soviet_base_defense_counts, (IntList{30, 24, 6}));
  EXPECT_EQ(rules.third_base_defense_counts, (IntList{30, 24, 6}));
  EXPECT_EQ(rules.ai_super_defense_probability, (IntList{100, 80, 25}));
  EXPECT_EQ(rules.disabled_disguise_detection_percent, (IntList{40, 15, 5}));
  EXPECT_EQ(rules.ai_auto_deploy_frame_delay, (IntList{5, 15, 60}));
  EXPECT_EQ(rules.extra_factory_credits, (IntList{5000, 5000, 5000}));
  EXPECT_EQ(rules.war_factory_counts, (IntList{3, 1, 1}));
  EXPECT_EQ(rules.brain, (IntList{1, 0, 0}));
  // The document gives neither of these keys, so the optionals stay empty. FallsBackToTheMatch
  // depends on that to see the match's list come through.
  EXPECT_FALSE(rules.minimum_ai_defensive_teams);
  EXPECT_FALSE(rules.maximum_ai_defensive_teams);
  // The single-precision reads of .01, .015 and .05, widened.
  ASSERT_TRUE(rules.repair_delay);
  // Comparing bits pins the precision of the read. A single has 23 fraction bits and a double 52,
  // so a widened single ends in 29 zero bits; a direct double read of .01 would fill them and fail
  // here.
  EXPECT_EQ(*rules.repair_delay, (std::vector<NativeF64Bits>{NativeF64Bits::from_bits(0x3F847AE140000000ull),
                                                             NativeF64Bits::from_bits(0x3F8EB851E0000000ull),
                                                             NativeF64Bits::from_bits(0x3FA99999A0000000ull)}));
  EXPECT_EQ(std::bit_cast<double>((*rules.repair_delay)[0].bits()), 0.009999999776482582);

  const BrainTuning& t = rules.brain_tuning;
  EXPECT_EQ(t.prior_enemy, (std::vector<std::string>{"HTNK", "MTNK", "LTNK", "E2", "E1", "INIT"}));
  EXPECT_TRUE(t.favor_units.empty());
  EXPECT_TRUE(t.multi_tactics);
  EXPECT_FALSE(t.turtle);
  EXPECT_FALSE(t.garrison);
  EXPECT_FALSE(t.blow_bridges);
  // Apart from the one switch the document turns on, it repeats the defaults.
  BrainTuning expected;
  // prior_enemy was checked above, so it is copied over to let the whole-struct compare speak for
  // the remaining fields.
  expected.prior_enemy = t.prior_enemy;
  expected.multi_tactics = true;
  EXPECT_EQ(t, expected);
}

TEST(TilmAiRules, FloorsAndListReading) {
  const TilmAiRules rules = TilmAiRules::from_text(
      "[TilmAI]\nTeamDelays=1, 2 ,x,,3\nBrain=,,\n"
      "[TilmAIBrain]\nThinkFrames=0\nStepCells=1\nScoutFrames=-5\nLabFrames=-1\nDronePercent=-1\n"
      "FavorUnits=none,HTNK,NONE,E1\nPriorEnemy= A ,B\n");
  // The pieces are "1", " 2 ", "x", "" and "3". Spaces around a number are ignored, a word reads
  // as 0 and an empty piece is dropped, which leaves four values.
  EXPECT_EQ(rules.team_delays, (IntList{1, 2, 0, 3}));
  // A key with nothing but empty pieces gives a list that is present and empty, unlike
  // total_ai_team_cap below, whose key is missing.
  EXPECT_EQ(rules.brain, IntList{});
  EXPECT_FALSE(rules.total_ai_team_cap);
  const BrainTuning& t = rules.brain_tuning;
  // Each field has its own floor: 0 becomes 1 think frame, 1 becomes 2 step cells, -5 becomes 1
  // scout frame and -1 becomes 0 lab frames. drone_percent is not raised and keeps -1.
  EXPECT_EQ(t.think_frames, 1);
  EXPECT_EQ(t.step_cells, 2);
  EXPECT_EQ(t.scout_frames, 1);
  EXPECT_EQ(t.lab_frames, 0);
  EXPECT_EQ(t.drone_percent, -1);
  // "none" is left out of the list in either case, and the order of the other names is kept.
  EXPECT_EQ(t.favor_units, (std::vector<std::string>{"HTNK", "E1"}));
  // Name pieces are not trimmed as numbers are: the space before the comma stays part of "A ".
  EXPECT_EQ(t.prior_enemy, (std::vector<std::string>{"A ", "B"}));
}

TEST(TilmAiRules, MissingSectionsGiveDefaultsAndAbsentLists) {
  EXPECT_EQ(TilmAiRules::from_text("[Other]\nx=1\n"), TilmAiRules{});
  EXPECT_EQ(TilmAiRules::from_text("[TilmAI]\nBrain=1\n").brain_tuning, BrainTuning{});
}

TEST(AiRules, FallsBackToTheMatch) {
  MatchAiLists match;
  // The match's numbers differ from the document's, so each result below shows which source it
  // came from.
  match.team_delays = {7, 8, 9};
  match.minimum_ai_defensive_teams = {1, 1, 1};
  match.ai_super_defense_probability = {11, 12, 13};
  const TilmAiRules tilm = TilmAiRules::from_text(builtin_document());

  // Without commander rules the plain accessors give the match's lists, and the tilm_ ones give
  // nothing or null.
  const AiRules plain(match);
  EXPECT_EQ(ints(plain.team_delays()), (IntList{7, 8, 9}));
  EXPECT_FALSE(plain.tilm_brain());
  EXPECT_FALSE(plain.tilm_repair_delay());
  EXPECT_EQ(plain.tilm_brain_tuning(), nullptr);
  EXPECT_FALSE(plain.tilm_base_defense_counts(0));

  const AiRules commander = AiRules::with_tilm(match, tilm);
  EXPECT_EQ(ints(commander.team_delays()), (IntList{900, 1500, 3000}));
  // The fall-back is decided list by list: the document lacks this one, so the match's value shows
  // even with commander rules present.
  EXPECT_EQ(ints(commander.minimum_ai_defensive_teams()), (IntList{1, 1, 1}));
  EXPECT_EQ(ints(commander.ai_super_defense_probability()), (IntList{100, 80, 25}));
  EXPECT_EQ(ints(*commander.tilm_brain()), (IntList{1, 0, 0}));
  EXPECT_EQ(ints(*commander.tilm_base_defense_counts(0)), (IntList{30, 22, 6}));
  EXPECT_EQ(ints(*commander.tilm_base_defense_counts(2)), (IntList{30, 24, 6}));
  // Sides 0 to 2 pick the allied, soviet and third lists; an index past either end gives nothing.
  EXPECT_FALSE(commander.tilm_base_defense_counts(3));
  EXPECT_FALSE(commander.tilm_base_defense_counts(-1));
  ASSERT_NE(commander.tilm_brain_tuning(), nullptr);
  EXPECT_TRUE(commander.tilm_brain_tuning()->multi_tactics);

  // The change is made after the view was built and still shows through it, so the view refers to
  // the match and the match must outlive it. In this mode the match's probabilities win over the
  // document's.
  match.du2_mode = true;
  EXPECT_EQ(ints(commander.ai_super_defense_probability()), (IntList{11, 12, 13}));
  EXPECT_EQ(seat_override(0), nullptr);
  EXPECT_EQ(seat_override(7), nullptr);
}

}  // namespace
