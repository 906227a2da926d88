// The launch records: the session's JSON and saved forms and their checks,
// the launch slots, the game options and the start dealing.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rules/ini_parser.h"
#include "sim/rng/sim_rng.h"
#include "sim/session/game_options.h"
#include "sim/session/launch_descriptor.h"
#include "sim/session/launch_session.h"
#include "sim/session/scenario_session.h"
#include "sim/session/start_positions.h"
#include "util/save_codec/json.h"

namespace {

using namespace sim::session;

// Seats a human on a row and leaves team, start, country and role at their defaults. Tests that
// need those set them on the returned slot before it goes into a session.
SkirmishHumanSlot human(std::uint8_t row, std::string name, std::uint8_t color = 0) {
  SkirmishHumanSlot h;
  h.raw_slot_index = row;
  h.name = std::move(name);
  h.slot.color_index = color;
  return h;
}

// The row may also be kLegacyRawSlot, which stands for a row still to be worked out when the
// session is read back.
SkirmishAiSlot computer(std::uint8_t row, AiDifficulty difficulty = AiDifficulty::Normal) {
  SkirmishAiSlot ai;
  ai.raw_slot_index = row;
  ai.difficulty = difficulty;
  return ai;
}

// A session that sets every optional part of its form.
SkirmishLaunchSession full_session() {
  // Later tests count on this shape: ann at list position 0 on row 0, the watcher at position 1 on
  // row 3, and two computers on rows 5 and 7. Changing it shifts the expected numbers and messages
  // in the tests that spoil or edit this session.
  auto watcher = human(3, "watcher", 8);
  watcher.set_observer(true);
  auto ann = human(0, "ann", 2);
  ann.slot.start_position = std::uint8_t{1};
  ann.slot.team = std::uint8_t{4};
  ann.role = PlayerRole{.group = 6};
  SkirmishLaunchOptions options;
  options.game.game_speed = 8;
  options.game.no_harvester_auto_attack = true;
  options.game.upgrade_crate_limit = 12;
  options.game.bans.france = true;
  options.teams = 2;
  options.auto_balance = true;
  options.queue = {"late", "later"};
  options.host_rules.wasm_budget = 5000;
  options.host_rules.personal_rules = "shared";
  // The 1 is a position in the human list, not a row, so the local player here is the watcher.
  auto session = SkirmishLaunchSession::from_rows({}, "duel.map", {ann, watcher}, 1,
                                                  {computer(5, AiDifficulty::Hard), computer(7)}, options);
  // These two lists are not arguments of from_rows, so they are set afterwards. Each names one of
  // the two computers by its row.
  session.mod_ai_slots = {7};
  session.original_ai_slots = {5};
  return session;
}

TEST(LaunchSession, JsonAndSavedFormsReadBackEqual) {
  const SkirmishLaunchSession session = full_session();
  auto text = launch_session_to_json(session);
  ASSERT_TRUE(text) << text.error().message();
  // The searched fragments hold no spaces, so these checks also depend on the writer's compact
  // layout. They pin the key names and nesting, which a round trip alone would not notice if
  // writer and reader changed together.
  EXPECT_NE(text->find("\"auto_balance\":true"), std::string::npos) << *text;
  EXPECT_NE(text->find(R"("host_rules":{"wasm_budget":5000,"personal_rules":"shared"})"), std::string::npos) << *text;
  EXPECT_NE(text->find("\"role\":\"Observer\""), std::string::npos) << *text;
  EXPECT_NE(text->find("\"start_position\":{\"Position\":1}"), std::string::npos) << *text;
  auto read = launch_session_from_json(*text);
  ASSERT_TRUE(read) << read.error().message() << "\n" << *text;
  // Compares the whole session, so a field that the writer drops or the reader resets shows up
  // here as long as full_session gives it a value other than its default.
  EXPECT_EQ(*read, session);

  auto bytes = launch_session_to_bytes(session);
  ASSERT_TRUE(bytes) << bytes.error().message();
  auto restored = launch_session_from_bytes(*bytes);
  ASSERT_TRUE(restored) << restored.error().message();
  EXPECT_EQ(*restored, session);
  // Bytes after the record are refused, not ignored.
  bytes->push_back(0);
  EXPECT_FALSE(launch_session_from_bytes(*bytes));

  // The defaults of a plain session leave the optional keys out.
  auto plain = launch_session_to_json(SkirmishLaunchSession::from_rows({}, std::nullopt, {human(0, "ann")}, 0, {}, {}));
  ASSERT_TRUE(plain);
  // The search is for the bare word anywhere in the text, so a player name that contained one of
  // these words would fail the check as well.
  for (const char* absent : {"mod_ai_slots", "queue", "teams", "bans", "upgrade_crate_limit", "host_rules"}) {
    EXPECT_EQ(plain->find(absent), std::string::npos) << absent << " in " << *plain;
  }
}

TEST(LaunchSession, HostRulesBecomePersonalRulesUnlessTheHostSharesARulesFile) {
  sim::session::HostRules host;
  host.terrain_deformation = true;
  host.superweapon_limit = 4;
  host.automation_allowed = true;
  // The result holds either the converted rules or an error, so it is tested before it is
  // dereferenced. A switch the host did not set, such as building_production_queue, has to come
  // out false.
  const auto rules = host.to_personal_rules();
  ASSERT_TRUE(rules);
  EXPECT_TRUE(rules->terrain_deformation);
  EXPECT_EQ(rules->superweapon_limit, 4);
  EXPECT_TRUE(rules->automation_allowed);
  EXPECT_FALSE(rules->building_production_queue);
  // Having personal_rules set is enough to refuse the conversion, even though the switches set
  // above converted without trouble a moment ago.
  host.personal_rules = "";
  const auto refused = host.to_personal_rules();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "the host shares DUVOVUZED.INI, which this version no longer plays");
  // Only the switches and numbers count for emptiness.
  EXPECT_TRUE(sim::session::HostRules{.personal_rules = "x"}.is_empty());
}

