/*
 * Builds one fixed skirmish launch and one matching admitted session, captures them as a
 * blueprint, and checks what the blueprint accepts, writes, reads back and rebuilds. The tests
 * follow the record along its path: capture, validate, to_json, from_json and launch_descriptor.
 * Nothing is shared between tests, because the helpers return fresh values. Cases that need bad
 * data start from a valid capture or its JSON and edit it, so the result can be traced to that
 * edit.
 */
#include "sim/replay/blueprint.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "util/save_codec/json.h"

namespace {

using sim::replay::blueprint::AuthoredMatchStart;
using sim::replay::blueprint::CampaignLaunch;
using sim::replay::blueprint::CooperativeLaunch;
using sim::replay::blueprint::MatchStartBlueprint;
using sim::replay::blueprint::ReplayStartupExtras;
using sim::replay::blueprint::SkirmishLaunch;
using sim::scenario_session::ScenarioGameMode;
using sim::session::MpModeClass;
using sim::session::SkirmishLaunchSession;
using util::save_codec::Json;

// One human sits at index 0 and three AI opponents take rows 3, 5 and 9 with colours 4, 5 and 6.
// The tests below repeat these rows, the 7500 credits and the 2 teams as literals, so a change
// here must be carried into them.
SkirmishLaunchSession duel(MpModeClass mode_class = MpModeClass::Battle) {
  sim::session::SkirmishHumanSlot ann;
  ann.raw_slot_index = 0;
  ann.name = "ann";
  ann.slot.country = {0};
  ann.slot.color_index = 2;
  std::vector<sim::session::SkirmishAiSlot> bots(3);
  const std::uint8_t rows[] = {3, 5, 9};
  for (std::size_t i = 0; i < bots.size(); ++i) {
    bots[i].raw_slot_index = rows[i];
    bots[i].country = {1};
    bots[i].color_index = static_cast<std::uint8_t>(4 + i);
  }
  sim::session::SkirmishLaunchMode mode;
  mode.mode_class = mode_class;
  sim::session::SkirmishLaunchOptions options;
  options.game.starting_credits = 7500;
  options.teams = 2;
  // A non-empty queue lets the descriptor test show that the rebuilt session comes back without
  // it.
  options.queue = {"waiting"};
  auto session = SkirmishLaunchSession::from_rows(mode, "duel.map", {ann}, 0, bots, options);
  session.ai_player_count = 3;
  return session;
}

// The class given here must match the one given to duel(), since validate() refuses a launch whose
// mode class differs from the admitted one.
sim::replay::blueprint::AdmittedSession admitted(ScenarioGameMode game_mode = ScenarioGameMode::Skirmish,
                                                 MpModeClass mode_class = MpModeClass::Battle) {
  sim::replay::blueprint::AdmittedSession s;
  s.game_mode = game_mode;
  s.multiplayer_mode_class = mode_class;
  s.map_name = "duel.map";
  s.seed = 77;
  return s;
}

MatchStartBlueprint captured() {
  auto b = MatchStartBlueprint::capture(duel(), admitted(), ReplayStartupExtras{});
  // ASSERT macros return from a void function and cannot be used here, so a failed capture is
  // recorded as a non-fatal failure and a default blueprint is returned.
  if (!b) ADD_FAILURE() << b.error().message();
  return b.value_or(MatchStartBlueprint{});
}

// Every launch alternative has a start member, so one generic visitor serves them all. The
// explicit reference return type lets callers edit the blueprint in place; without it the lambda
// would return a copy. The launch must be present, and a reference obtained here must not be kept
// across an assignment to b.launch.
AuthoredMatchStart& start_of(MatchStartBlueprint& b) {
  return std::visit([](auto& l) -> AuthoredMatchStart& { return l.start; }, *b.launch);
}

TEST(MatchStartBlueprintTest, ACapturedSkirmishReadsBackEqualFromItsJson) {
  MatchStartBlueprint b = captured();
  ASSERT_TRUE(std::holds_alternative<SkirmishLaunch>(*b.launch));
  const AuthoredMatchStart& s = start_of(b);
  EXPECT_EQ(s.options.starting_credits, 7500);
  EXPECT_EQ(s.options.ai_players, 3);
  EXPECT_EQ(s.teams, std::optional<std::uint8_t>(2));
  EXPECT_EQ(s.constructor_roster, sim::session::pre_fill_house_roster(duel()));

  auto json = sim::replay::blueprint::to_json(b);
  // The streamed text is evaluated only when the assertion fails, so error() is not called on a
  // successful result.
  ASSERT_TRUE(json) << json.error().message();
  std::vector<std::string> keys;
  for (auto it = json->begin(); it != json->end(); ++it) keys.push_back(it.key());
  // Comparing a sequence makes the order of the keys part of the format, not just their presence.
  EXPECT_EQ(keys, (std::vector<std::string>{"admitted", "kind", "mode", "humans", "local_player_index", "opponents",
                                            "constructor_roster", "options", "teams", "quick_coop_starts",
                                            "personal_rules"}));
  EXPECT_EQ((*json)["kind"], "skirmish");
  // The dumped text is compared, so key order and value spelling count here too.
  EXPECT_EQ((*json)["mode"].dump(),
            R"({"class":"Battle","id":1,"override_file":"MPBattleMD.ini","allies_allowed":true,"must_ally":false})");
  auto read = sim::replay::blueprint::from_json(*json);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(*read, b);

  // A carry-over is written only when present, and survives the round trip.
  auto lan = admitted(ScenarioGameMode::Lan, MpModeClass::Cooperative);
  // Lan needs a multiplayer policy to stay out of the campaign kind: the table in the next test
  // has Lan with a campaign bootstrap captured as a campaign.
  lan.rule_policy = rules::rule_policy::RulePolicy::stock_multiplayer();
  auto captured_coop = MatchStartBlueprint::capture(duel(MpModeClass::Cooperative), lan, {});
  ASSERT_TRUE(captured_coop) << captured_coop.error().message();
  MatchStartBlueprint& coop = *captured_coop;
  ASSERT_TRUE(std::holds_alternative<CooperativeLaunch>(*coop.launch));
  // The record is added after capture, so the blueprint is validated again before it is written.
  // The same record on an offline cooperative launch is refused in the failed-check table.
  start_of(coop).campaign_carry_over = sim::session::CampaignCarryOver{};
  start_of(coop).campaign_carry_over->money = 900;
  ASSERT_TRUE(coop.validate()) << coop.validate().error().message();
  auto coop_json = sim::replay::blueprint::to_json(coop);
  ASSERT_TRUE(coop_json);
  EXPECT_TRUE(coop_json->contains("campaign_carry_over"));
  auto coop_read = sim::replay::blueprint::from_json(*coop_json);
  ASSERT_TRUE(coop_read) << coop_read.error().message();
  EXPECT_EQ(*coop_read, coop);
}

// The kind is compared as the index of the launch variant, so reordering its alternatives changes
// what these numbers mean.
TEST(MatchStartBlueprintTest, TheKindFollowsTheSessionsNetworkAndBootstrapAndTheModeClass) {
  using rules::rule_policy::BootstrapRuleProfile;
  struct Case {
    ScenarioGameMode game_mode;
    bool bootstrap;
    MpModeClass mode_class;
    std::size_t kind;  // skirmish, cooperative, campaign
  };
  // The bootstrap decides in the Lan rows: Battle gives 2 with the campaign profile and 0 with the
  // multiplayer one. The Skirmish rows also carry the campaign profile yet give 0 or 1, following
  // the mode class.
  const Case cases[] = {
      {ScenarioGameMode::Lan, false, MpModeClass::Battle, 2},
      {ScenarioGameMode::Lan, true, MpModeClass::Battle, 0},
      {ScenarioGameMode::Ruv, true, MpModeClass::Cooperative, 1},
      {ScenarioGameMode::Skirmish, false, MpModeClass::Battle, 0},
      {ScenarioGameMode::Skirmish, false, MpModeClass::Cooperative, 1},
  };
  for (const Case& c : cases) {
    auto session = admitted(c.game_mode, c.mode_class);
    session.rule_policy = session.rule_policy.with_bootstrap(c.bootstrap ? BootstrapRuleProfile::Multiplayer
                                                                         : BootstrapRuleProfile::Campaign);
    auto b = MatchStartBlueprint::capture(duel(c.mode_class), session, {});
    ASSERT_TRUE(b) << b.error().message();
    EXPECT_EQ(b->launch->index(), c.kind) << static_cast<int>(c.game_mode) << " " << c.bootstrap;
  }
}

TEST(MatchStartBlueprintTest, EachFailedCheckGivesItsText) {
  const std::string kind = "replay launch kind disagrees with its admitted mode";
  const std::string carry = "only a Cooperative or scripted lockstep replay can inherit a campaign record";
  const std::string seats = "invalid replay launch seats";
  // This text covers choices still marked random and opponent rows that break the order. Rows must
  // rise strictly and stay below 120, so 3, 3 and 5, 3 and a row of 120 all fail.
  const std::string choices = "invalid replay launch choices";
  struct Case {
    std::string name;
    std::function<void(MatchStartBlueprint&)> change;
    std::string error;  // empty: passes
  };
  const std::vector<Case> cases = {
      {"as captured", [](MatchStartBlueprint&) {}, ""},
      {"skirmish of cooperative class",
       [](MatchStartBlueprint& b) {
         // Both classes change together so that they still agree; what is left to refuse is a
         // skirmish alternative holding a cooperative class.
         start_of(b).mode.mode_class = MpModeClass::Cooperative;
         b.admitted.multiplayer_mode_class = MpModeClass::Cooperative;
       },
       kind},
      {"class differs from the admitted",
       [](MatchStartBlueprint& b) { start_of(b).mode.mode_class = MpModeClass::Siege; }, kind},
      {"admitted class absent", [](MatchStartBlueprint& b) { b.admitted.multiplayer_mode_class.reset(); }, kind},
      {"campaign on stock seats", [](MatchStartBlueprint& b) { b.launch = CampaignLaunch{start_of(b)}; }, kind},
      {"carry-over on a skirmish",
       [](MatchStartBlueprint& b) { start_of(b).campaign_carry_over = sim::session::CampaignCarryOver{}; }, carry},
      {"carry-over on a networked skirmish",
       [](MatchStartBlueprint& b) {
         // Being networked is not enough for a carry-over, because the launch is still a skirmish.
         b.admitted.game_mode = ScenarioGameMode::Lan;
         b.admitted.rule_policy = rules::rule_policy::RulePolicy::stock_multiplayer();
         start_of(b).campaign_carry_over = sim::session::CampaignCarryOver{};
       },
       carry},
      {"carry-over on an offline cooperative",
       [](MatchStartBlueprint& b) {
         // Class, admitted class and alternative all become cooperative, so the kind check passes
         // and the offline game mode is what the carry-over check refuses.
         start_of(b).mode.mode_class = MpModeClass::Cooperative;
         b.admitted.multiplayer_mode_class = MpModeClass::Cooperative;
         // The start is copied into the new alternative before the old one is replaced. The next
         // line calls start_of again to reach the new copy.
         b.launch = CooperativeLaunch{start_of(b)};
         start_of(b).campaign_carry_over = sim::session::CampaignCarryOver{};
       },
       carry},
      {"local player past the humans", [](MatchStartBlueprint& b) { start_of(b).local_player_index = 1; }, seats},
      {"120 seats",
       [](MatchStartBlueprint& b) {
         // 119 opponents and the one human make 120 seats, the largest count that passes. The AI
         // player option stays at 3, so it is not held to the number of opponents.
         auto& s = start_of(b);
         s.opponents.clear();
         for (std::uint8_t row = 0; row < 119; ++row) {
           s.opponents.push_back({});
           s.opponents.back().raw_slot_index = row;
         }
       },
       ""},
      {"121 seats",
       [](MatchStartBlueprint& b) {
         // 120 opponents and the human make 121 seats, one too many. Rows 0 to 119 are themselves
         // in range and in order, which leaves the seat count as the cause.
         auto& s = start_of(b);
         s.opponents.clear();
         for (std::uint8_t row = 0; row < 120; ++row) {
           s.opponents.push_back({});
           s.opponents.back().raw_slot_index = row;
         }
       },
       seats},
      {"ai players -1", [](MatchStartBlueprint& b) { start_of(b).options.ai_players = -1; }, seats},
      {"ai players 121", [](MatchStartBlueprint& b) { start_of(b).options.ai_players = 121; }, seats},
      {"human country random", [](MatchStartBlueprint& b) { start_of(b).humans[0].slot.country_random = true; },
       choices},
      {"human colour random", [](MatchStartBlueprint& b) { start_of(b).humans[0].slot.color_random = true; }, choices},
      {"opponent colour random", [](MatchStartBlueprint& b) { start_of(b).opponents[1].color_random = true; }, choices},
      {"rows 3, 3", [](MatchStartBlueprint& b) { start_of(b).opponents[1].raw_slot_index = 3; }, choices},
      {"rows 5, 3",
       [](MatchStartBlueprint& b) {
         // Cut to two opponents, the rows are distinct and in range but descend from 5 to 3, so
         // only their order is wrong.
         start_of(b).opponents.resize(2);
         start_of(b).opponents[1].raw_slot_index = 3;
         start_of(b).opponents[0].raw_slot_index = 5;
       },
       choices},
      {"row 120", [](MatchStartBlueprint& b) { start_of(b).opponents[2].raw_slot_index = 120; }, choices},
  };
  for (const Case& c : cases) {
    // A fresh capture for each case keeps one change from leaking into the next.
    MatchStartBlueprint b = captured();
    c.change(b);
    const auto valid = b.validate();
    if (c.error.empty()) {
      EXPECT_TRUE(valid) << c.name << ": " << valid.error().message();
    } else {
      ASSERT_FALSE(valid) << c.name;
      EXPECT_EQ(valid.error().message(), c.error) << c.name;
      // The descriptor runs the same checks first.
      EXPECT_FALSE(b.launch_descriptor("duel.map", {})) << c.name;
    }
  }
}

TEST(MatchStartBlueprintTest, ReadingRefusesWhatNoRecordDefines) {
  auto written = sim::replay::blueprint::to_json(captured());
  ASSERT_TRUE(written);
  struct Case {
    std::string name;
    std::function<void(Json&)> change;
    bool reads;
  };
  // Teams is optional and reads as absent when null or missing, while the other removed keys are
  // required. 256 is one past what its 8-bit field holds and must be refused, not wrapped to 0.
  // Unknown keys are refused at the top level and inside mode.
  const std::vector<Case> cases = {
      {"teams null", [](Json& j) { j["teams"] = nullptr; }, true},
      {"teams missing", [](Json& j) { j.erase("teams"); }, true},
      {"teams 256", [](Json& j) { j["teams"] = 256; }, false},
      {"quick_coop_starts missing", [](Json& j) { j.erase("quick_coop_starts"); }, false},
      {"mode without must_ally", [](Json& j) { j["mode"].erase("must_ally"); }, false},
      {"an unknown key", [](Json& j) { j["comment"] = "x"; }, false},
      {"an unknown mode key", [](Json& j) { j["mode"]["comment"] = 1; }, false},
      {"an unknown kind", [](Json& j) { j["kind"] = "duel"; }, false},
      {"launch keys without a kind", [](Json& j) { j.erase("kind"); }, false},
      {"campaign with map_houses and mode",
       [](Json& j) {
         // The mode key from the skirmish remains, so the object mixes the keys of two kinds.
         j["kind"] = "campaign";
         j["map_houses"] = Json::object();
       },
       false},
      {"negative local player", [](Json& j) { j["local_player_index"] = -1; }, false},
  };
  for (const Case& c : cases) {
    Json j = *written;
    c.change(j);
    const auto read = sim::replay::blueprint::from_json(j);
    EXPECT_EQ(read.has_value(), c.reads) << c.name;
    // The case name selects this extra check, so a new case whose name starts with "teams" must
    // expect an absent value if it reads.
    if (read && c.name.starts_with("teams")) {
      // start_of takes a mutable reference, so the const result is copied first.
      MatchStartBlueprint b = *read;
      EXPECT_EQ(start_of(b).teams, std::nullopt) << c.name;
    }
  }
  // "admitted" alone is the start of a map-only match, written back alone.
  Json alone = Json::object();
  alone["admitted"] = (*written)["admitted"];
  auto map_only = sim::replay::blueprint::from_json(alone);
  ASSERT_TRUE(map_only) << map_only.error().message();
  EXPECT_FALSE(map_only->launch);
  EXPECT_EQ(sim::replay::blueprint::to_json(*map_only)->dump(), alone.dump());
}

TEST(MatchStartBlueprintTest, TheLaunchDescriptorRebuildsTheLaunchOnTheMapFile) {
  const SkirmishLaunchSession launch = duel();
  MatchStartBlueprint b = captured();
  // The map name given here replaces the captured "duel.map". The second argument lists the
  // opponent rows to leave out of previous_tilm_slots; empty, it keeps 3, 5 and 9.
  auto d = b.launch_descriptor("other.map", {});
  ASSERT_TRUE(d) << d.error().message();
  EXPECT_EQ(d->session.selected_map_file, std::optional<std::string>("other.map"));
  EXPECT_EQ(d->session.humans, launch.humans);
  EXPECT_EQ(d->session.opponents, launch.opponents);
  EXPECT_EQ(d->session.ai_player_count, 3);
  EXPECT_EQ(d->session.options.game.starting_credits, 7500);
  EXPECT_EQ(d->session.options.teams, std::optional<std::uint8_t>(2));
  EXPECT_TRUE(d->session.options.queue.empty());
  EXPECT_FALSE(d->session.mode.random_maps_allowed);
  EXPECT_EQ(sim::session::pre_fill_house_roster(d->session), sim::session::pre_fill_house_roster(launch));
  EXPECT_EQ(d->session.previous_tilm_slots, (std::vector<std::uint8_t>{3, 5, 9}));
  EXPECT_FALSE(d->network_start);

  // Leaving out row 5 gives 3 and 9, and listing all three rows gives an empty list.
  const std::uint8_t driven[] = {5};
  EXPECT_EQ(b.launch_descriptor("duel.map", driven)->session.previous_tilm_slots, (std::vector<std::uint8_t>{3, 9}));
  const std::uint8_t all[] = {3, 5, 9};
  EXPECT_TRUE(b.launch_descriptor("duel.map", all)->session.previous_tilm_slots.empty());

  // A networked session hands its network start on.
  b.admitted.game_mode = ScenarioGameMode::Lan;
  // The policy changes along with the game mode so that the captured skirmish launch still passes
  // the kind check that launch_descriptor runs first.
  b.admitted.rule_policy = rules::rule_policy::RulePolicy::stock_multiplayer();
  b.admitted.ruv_tournament = 4;
  b.admitted.ruv_squad_lists[1] = {"north"};
  auto networked = b.launch_descriptor("duel.map", {});
  ASSERT_TRUE(networked) << networked.error().message();
  ASSERT_TRUE(networked->network_start);
  EXPECT_EQ(networked->network_start->ruv_tournament, 4);
  EXPECT_EQ(networked->network_start->ruv_squad_lists[1], std::vector<std::string>{"north"});

  // A blueprint without a launch is valid, but there is nothing to build a descriptor from, so
  // that call must fail.
  MatchStartBlueprint map_only{.admitted = admitted(), .launch = std::nullopt};
  EXPECT_TRUE(map_only.validate());
  EXPECT_FALSE(map_only.launch_descriptor("duel.map", {}));
}

}  // namespace
