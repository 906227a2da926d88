#include "sim/house/defeat.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "path_grid_support.h"
#include "rules/rules_type_references.h"
#include "rules/ruleset/rule_set.h"
#include "sim/entity_store.h"
#include "sim/game_entity.h"
#include "sim/house/object_tracking.h"
#include "sim/house/score.h"
#include "sim/match/match.h"
#include "sim/roles/houses.h"
#include "sim/world/simulation.h"

namespace {

using sim::entity_store::EntityCategory;
using sim::house::HouseState;
using sim::intern::InternedId;

// A skirmish of a human house and a computer house built by the
// composition root, eliminating houses that hold nothing.
class HouseDefeatTest : public ::testing::Test {
 protected:
  std::shared_ptr<rules::ruleset::RuleSet> rules = std::make_shared<rules::ruleset::RuleSet>();
  std::unique_ptr<sim::match::Match> match = sim::match::build_match_on_terrain(
      rules, path_grid_support::grid_from_rows({"....", "...."}), {0, -100, -1, 1000, 1000},
      {.seed = 1, .game_mode = sim::scenario_session::ScenarioGameMode::Skirmish});
  sim::world::Simulation& world = match->world();
  InternedId human = world.interner.intern("ALPHA");
  InternedId computer = world.interner.intern("BRAVO");
  InternedId tank = world.interner.intern("ROVER");
  InternedId trooper = world.interner.intern("TROOPER");

  void SetUp() override {
    ASSERT_TRUE(sim::house::add_house(world, HouseState::fresh(human, 0, std::nullopt, true, 0, 1)));
    ASSERT_TRUE(sim::house::add_house(world, HouseState::fresh(computer, 1, std::nullopt, false, 0, 1)));
    world.match_outcome.current_house = human;
    world.session.rule_policy = world.session.rule_policy.with_uses_elimination_results(true);
  }