TEST(LaunchSession, ReadingResolvesLegacyRowsAndSortsTheComputers) {
  auto session = full_session();
  // Ann stands at list position 0, so her legacy row is expected to resolve to 0.
  session.humans[0].raw_slot_index = kLegacyRawSlot;
  // A legacy computer's row is its list position plus one, worked out before sorting: position 1
  // gives row 2, and the rows 9, 2, 4 are then put in order as 2, 4, 9.
  session.opponents = {computer(9), computer(kLegacyRawSlot), computer(4)};
  auto text = launch_session_to_json(session);
  ASSERT_TRUE(text);
  auto read = launch_session_from_json(*text);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->humans[0].raw_slot_index, 0);
  std::vector<std::uint8_t> rows;
  for (const auto& ai : read->opponents) rows.push_back(ai.raw_slot_index);
  EXPECT_EQ(rows, (std::vector<std::uint8_t>{2, 4, 9}));
  // Legacy computer rows count from 1 whatever the humans; row 119 is the
  // last one.
  session.opponents = {computer(kLegacyRawSlot), computer(kLegacyRawSlot), computer(119)};
  text = launch_session_to_json(session);
  ASSERT_TRUE(text);
  read = launch_session_from_json(*text);
  ASSERT_TRUE(read) << read.error().message();
  rows.clear();
  for (const auto& ai : read->opponents) rows.push_back(ai.raw_slot_index);
  EXPECT_EQ(rows, (std::vector<std::uint8_t>{1, 2, 119}));
}

TEST(LaunchSession, AComputerCountNotGivenIsTheNumberOfComputers) {
  auto session = full_session();
  // Five differs from the two computers in the list, so a count that was kept can be told apart
  // from one that was worked out.
  session.ai_player_count = 5;
  auto text = launch_session_to_json(session);
  ASSERT_TRUE(text);
  // The text is parsed into a tree so that one key can be removed or set to null without touching
  // the rest of the session.
  auto json = util::save_codec::parse_json(*text);
  ASSERT_TRUE(json);
  auto read = launch_session_from_json(*text);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->ai_player_count, 5);  // given: kept as it is
  // A missing key and an explicit null both mean that no count was given. In both rounds the
  // reader falls back to the length of the opponents list, which is 2.
  for (const bool as_null : {false, true}) {
    auto edited = *json;
    if (as_null) {
      edited["ai_player_count"] = nullptr;
    } else {
      edited.erase("ai_player_count");
    }
    auto left_out = launch_session_from_json(*util::save_codec::dump_json(edited));
    ASSERT_TRUE(left_out) << left_out.error().message();
    EXPECT_EQ(left_out->ai_player_count, 2) << as_null;
  }
}

