/*
 * Checks the score rows taken from the houses at the end of a match, their JSON form and the
 * condition for taking them. The fixture registers four houses that each meet a different rule,
 * and the tests read rows from them without changing them. The snapshot goes out as JSON and is
 * read back, so writer and reader are held to the same fields.
 */
#include "sim/house/score.h"

#include <gtest/gtest.h>

#include "sim/house/houses.h"

namespace {

using namespace sim::house::score;
using sim::house::HouseState;
using sim::intern::InternedId;

class ScoreTest : public ::testing::Test {
 protected:
  sim::intern::StringInterner interner;
  sim::house::Houses houses;
  InternedId winner = interner.intern("WINNER");
  InternedId loser = interner.intern("LOSER");
  InternedId watcher = interner.intern("WATCHER");
  InternedId passive = interner.intern("PASSIVE");
  InternedId country = interner.intern("LAND");

  void SetUp() override {
    for (const InternedId id : {winner, loser, watcher, passive}) {
      // The fourth argument is false for the loser alone, which is what keeps it out of the
      // cooperative rows.
      ASSERT_TRUE(houses.register_house(HouseState::fresh(id, 0, std::nullopt, id != loser, 0, 1)));
    }
    HouseState& w = houses.at_mut(winner);
    w.country = country;
    w.stats = {.units_killed = 3, .buildings_killed = 1, .units_lost = 2, .buildings_lost = 0, .built = 7};
    w.economy.set_score(1200);
    w.tracking.active_unit_types[InternedId{99}] = 4;
    HouseState& l = houses.at_mut(loser);
    l.is_defeated = true;
    l.stats = {.units_killed = 2, .buildings_killed = 0, .units_lost = 3, .buildings_lost = 1, .built = 1};
    l.economy.set_score(-250);
    houses.at_mut(passive).multiplay_passive = true;
  }
  std::vector<std::uint32_t> observers() const { return {watcher.value}; }
};

TEST_F(ScoreTest, RowsOfAFinishedMatch) {
  const TerminalScoreSnapshot snapshot = live_score_snapshot(observers(), houses);
  // Kills and losses each add units and buildings: the winner has 3 + 1 = 4 kills, the loser 3 + 1
  // = 4 losses. The loser's -250 stays in raw_score, while score stops at 0.
  const std::vector<TerminalScoreRowSnapshot> expected = {
      {.owner = winner,
       .country = country,
       .survived = true,
       .kills = 4,
       .losses = 2,
       .built = 7,
       .raw_score = 1200,
       .score = 1200},
      {.owner = loser,
       .country = std::nullopt,
       .survived = false,
       .kills = 2,
       .losses = 4,
       .built = 1,
       .raw_score = -250,
       .score = 0},
  };
  EXPECT_EQ(snapshot.rows, expected) << "no row for the observer or the passive house";

  const std::string json = terminal_score_json(snapshot);
  EXPECT_TRUE(json.starts_with(R"({"rows":[{"owner":)" + std::to_string(winner.value) + R"(,"country":)")) << json;
  auto back = terminal_score_from_json(json);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, snapshot);
  // No snapshot and a snapshot without rows are different states and must stay distinct in the
  // text.
  EXPECT_EQ(terminal_score_json(std::nullopt), "null");
  EXPECT_EQ(terminal_score_json(TerminalScoreSnapshot{}), R"({"rows":[]})");

  const std::vector<CooperativeScoreRow> coop = cooperative_score_rows(houses);
  ASSERT_EQ(coop.size(), 2u) << "humans only";
  EXPECT_EQ(coop[0], (CooperativeScoreRow{
                         .owner = winner, .kills = 4, .losses = 2, .total_owned = 6, .score = 1200, .survived = true}));
  EXPECT_EQ(coop[1].owner, watcher);
}

TEST_F(ScoreTest, JsonRowsAsArraysAndErrors) {
  // A row may also be an array, read by position: the owner comes first and raw_score seventh.
  auto rows = terminal_score_from_json(R"({"rows":[[5,null,true,1,2,3,-4,0]],"extra":1})");
  ASSERT_TRUE(rows) << rows.error().message();
  EXPECT_EQ(rows->rows.at(0).owner, InternedId{5});
  EXPECT_EQ(rows->rows.at(0).raw_score, -4);
  // In turn these have the wrong outer type, no rows, a row lacking keys, a short array, a number
  // where a bool belongs, and text that breaks off.
  for (const char* bad : {R"([])", R"({})", R"({"rows":[{"owner":1}]})", R"({"rows":[[1,null,true]]})",
                          R"({"rows":[[1,null,1,1,2,3,4,0]]})", "{"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(terminal_score_from_json(bad));
  }
}

TEST_F(ScoreTest, TheTerminalSnapshotIsTakenOnce) {
  const TerminalScoreDue due{.multiplayer = true, .outcome_requested = true};
  EXPECT_TRUE(terminal_score_due(due, std::nullopt));
  // An empty snapshot still counts as taken, because only its presence is tested.
  EXPECT_FALSE(terminal_score_due(due, TerminalScoreSnapshot{}));
  EXPECT_FALSE(terminal_score_due({.multiplayer = false, .outcome_requested = true}, std::nullopt));
  EXPECT_FALSE(terminal_score_due({.multiplayer = true, .outcome_requested = false}, std::nullopt));
  EXPECT_FALSE(terminal_score_due(
      {.multiplayer = true, .outcome_requested = true, .network_mode = true, .skips_network_score_dialog = true},
      std::nullopt));
}

}  // namespace