  // An object of the house, registered and in the game through the houses'
  // own hooks.
  void add(std::uint64_t id, InternedId owner, EntityCategory category, InternedId type, bool dont_score = false,
           bool survivor = false) {
    sim::entity_store::GameEntity e;
    e.stable_id = id;
    e.owner = owner;
    e.category = category;
    e.type_ref = type;
    e.seldom->tracking_facts.dont_score = dont_score;
    e.seldom->nominal_survivor = survivor;
    world.substrate.store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
    sim::house::register_object(world, id);
    match->frame_roles().houses->house_added_to_game(world, id, owner);
  }
  void remove(std::uint64_t id) {
    const InternedId owner = world.substrate.store.get(id)->owner;
    auto& houses = *match->frame_roles().houses;
    if (houses.begin_house_removed_from_game(world, id, owner)) houses.finish_house_removed_from_game(world, id, owner);
    sim::house::unregister_object(world, id);
    world.substrate.store.remove(id);
  }
  const HouseState& state(InternedId id) const { return world.houses.at(id); }
  void frames(int count) {
    for (int i = 0; i < count; ++i) ASSERT_TRUE(match->advance());
  }
};

TEST_F(HouseDefeatTest, CountsFollowObjectsAddedRemovedAndTransferred) {
  add(1, computer, EntityCategory::Unit, tank);
  add(2, computer, EntityCategory::Unit, tank);
  add(3, computer, EntityCategory::Infantry, trooper);
  const auto& tracking = state(computer).tracking;
  EXPECT_EQ(tracking.vehicles, 2);
  EXPECT_EQ(tracking.infantry, 1);
  EXPECT_EQ(tracking.owned_count(0, tank), 2);
  EXPECT_EQ(tracking.active_count(0, tank), 2);
  EXPECT_EQ(tracking.active_total(), 3);
  remove(2);
  EXPECT_EQ(tracking.vehicles, 1);
  EXPECT_EQ(tracking.active_count(0, tank), 1);
  match->frame_roles().houses->transfer_registration(world, 3, computer, human);
  EXPECT_EQ(tracking.infantry, 0);
  EXPECT_EQ(state(human).tracking.infantry, 1);
  EXPECT_EQ(state(human).tracking.owned_count(1, trooper), 1);
  // An object of a house that does not exist counts nowhere.
  add(4, world.interner.intern("NOBODY"), EntityCategory::Unit, tank);
  EXPECT_EQ(tracking.vehicles, 1);
}

TEST_F(HouseDefeatTest, LastUnitLostDefeatsTheHouseAndTheLocalPlayerWins) {
  add(1, human, EntityCategory::Unit, tank);
  add(2, computer, EntityCategory::Unit, tank);
  frames(3);
  EXPECT_FALSE(state(computer).is_defeated);
  remove(2);
  frames(1);
  EXPECT_TRUE(state(computer).is_defeated);
  EXPECT_TRUE(state(computer).map_is_clear);
  EXPECT_FALSE(sim::house::house_holds_nothing(world, {}, computer));
  EXPECT_TRUE(state(human).has_won);
  EXPECT_FALSE(world.match_outcome.victory_requested);
  // The savour delay passes before the victory is admitted.
  frames(40);
  EXPECT_TRUE(world.match_outcome.victory_requested);
  EXPECT_FALSE(world.match_outcome.defeat_requested);
  EXPECT_FALSE(state(human).has_won);
  EXPECT_FALSE(sim::house::local_player_defeated(world));
  EXPECT_TRUE(sim::house::cooperative_humans_won(world));
}

TEST_F(HouseDefeatTest, TheFinishedMatchFreezesItsScore) {
  world.session.rule_policy =
      sim::scenario_session::stock_rule_policy_for_bootstrap(sim::scenario_session::ScenarioGameMode::Skirmish,
                                                             rules::rule_policy::BootstrapRuleProfile::Multiplayer)
          .with_uses_elimination_results(true);
  add(1, human, EntityCategory::Unit, tank);
  add(2, computer, EntityCategory::Unit, tank);
  world.houses.at_mut(human).economy.set_score(300);
  world.houses.at_mut(human).stats.units_killed = 1;
  world.houses.at_mut(computer).stats.units_lost = 1;
  frames(2);
  remove(2);
  frames(1);
  EXPECT_EQ(match->terminal_score_snapshot(), nullptr) << "no outcome requested yet";
  frames(40);
  ASSERT_TRUE(world.match_outcome.victory_requested);
  const auto* score = match->terminal_score_snapshot();
  ASSERT_NE(score, nullptr);
  const std::vector<sim::house::score::TerminalScoreRowSnapshot> expected = {
      {.owner = human,
       .country = std::nullopt,
       .survived = true,
       .kills = 1,
       .losses = 0,
       .built = 0,
       .raw_score = 300,
       .score = 300},
      {.owner = computer,
       .country = std::nullopt,
       .survived = false,
       .kills = 0,
       .losses = 1,
       .built = 0,
       .raw_score = 0,
       .score = 0},
  };
  EXPECT_EQ(score->rows, expected);
  // Frozen: later changes do not reach it.
  world.houses.at_mut(human).economy.set_score(900);
  frames(1);
  EXPECT_EQ(match->terminal_score_snapshot()->rows[0].raw_score, 300);
}

TEST_F(HouseDefeatTest, DontScoreAndNominalSurvivorsKeepNoHouseAlive) {
  add(1, human, EntityCategory::Unit, tank);
  add(2, computer, EntityCategory::Unit, tank, /*dont_score=*/true);
  add(3, computer, EntityCategory::Infantry, trooper, false, /*survivor=*/true);
  const auto& tracking = state(computer).tracking;
  EXPECT_EQ(tracking.active_total(), 0);
  // Counted out as they were counted in: nothing goes negative.
  remove(3);
  EXPECT_EQ(tracking.active_count(1, trooper), 0);
  EXPECT_EQ(tracking.active_total(), 0);
  frames(2);
  EXPECT_TRUE(state(computer).is_defeated);
  remove(2);
  EXPECT_EQ(tracking.active_count(0, tank), 0);
}

TEST_F(HouseDefeatTest, LocalPlayerDefeatedWhenItHoldsNothing) {
  add(2, computer, EntityCategory::Unit, tank);
  frames(2);
  EXPECT_TRUE(state(human).is_defeated);
  EXPECT_TRUE(sim::house::local_player_defeated(world));
  // The current house gets the revealed map, not the clear-map mark.
  EXPECT_FALSE(state(human).map_is_clear);
  EXPECT_TRUE(state(human).has_lost);
  frames(40);
  EXPECT_TRUE(world.match_outcome.defeat_requested);
  EXPECT_FALSE(world.match_outcome.victory_requested);
}

TEST_F(HouseDefeatTest, FlagsMoveFromPlayingToFlagged) {
  EXPECT_TRUE(sim::house::flag_house_to_win(world, *rules, computer, false));
  EXPECT_FALSE(sim::house::flag_house_to_lose(world, *rules, InternedId{999}, false));
  // A loss overrides a pending win; a win after a loss is refused.
  EXPECT_TRUE(sim::house::flag_house_to_lose(world, *rules, computer, false));
  EXPECT_FALSE(state(computer).has_won);
  EXPECT_FALSE(sim::house::flag_house_to_win(world, *rules, computer, false));
  // A house due to die cannot be flagged to lose.
  EXPECT_TRUE(sim::house::flag_house_to_die(world, human, 5));
  EXPECT_EQ(state(human).allow_win_timer, (sim::timer::CdTimer{5, 0}));
  EXPECT_FALSE(sim::house::flag_house_to_lose(world, *rules, human, false));
  EXPECT_EQ(sim::house::other_undefeated_humans(world.houses, computer), 1u);
  EXPECT_EQ(sim::house::other_undefeated_humans(world.houses, human), 0u);
}

TEST_F(HouseDefeatTest, NetworkOutcomeLandsOnATenthFrame) {
  world.session.game_mode = sim::scenario_session::ScenarioGameMode::Lan;
  world.session.network_max_ahead_frames = 15;
  world.session.binary_frame = 1003;
  rules->general.savour_delay = util::native_x87::NativeF64Bits::from_bits(0);
  ASSERT_TRUE(sim::house::flag_house_to_win(world, *rules, human, false));
  EXPECT_EQ(state(human).allow_win_timer, (sim::timer::CdTimer{1003, 17}));
}

// In a short game a house lives by its buildings and its base units: the
// rules' base-unit names that some object has had, and outside the Onyx
// form only the first three names, a name no object had keeping its place.
TEST_F(HouseDefeatTest, AShortGameCountsOnlyTheFirstThreeBaseUnitNames) {
  world.match_outcome.short_game = true;
  add(1, computer, EntityCategory::Unit, tank);
  std::size_t row = 0;
  while (rules::rules_type_references::kLists[row].key != "BaseUnit") ++row;
  struct Case {
    std::vector<std::string> base_units;
    bool alive;
  };
  const std::vector<Case> cases = {
      {{}, false},
      {{"rover"}, true},
      {{"GHOSTA", "GHOSTB", "ROVER"}, true},
      {{"GHOSTA", "GHOSTB", "GHOSTC", "ROVER"}, false},
      {{"TROOPER"}, false},
  };
  for (const Case& c : cases) {
    rules->type_references.lists[row] = c.base_units;
    const auto defeat = sim::house::defeat_rules(world, *rules);
    EXPECT_EQ(sim::house::house_holds_nothing(world, defeat, computer), !c.alive) << c.base_units.size();
  }
}

}  // namespace