TEST(LaunchSession, HostileSessionsAreRefusedWithClearErrors) {
  struct Case {
    const char* what;
    // A lambda without captures converts to this plain function pointer. Each one makes its change
    // to a new copy of the full session.
    void (*spoil)(SkirmishLaunchSession&);
    const char* expected;
  };
  // Each expected text names the check that answers first. Clearing the humans is reported as a
  // bad local index, since index 1 no longer points into the list. The 120 legacy computers would
  // take rows 1 to 120, and the last of these is past row 119.
  const Case cases[] = {
      {"no human", [](SkirmishLaunchSession& s) { s.humans.clear(); },
       "launch local_player_index is outside the human roster"},
      {"97 humans", [](SkirmishLaunchSession& s) { s.humans.assign(97, human(0, "crowd")); },
       "a launch session seats at most 96 humans, not 97"},
      {"local index past the humans", [](SkirmishLaunchSession& s) { s.local_player_index = 2; },
       "launch local_player_index is outside the human roster"},
      {"player group -1", [](SkirmishLaunchSession& s) { s.humans[0].role = PlayerRole{.group = -1}; },
       "native role-1 must use Observer"},
      {"row past 119", [](SkirmishLaunchSession& s) { s.opponents[0].raw_slot_index = 120; },
       "launch AI raw slot indices must be distinct and inside the Skirmish rows"},
      {"two computers on one row", [](SkirmishLaunchSession& s) { s.opponents[1].raw_slot_index = 5; },
       "launch AI raw slot indices must be distinct and inside the Skirmish rows"},
      {"120 computers by position", [](SkirmishLaunchSession& s) { s.opponents.assign(120, computer(kLegacyRawSlot)); },
       "launch AI raw slot indices must be distinct and inside the Skirmish rows"},
      {"a legacy row on a taken one",
       [](SkirmishLaunchSession& s) {
         // The legacy computer at position 1 resolves to row 2, which the first computer already
         // holds. The duplicate appears only once legacy rows are resolved, so the check has to
         // run after that step.
         s.opponents = {computer(2), computer(kLegacyRawSlot)};
       },
       "launch AI raw slot indices must be distinct and inside the Skirmish rows"},
      {"a count of 121 computers", [](SkirmishLaunchSession& s) { s.ai_player_count = 121; },
       "a launch session seats at most 120 computer players, not 121"},
      {"game speed 9", [](SkirmishLaunchSession& s) { s.options.game.game_speed = 9; }, "game speed 9 is outside 0..8"},
      {"game speed -1", [](SkirmishLaunchSession& s) { s.options.game.game_speed = -1; },
       "game speed -1 is outside 0..8"},
      {"129 queued names", [](SkirmishLaunchSession& s) { s.options.queue.assign(129, "x"); },
       "a launch session queues at most 128 names, not 129"},
      {"a map path", [](SkirmishLaunchSession& s) { s.selected_map_file = "../maps/duel.map"; },
       "the map name \"../maps/duel.map\" is not one file name under the game data"},
      {"an absolute map", [](SkirmishLaunchSession& s) { s.selected_map_file = "/duel.map"; },
       "the map name \"/duel.map\" is not one file name under the game data"},
  };
  for (const Case& c : cases) {
    // Building the session anew for each case keeps one spoiled value from hiding the next.
    SkirmishLaunchSession session = full_session();
    c.spoil(session);
    auto text = launch_session_to_json(session);
    // Writing succeeds even for a spoiled session, because these limits are enforced on reading.
    // The byte form below behaves the same way.
    ASSERT_TRUE(text) << c.what;
    auto read = launch_session_from_json(*text);
    ASSERT_FALSE(read) << c.what;
    EXPECT_EQ(read.error().message(), std::string("cannot read the launch session: ") + c.expected) << c.what;
    auto bytes = launch_session_to_bytes(session);
    ASSERT_TRUE(bytes) << c.what;
    auto restored = launch_session_from_bytes(*bytes);
    ASSERT_FALSE(restored) << c.what;
    // Both readers must give the same reason and differ only in the prefix, so a rule added to one
    // of them alone fails here.
    EXPECT_EQ(restored.error().message(), std::string("cannot restore the launch session: ") + c.expected) << c.what;
  }

  auto text = launch_session_to_json(full_session());
  ASSERT_TRUE(text);
  // Kept as a plain string so the cases below can put a new first key after the opening brace:
  // substr(1) drops the original brace and the literal supplies another.
  const std::string valid = *text;
  struct TextCase {
    std::string text;
    std::string expected;
  };
  // The valid text already contains ai_player_count, so putting it in front makes a duplicate. The
  // run of 1048577 spaces is one byte over the limit and is refused for its size.
  const TextCase texts[] = {
      {"{\"extra\":1," + valid.substr(1), "unknown field `extra`"},
      {"{\"ai_player_count\":1," + valid.substr(1), "duplicate field `ai_player_count`"},
      {std::string(1048577, ' '), "more than the 1048576 a launch session may"},
      {"[", ""},
  };
  for (const TextCase& t : texts) {
    auto read = launch_session_from_json(t.text);
    // Only the first 40 characters are printed, since one of the inputs is more than a megabyte
    // long.
    ASSERT_FALSE(read) << t.text.substr(0, 40);
    // Only a part of the message is matched here, unlike the exact comparison in the loop above.
    EXPECT_NE(read.error().message().find(t.expected), std::string::npos) << read.error().message();
  }
}

