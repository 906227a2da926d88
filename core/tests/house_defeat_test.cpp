#include "sim/house/defeat.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "path_grid_support.h"
#include "rules/rule_policy.h"
#include "rules/rules_type_references.h"
#include "rules/ruleset/rule_set.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/house/object_tracking.h"
#include "sim/house/power_system.h"
#include "sim/house/score.h"
#include "sim/lifecycle/spectator_view.h"
#include "sim/match/match.h"
#include "sim/roles/houses.h"
#include "sim/world/frame_effects.h"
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

// Each request flags the local house, the one viewpoint outside network
// modes, and never the other: by country the named one takes the named
// side, directly as asked, and unless decided a win only for an undecided
// house, while a decided one has a stopped timer started.
TEST_F(HouseDefeatTest, RequestsFlagTheViewpointsByCountryDirectlyOrUnlessDecided) {
  using sim::house::OutcomeByCountry;
  using sim::house::OutcomeDirect;
  using sim::house::OutcomeWinUnlessDecided;
  using sim::timer::CdTimer;
  rules->registry.country_index_map.try_emplace("NORTHLAND", rules::ruleset::CountryIdx{0});
  rules->registry.country_index_map.try_emplace("SOUTHMARK", rules::ruleset::CountryIdx{1});
  world.session.binary_frame = 50;
  const std::int32_t delay = rules::ruleset::native_minutes_to_frames(rules->general.savour_delay);
  const CdTimer kept{7, 3};
  const CdTimer stopped{CdTimer::kStopped, 30};
  const CdTimer started{50, delay};
  struct Case {
    const char* what;
    sim::house::PlayerOutcomeRequest request;
    std::optional<std::string> country;
    bool had_won;
    bool had_lost;
    CdTimer timer;
    bool result;
    bool won;
    bool lost;
    CdTimer after;
  };
  const std::vector<Case> cases = {
      {"own country named winner", OutcomeByCountry{true, 0}, "NORTHLAND", false, false, kept, true, true, false,
       started},
      {"another named winner", OutcomeByCountry{true, 1}, "NORTHLAND", false, false, kept, true, false, true, started},
      {"own country named loser", OutcomeByCountry{false, 0}, "NORTHLAND", false, false, kept, true, false, true,
       started},
      {"another named loser", OutcomeByCountry{false, 1}, "northland", false, false, kept, true, true, false, started},
      {"no country", OutcomeByCountry{true, 0}, std::nullopt, false, false, kept, false, false, false, kept},
      {"a country the rules lack", OutcomeByCountry{true, 0}, "ELSEWHERE", false, false, kept, false, false, false,
       kept},
      {"lose, timer kept", OutcomeDirect{true, true}, std::nullopt, false, false, kept, true, false, true, kept},
      {"win, timer set", OutcomeDirect{false, false}, std::nullopt, false, false, kept, true, true, false, started},
      {"undecided wins", OutcomeWinUnlessDecided{}, std::nullopt, false, false, kept, true, true, false, started},
      {"lost, stopped timer started", OutcomeWinUnlessDecided{}, std::nullopt, false, true, stopped, true, false, true,
       CdTimer{50, 30}},
      {"won, running timer left", OutcomeWinUnlessDecided{}, std::nullopt, true, false, kept, false, true, false, kept},
  };
  for (const Case& c : cases) {
    for (const InternedId id : {human, computer}) {
      HouseState& house = world.houses.at_mut(id);
      house.country = c.country ? std::optional(world.interner.intern(*c.country)) : std::nullopt;
      house.has_won = id == human && c.had_won;
      house.has_lost = id == human && c.had_lost;
      house.allow_win_timer = c.timer;
    }
    EXPECT_EQ(sim::house::request_player_outcome(world, *rules, c.request), c.result) << c.what;
    EXPECT_EQ(state(human).has_won, c.won) << c.what;
    EXPECT_EQ(state(human).has_lost, c.lost) << c.what;
    EXPECT_EQ(state(human).allow_win_timer, c.after) << c.what;
    EXPECT_FALSE(state(computer).has_won || state(computer).has_lost) << c.what;
    EXPECT_EQ(state(computer).allow_win_timer, c.timer) << c.what;
  }

  // The development command loses or wins straight, keeping the timer.
  world.houses.at_mut(human).has_won = false;
  world.houses.at_mut(human).has_lost = false;
  world.houses.at_mut(human).allow_win_timer = kept;
  EXPECT_TRUE(sim::house::dev_trigger_current_house_outcome(world, *rules, true));
  EXPECT_TRUE(state(human).has_lost);
  EXPECT_EQ(state(human).allow_win_timer, kept);
}

// Outside eliminations a human or player-controlled house's accepted
// outcome locks the player's input; a computer house's does not, nor any
// outcome where eliminations decide the match.
TEST_F(HouseDefeatTest, AnAcceptedOutcomeLocksInputOnlyForAPlayerOutsideEliminations) {
  struct Case {
    bool eliminations;
    bool win;
    bool of_human;
    bool locked;
  };
  for (const Case& c : {Case{false, true, true, true}, Case{false, false, true, true}, Case{false, true, false, false},
                        Case{true, true, true, false}, Case{true, false, true, false}}) {
    world.session.rule_policy = world.session.rule_policy.with_uses_elimination_results(c.eliminations);
    world.session.services.input_locked = false;
    const InternedId house = c.of_human ? human : computer;
    world.houses.at_mut(house).has_won = false;
    world.houses.at_mut(house).has_lost = false;
    ASSERT_TRUE(c.win ? sim::house::flag_house_to_win(world, *rules, house, false)
                      : sim::house::flag_house_to_lose(world, *rules, house, false));
    EXPECT_EQ(world.session.services.input_locked, c.locked) << c.eliminations << c.win << c.of_human;
  }
}