TEST(LaunchMode, TheStockTablesHoldTheRetailModes) {
  // Mode numbers outside a table give an empty result, not a default mode. The two tables differ
  // in extent: 9 exists in the first and not in the second.
  EXPECT_FALSE(SkirmishLaunchMode::stock(0));
  EXPECT_FALSE(SkirmishLaunchMode::stock(10));
  EXPECT_FALSE(SkirmishLaunchMode::stock(-1));
  EXPECT_FALSE(SkirmishLaunchMode::stock_du2(9));
  const SkirmishLaunchMode team = *SkirmishLaunchMode::stock(9);
  EXPECT_EQ(team.ui_name_key, "GUI:TeamGame");
  EXPECT_EQ(team.tooltip_key, "STT:ModeTeamGame");
  EXPECT_TRUE(team.must_ally);
  // The same number can carry different rules in the two tables: mode 2 forbids allies here and
  // allows them in the other, so a mode number means nothing without its table.
  EXPECT_FALSE(SkirmishLaunchMode::stock(2)->allies_allowed);
  EXPECT_TRUE(SkirmishLaunchMode::stock_du2(2)->allies_allowed);
  EXPECT_EQ(SkirmishLaunchMode::stock_du2(3)->override_file, "MPCoop.ini");
  // Stock mode 1 is the launch's default mode.
  EXPECT_EQ(*SkirmishLaunchMode::stock(1), SkirmishLaunchMode{});
}

TEST(LaunchSession, AllAlliedNeedsOneExplicitTeamForEveryPlayer) {
  // This lambda and the next hide the helpers of the same name at the top, because these cases
  // vary the team and not the colour or difficulty.
  const auto human = [](std::uint8_t row, LaunchTeam team, bool observer = false) {
    SkirmishHumanSlot h;
    h.raw_slot_index = row;
    h.slot.team = team;
    h.set_observer(observer);
    return h;
  };
  const auto computer = [](LaunchTeam team) {
    SkirmishAiSlot ai;
    ai.team = team;
    return ai;
  };
  // A LaunchTeam holds either a team number or NoTeam, so having no team is a stated choice of its
  // own and not a special number.
  const LaunchTeam two{std::uint8_t{2}};
  const LaunchTeam none{NoTeam{}};
  struct Case {
    std::string name;
    std::vector<SkirmishHumanSlot> humans;
    std::vector<SkirmishAiSlot> computers;
    MpModeClass mode_class;
    bool allied;
  };
  // A matching team is not enough: the cooperative case and the case without a human on row 0 both
  // give false with everyone on team 2. Observers do not count as players, so a lone observer
  // gives false, while an observer without a team does not spoil two computers that share one.
  const std::vector<Case> cases = {
      {"all in team 2", {human(0, two), human(1, two)}, {computer(two)}, MpModeClass::Battle, true},
      {"cooperative", {human(0, two), human(1, two)}, {computer(two)}, MpModeClass::Cooperative, false},
      {"no row 0", {human(2, two), human(3, two)}, {}, MpModeClass::Battle, false},
      {"a computer alone", {human(0, two)}, {computer(none)}, MpModeClass::Battle, false},
      {"only an observer", {human(0, two, true)}, {}, MpModeClass::Battle, false},
      {"computers only", {human(0, none, true)}, {computer(two), computer(two)}, MpModeClass::Battle, true},
  };
  for (const Case& c : cases) {
    SkirmishLaunchMode mode;
    mode.mode_class = c.mode_class;
    const auto s = SkirmishLaunchSession::from_rows(mode, std::nullopt, c.humans, 0, c.computers, {});
    EXPECT_EQ(s.all_allied(), c.allied) << c.name;
  }
  // Two humans on one start: the leader's team counts for both.
  SkirmishHumanSlot led = human(1, none);
  led.slot.start_position = std::uint8_t{3};
  SkirmishHumanSlot leader = human(0, two);
  leader.slot.start_position = std::uint8_t{3};
  EXPECT_TRUE(SkirmishLaunchSession::from_rows({}, std::nullopt, {led, leader}, 0, {}, {}).all_allied());
  const auto roles = SkirmishLaunchSession::from_rows({}, std::nullopt, {led, human(2, two, true), leader}, 0, {}, {})
                         .free_for_all_source_roles();
  // The observer is left out of the result, but the numbers still count its place: the leader on
  // row 0 is reported as 2, its position in the list passed in.
  ASSERT_EQ(roles.size(), 2u);
  EXPECT_EQ(roles[1].first, 2u);
  EXPECT_EQ(roles[1].second, (LaunchHumanRole{PlayerRole{2}}));
}

TEST(HouseRoster, TheRowsGiveTheRosterAndARecordedOneHoldsWhileTheyStillAgree) {
  auto empty = SkirmishLaunchSession::from_rows({}, std::nullopt, {}, 0, {}, {});
  const PreFillHouseRoster none = roster_from_rows(empty);
  EXPECT_TRUE(none.human_nodes.empty());
  // The computer list has eight entries even when no computer is seated, and unused entries are
  // marked as not valid.
  ASSERT_EQ(none.ai_slots.size(), 8u);
  EXPECT_FALSE(none.ai_slots[7].valid);

  auto one = human(3, "one", 5);
  auto two = human(1, "two", 5);
  // Both humans get the same start and so share one house, which is why three humans give only two
  // nodes below. The first number of each node is the house's colour, 1 and then 5.
  one.slot.start_position = two.slot.start_position = std::uint8_t{4};
  auto three = human(0, "three", 1);
  auto session =
      SkirmishLaunchSession::from_rows({}, std::nullopt, {one, two, three}, 0, {computer(2), computer(11)}, {});
  const PreFillHouseRoster rows = roster_from_rows(session);
  EXPECT_EQ(rows.human_nodes, (std::vector<PreFillHumanHouse>{{1, 0, false}, {5, 1, false}}));
  // The list is indexed by row, so a computer on row 11 stretches it to 12 entries. The rows in
  // between, such as row 3, stay in it as not valid.
  ASSERT_EQ(rows.ai_slots.size(), 12u);
  EXPECT_TRUE(rows.ai_slots[2].valid && rows.ai_slots[11].valid);
  EXPECT_FALSE(rows.ai_slots[3].valid);

  // A recorded roster that differs is in effect while the rows agree with
  // the moment it was taken in; the sessions still compare by it.
  PreFillHouseRoster recorded = rows;
  // Dropping the entry for row 11 is enough to make the recorded roster differ from the one the
  // rows give.
  recorded.ai_slots.pop_back();
  retain_recorded_house_roster(session, recorded);
  EXPECT_EQ(pre_fill_house_roster(session), recorded);
  EXPECT_FALSE(house_roster_is_consistent(session));
  auto text = launch_session_to_json(session);
  ASSERT_TRUE(text);
  auto read = launch_session_from_json(*text);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(pre_fill_house_roster(*read), recorded);
  EXPECT_EQ(*read, session);
  auto bytes = launch_session_to_bytes(session);
  ASSERT_TRUE(bytes);
  auto restored = launch_session_from_bytes(*bytes);
  ASSERT_TRUE(restored) << restored.error().message();
  EXPECT_EQ(restored->recorded_house_roster, session.recorded_house_roster);
  // Taking away the computer on row 11 changes what the rows give, so the recorded roster stops
  // applying and the lookup falls back to the rows.
  session.opponents.pop_back();
  EXPECT_EQ(pre_fill_house_roster(session), roster_from_rows(session));
  EXPECT_TRUE(house_roster_is_consistent(session));
  // Retaining the rows' own roster keeps nothing.
  retain_recorded_house_roster(session, roster_from_rows(session));
  EXPECT_FALSE(session.recorded_house_roster.has_value());

  // A JSON roster of more than 256 entries a list, or a tail of one house,
  // is refused.
  const std::string key = "\"pre_fill_house_roster\":";
  auto plain = launch_session_to_json(full_session());
  ASSERT_TRUE(plain);
  const auto at = plain->find(key);
  ASSERT_NE(at, std::string::npos);
  // The end is the place just past the "]}" that closes the tail list and the roster object; the 2
  // is the length of that mark. The range from at to end can then be swapped for another roster
  // with the rest of the session intact.
  const auto end = plain->find("]}", plain->find("fixed_tail", at)) + 2;
  std::string slots;
  // Writes 257 entries, one over the limit, with a comma before every entry except the first so
  // that the text stays valid JSON.
  for (int k = 0; k < 257; ++k) slots += (k ? "," : "") + std::string("[0,false]");
  const std::string big = plain->substr(0, at) + key + "{\"human_nodes\":[],\"ai_slots\":[" + slots +
                          "],\"fixed_tail\":[\"Neutral\",\"Special\"]}" + plain->substr(end);
  auto refused = launch_session_from_json(big);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "cannot read the launch session: a house roster lists at most 256 entries in each list");
  const std::string short_tail = plain->substr(0, at) + key +
                                 "{\"human_nodes\":[],\"ai_slots\":[],\"fixed_tail\":[\"Neutral\"]}" +
                                 plain->substr(end);
  EXPECT_FALSE(launch_session_from_json(short_tail));
  std::string missing = *plain;
  // The extra character takes the comma after the roster object as well. Without it the text would
  // hold two commas in a row and fail as bad JSON, not as a missing field.
  missing.erase(at, end - at + 1);
  auto no_roster = launch_session_from_json(missing);
  ASSERT_FALSE(no_roster);
  EXPECT_EQ(no_roster.error().message(), "cannot read the launch session: missing field `pre_fill_house_roster`");
}