// A watched match reports the decision's verdict for the local house when
// the match is decided and the outcome is a win or the local house's own;
// otherwise only the local house's own outcome counts. The session holds
// the request, so the observer's view is refused once it is made.
TEST_F(HouseDefeatTest, AWatchedMatchReportsTheDecisionForTheLocalHouse) {
  world.session.view.watching = true;
  struct Case {
    const char* what;
    bool computer_defeated;
    InternedId house;
    bool lost;
    bool victory;
    bool defeat;
  };
  const std::vector<Case> cases = {
      {"undecided, the other's loss", false, computer, true, false, false},
      {"undecided, the other's win", false, computer, false, false, false},
      {"undecided, the local loss", false, human, true, false, true},
      {"decided, the other's win", true, computer, false, true, false},
      {"decided, the other's loss", true, computer, true, false, false},
      {"decided, the local loss", true, human, true, true, false},
  };
  for (const Case& c : cases) {
    world.houses.at_mut(computer).is_defeated = c.computer_defeated;
    world.match_outcome.victory_requested = world.match_outcome.defeat_requested = false;
    world.session.victory_requested = world.session.defeat_requested = false;
    sim::house::admit_house_outcome(world, c.house, c.lost);
    EXPECT_EQ(world.match_outcome.victory_requested, c.victory) << c.what;
    EXPECT_EQ(world.match_outcome.defeat_requested, c.defeat) << c.what;
    EXPECT_EQ(world.session.victory_requested, c.victory) << c.what;
    EXPECT_EQ(world.session.defeat_requested, c.defeat) << c.what;
  }
  EXPECT_FALSE(sim::world::lifecycle::spectator_view::observe(world));
}

class RadarSpy final : public sim::world::frame_effects::TacticalRadarBoundary {
 public:
  void set_available(const sim::world::frame_effects::ClientWorld&, const rules::ruleset::RuleSet&,
                     bool available) override {
    told.push_back(available);
  }
  std::vector<bool> told;
};

// The defeated local house is shown the map: it gets its radar and the
// radar boundary hears of it. Any other defeated house gets the clear map
// instead, and nothing is told.
TEST_F(HouseDefeatTest, TheDefeatedLocalHouseGetsItsRadarAndAnotherTheClearMap) {
  RadarSpy spy;
  sim::house::mplayer_defeated(world, *rules, computer, &spy);
  EXPECT_TRUE(state(computer).map_is_clear);
  EXPECT_FALSE(world.power_states.get(computer)->radar_available);
  EXPECT_TRUE(spy.told.empty());
  sim::house::mplayer_defeated(world, *rules, human, &spy);
  EXPECT_FALSE(state(human).map_is_clear);
  EXPECT_TRUE(world.power_states.get(human)->radar_available);
  EXPECT_EQ(spy.told, std::vector<bool>{true});
}

// In a network match whose humans are all defeated, an observer is no
// player: with only an observer human left the match is not decided.
TEST_F(HouseDefeatTest, ANetworkMatchOfDefeatedHumansIsNotDecidedByAnObserver) {
  world.session.game_mode = sim::scenario_session::ScenarioGameMode::Lan;
  world.session.network_max_ahead_frames = 15;
  const InternedId third = world.interner.intern("CHARLIE");
  ASSERT_TRUE(sim::house::add_house(world, HouseState::fresh(third, 2, std::nullopt, false, 0, 1)));
  world.houses.at_mut(human).is_defeated = true;
  const auto decision = sim::house::multiplayer_decision(world);
  ASSERT_TRUE(decision);
  EXPECT_EQ(*decision, (sim::house::MatchDecision{{human, false}}));
  world.session.observers = {human.value};
  EXPECT_FALSE(sim::house::multiplayer_decision(world));
  EXPECT_FALSE(sim::house::network_match_winners(world));
}

// A computer house defeated at the highest IQ sets off the paranoid sweep
// where the policy permits it: the computers left ally each other. Below
// that IQ, or without the rules' switch, nothing changes.
TEST_F(HouseDefeatTest, AComputerDefeatedAtTheHighestIqMakesTheOthersParanoid) {
  rules->general.allies_allowed = true;
  world.session.rule_policy =
      world.session.rule_policy.with_computer_paranoid(rules::rule_policy::ComputerParanoidPolicy::React);
  const InternedId charlie = world.interner.intern("CHARLIE");
  const InternedId delta = world.interner.intern("DELTA");
  for (const InternedId id : {charlie, delta}) {
    ASSERT_TRUE(sim::house::add_house(world, HouseState::fresh(id, 1, std::nullopt, false, 0, 1)));
  }
  struct Case {
    std::int32_t iq;
    bool paranoid;
    bool allied;
  };
  for (const Case& c :
       {Case{rules->general.max_iq_levels, true, true}, Case{rules->general.max_iq_levels - 1, true, false},
        Case{rules->general.max_iq_levels, false, false}}) {
    for (const InternedId id : {computer, charlie, delta}) {
      for (const InternedId other : {computer, charlie, delta}) {
        if (id != other) sim::house::set_alliance(world, id, other, false);
      }
    }
    world.houses.at_mut(computer).is_defeated = false;
    world.houses.at_mut(computer).current_iq = c.iq;
    rules->general.paranoid = c.paranoid;
    sim::house::mplayer_defeated(world, *rules, computer);
    EXPECT_EQ(world.house_alliances.is_allied(world.interner, charlie, delta), c.allied) << c.iq << c.paranoid;
    EXPECT_EQ(world.house_alliances.is_allied(world.interner, delta, charlie), c.allied) << c.iq << c.paranoid;
  }
}

}  // namespace