TEST(LaunchSlots, HumanLeadersComeFirstWithFreeNamesThenTheComputers) {
  auto alice = human(2, "alice", 1);
  auto shouting = human(1, " ALICE ", 1);
  auto player = human(4, "Player", 3);
  auto computer2 = human(6, "computer2", 0);
  auto special = human(7, "special", 5);
  auto session =
      SkirmishLaunchSession::from_rows({}, std::nullopt, {alice, shouting, player, computer2, special}, 0,
                                       {computer(9, AiDifficulty::Easy), computer(10, AiDifficulty::Hard)}, {});
  const auto slots = normalized_launch_slots(session);
  std::vector<std::string> names;
  for (const auto& slot : slots) names.push_back(slot.house_name);
  // By colour, then row: computer2 (0), ALICE (1, row 1), alice (1, row 2),
  // Player (3), special (5).
  EXPECT_EQ(names,
            (std::vector<std::string>{"Player", " ALICE ", "Player1", "Player2", "Player3", "Computer1", "Computer2"}));
  // The first number is the human's position in the list, the second its place in the sorted
  // order, where computer2 has 0 and this human has 1.
  EXPECT_EQ(slots[1].sources, (std::vector<SlotSource>{{1, 1}}));
  // The stored number runs against the difficulty: Easy is 2 and Hard is 0.
  EXPECT_EQ(slots[5].difficulty, 2u);
  EXPECT_EQ(slots[6].difficulty, 0u);
  // The argument is a position in the human list: slot 2 belongs to alice, who is at position 0
  // although she sits on row 2.
  EXPECT_TRUE(slots[2].is_controlled_by(0));

  // Three players on one start share the house of the smallest row.
  auto a = human(5, "a");
  auto b = human(3, "b");
  auto c = human(8, "c");
  for (auto* h : {&a, &b, &c}) h->slot.start_position = std::uint8_t{2};
  const auto shared = normalized_launch_slots(SkirmishLaunchSession::from_rows({}, std::nullopt, {a, b, c}, 0, {}, {}));
  ASSERT_EQ(shared.size(), 1u);
  EXPECT_EQ(shared[0].house_name, "b");
  // Sources are ordered by row, not by list position: b on row 3 comes first, then a on row 5,
  // then c on row 8.
  EXPECT_EQ(shared[0].sources, (std::vector<SlotSource>{{1, 0}, {0, 1}, {2, 2}}));
}

TEST(LaunchSlots, ADescriptorRefusesTheFirstRandomChoiceLeft) {
  auto session = full_session();
  // The message counts computers from 0, so this second opponent is reported as AI slot 1.
  session.opponents[1].color_random = true;
  auto refused = MatchLaunchDescriptor::from_resolved(session);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "AI slot 1 still has a random color");
  // The computer's random colour is still set, so this also fixes the order of the checks: the
  // local player, at position 1 in the human list, is looked at before the computers.
  session.humans[1].slot.country_random = true;
  EXPECT_EQ(MatchLaunchDescriptor::from_resolved(session).error().message(), "local slot still has a random country");
}

TEST(LaunchSlots, ANetworkStartInstallsOnlyAnAdmissibleMaxAhead) {
  using sim::scenario_session::ScenarioGameMode;
  struct Case {
    ScenarioGameMode mode;
    std::optional<std::int32_t> frames;
    std::optional<std::uint32_t> installed;
    const char* error;
  };
  // A network mode may leave the frame count out; the install then succeeds and sets nothing. A
  // negative count and a mode without network play are both errors.
  const Case cases[] = {
      {ScenarioGameMode::Lan, 12, 12u, nullptr},
      {ScenarioGameMode::Ruv, std::nullopt, std::nullopt, nullptr},
      {ScenarioGameMode::Ruv, -1, std::nullopt, "a network max-ahead of -1 frames is negative"},
      {ScenarioGameMode::Skirmish, 12, std::nullopt, "network timing needs an admitted network mode"},
  };
  for (const Case& c : cases) {
    sim::scenario_session::ScenarioSession session{.game_mode = c.mode};
    MatchNetworkStart start;
    start.network_max_ahead_frames = c.frames;
    auto installed = start.install(session);
    // Checked before the outcome is looked at, so it covers the failures too: a refused install
    // must leave the session's value unset.
    EXPECT_EQ(session.network_max_ahead_frames, c.installed);
    if (c.error == nullptr) {
      EXPECT_TRUE(installed) << installed.error().message();
    } else {
      ASSERT_FALSE(installed);
      EXPECT_EQ(installed.error().message(), c.error);
    }
  }
}

TEST(GameOptions, SpeedRulesAndJsonForm) {
  struct Case {
    std::int32_t speed;
    std::uint32_t rate;
    std::int32_t ticks;
  };
  // Speeds outside 0..8 are taken as the clamp gives them.
  const Case cases[] = {{0, 0, 0}, {0, 4, 7},   {0, 5, 40}, {8, 3, 4}, {6, 2, 1},
                        {7, 4, 2}, {3, 14, 28}, {-5, 4, 7}, {9, 4, 3}, {INT32_MIN, 1, 2}};
  // The clamp shows in pairs: speed -5 at rate 4 gives 7 just as speed 0 does. INT32_MIN is there
  // so that the clamp has to happen before any arithmetic that could overflow.
  for (const Case& c : cases) {
    GameOptions options;
    options.game_speed = c.speed;
    EXPECT_EQ(options.speed_normalize(c.rate), c.ticks) << c.speed << " " << c.rate;
  }
  // The range 0..8 has a gap: 7 cannot be selected and falls to 6, while 8 stays as it is.
  EXPECT_EQ(clamp_game_speed(7), 6);
  EXPECT_EQ(clamp_game_speed(8), 8);
  EXPECT_FALSE(is_selectable_game_speed(7));
  // A limit of 1 is too small to be admitted and becomes 0, while one that is too large is cut to
  // 1024.
  EXPECT_EQ(admitted_upgrade_crate_limit(1), 0);
  EXPECT_EQ(admitted_upgrade_crate_limit(5000), 1024);

  EXPECT_EQ(GameOptions::from_multiplayer_dialog_settings(rules::ini_parser::IniFile::load_plain("")), GameOptions{});
  const GameOptions seeded = GameOptions::from_multiplayer_dialog_settings(rules::ini_parser::IniFile::load_plain(
      "[MultiplayerDialogSettings]\nMoney=2500\nGameSpeed=11\nFogOfWar=yes\nCrates=no\n"));
  EXPECT_EQ(seeded.starting_credits, 2500);
  // Seeding from the settings file neither clamps nor refuses. The speed is clamped when ticks are
  // computed, and the JSON reader below turns down values above 8.
  EXPECT_EQ(seeded.game_speed, 11);  // taken as it stands
  EXPECT_TRUE(seeded.fog_of_war);
  EXPECT_FALSE(seeded.crates);
  // The section has no key for the unit count, so the default stays.
  EXPECT_EQ(seeded.unit_count, 10);

  GameOptions options;
  options.bans.spy = true;
  options.game_speed = 8;
  auto text = util::save_codec::to_json_text(options);
  ASSERT_TRUE(text);
  auto read = game_options_from_json(*text);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(*read, options);
  options.game_speed = 12;
  // The writer accepts speed 12 without complaint; the refusal comes from the reader.
  auto refused = game_options_from_json(*util::save_codec::to_json_text(options));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "cannot read the game options: game speed 12 is outside 0..8");
}

TEST(StartPositions, GatheringSearchesForMissingStartsWithinItsBound) {
  // Number 2 is missing from the table, which leaves a gap for the search to fill when three
  // starts are asked for.
  map::waypoints::WaypointTable waypoints = {{0, {0, 3, 3}}, {1, {1, 20, 3}}, {3, {3, 9, 9}}};
  const auto bounds = NativeStartBounds::from_size(32, 32);
  sim::rng::SimRng rng(5);
  // Accepts whichever cell is probed first, so the search ends at once; the callback further down
  // turns down every cell.
  const auto somewhere = [](std::uint16_t x, std::uint16_t y) { return std::pair{x, y}; };
  auto starts = gather_start_positions_with_search(waypoints, 3, 8, bounds, rng, somewhere);
  ASSERT_TRUE(starts);
  ASSERT_EQ(starts->size(), 3u);
  EXPECT_EQ((*starts)[1].rx, 20);
  EXPECT_EQ((*starts)[2].index, 2u);  // the found cell takes the next number

  // A map without room fails after 8192 probes of two draws each.
  sim::rng::SimRng failing(5);
  // A second generator with the same seed serves as the yardstick for the draws of the failing
  // search.
  sim::rng::SimRng counted(5);
  const auto nowhere = [](std::uint16_t, std::uint16_t) {
    return std::optional<std::pair<std::uint16_t, std::uint16_t>>{};
  };
  auto none = gather_start_positions_with_search(waypoints, 4, 8, bounds, failing, nowhere);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().found, 3u);
  EXPECT_EQ(none.error().required, 4u);
  // Repeats the draws the search should have made, one range for each coordinate. Equal states at
  // the end show that the number, order and ranges of the draws match. This matters because one
  // draw more or less would shift every later result from the same generator.
  for (std::uint32_t i = 0; i < kStartSearchFailures; ++i) {
    (void)counted.next_range_u32_inclusive(0, 21);
    (void)counted.next_range_u32_inclusive(10, 21);
  }
  EXPECT_EQ(failing.state(), counted.state());
}

TEST(StartPositions, AnObserverDrawsTheFirstStartAndThePlayerJoinsIt) {
  auto watcher = human(0, "watcher");
  watcher.set_observer(true);
  const auto session =
      SkirmishLaunchSession::from_rows({}, std::nullopt, {watcher, human(1, "ann", 1), human(2, "bob", 2)}, 0, {}, {});
  const auto slots = normalized_launch_slots(session);
  const std::vector<map::waypoints::Waypoint> starts = {{0, 2, 2}, {1, 30, 30}, {2, 16, 16}};
  sim::rng::SimRng rng(3);
  // The start indexes come back in the order of the slots: the watcher, then ann, then bob.
  auto dealt = native_assign_launch_starts_from_preassignment(session, slots, starts,
                                                              native_preassign_launch_start_table(slots, 3), rng);
  ASSERT_EQ(dealt.start_indexes.size(), 3u);
  // Which start comes first depends on the generator, so the checks below are written relative to
  // it and hold for any of the three.
  const std::size_t first = dealt.start_indexes[0];
  EXPECT_EQ(dealt.start_indexes[1], first);
  EXPECT_NE(dealt.start_indexes[2], first);
  // The second player takes the start farthest from the first; from the
  // middle start both corners are as far, and the lower index wins.
  EXPECT_EQ(dealt.start_indexes[2], first == 0 ? 1u : 0u);
  // Both coordinates differ by 28, which gives a straight-line distance of about 39.6; the
  // fraction is dropped.
  EXPECT_EQ(start_distance(starts[0], starts[1]), 39);
}

TEST(StartPositions, QuickCoopAndCooperativeDealings) {
  // The starts lie on one row of cells, so nearness is easy to read: from x 2 the next is x 10, 8
  // cells away, and the others are at least 28 away.
  const std::vector<map::waypoints::Waypoint> line = {{0, 2, 2}, {1, 10, 2}, {2, 30, 2}, {3, 31, 2}};
  // Two computers, no human: the first takes the lowest start without a
  // draw, the second the start nearest to it.
  const auto computers = normalized_launch_slots(
      SkirmishLaunchSession::from_rows({}, std::nullopt, {}, 0, {computer(0), computer(1)}, {}));
  sim::rng::SimRng rng(4);
  // Saved to show that the dealing leaves the generator untouched.
  const auto before = rng.state();
  auto quick = native_assign_quick_coop_starts_from_preassignment(computers, line, StartTable(4), rng);
  ASSERT_TRUE(quick);
  EXPECT_EQ(quick->start_indexes, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(rng.state(), before);
  auto none =
      native_assign_quick_coop_starts_from_preassignment(computers, std::span(line).first(1), StartTable(1), rng);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(), "no start is left of the 1 for a quick co-op house");

  // Cooperative: two humans draw among the four human spots, the computers
  // take the free starts past them first.
  const auto coop = normalized_launch_slots(SkirmishLaunchSession::from_rows(
      {}, std::nullopt, {human(0, "ann"), human(1, "bob", 1)}, 0, {computer(2), computer(3)}, {}));
  const std::vector<map::waypoints::Waypoint> six = {{0, 2, 2}, {1, 4, 2},  {2, 6, 2},
                                                     {3, 8, 2}, {4, 10, 2}, {5, 12, 2}};
  auto dealt = native_assign_cooperative_starts_from_preassignment(coop, six, StartTable(6), 4, 2, rng);
  ASSERT_TRUE(dealt);
  // The humans' starts are drawn, so only their range and their being different can be checked,
  // while the computers' starts are fixed at 4 and 5.
  EXPECT_LT(dealt->start_indexes[0], 4u);
  EXPECT_LT(dealt->start_indexes[1], 4u);
  EXPECT_NE(dealt->start_indexes[0], dealt->start_indexes[1]);
  EXPECT_EQ(dealt->start_indexes[2], 4u);
  EXPECT_EQ(dealt->start_indexes[3], 5u);
  // No human spots: no draw, the lowest free starts in order.
  const auto quiet = rng.state();
  auto plain = native_assign_cooperative_starts_from_preassignment(coop, six, StartTable(6), 0, 2, rng);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->start_indexes, (std::vector<std::size_t>{0, 1, 2, 3}));
  EXPECT_EQ(rng.state(), quiet);
  auto crowded =
      native_assign_cooperative_starts_from_preassignment(coop, std::span(six).first(3), StartTable(3), 0, 2, rng);
  ASSERT_FALSE(crowded);
  EXPECT_EQ(crowded.error().message(), "the 3 starts do not seat the 4 houses");
}

}  // namespace
