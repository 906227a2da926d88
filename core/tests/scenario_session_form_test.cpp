// The scenario session's saved form and replay form: both carry every field
// and read back what was written; crafted input gets a clear error.

#include "sim/session/scenario_session_form.h"
#include "sim/session/session_records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "util/save_codec/entry_points.h"
#include "util/save_codec/json.h"

namespace {

using sim::scenario_session::ScenarioGameMode;
using sim::scenario_session::ScenarioSession;

// A session with every optional part present and values off their defaults.
ScenarioSession busy_session() {
  ScenarioSession saved{
      .seed = 99, .map_name = "duel.map", .theater = "TEMPERATE", .game_mode = ScenarioGameMode::Skirmish};
  // Both references name the one object being filled, so a write through either lands in the
  // returned session.
  auto& s = saved;
  auto& r = saved;
  r.multiplayer_mode_class = skirmish_modes::mp_mode_class::MpModeClass::Cooperative;
  // The highest house id in this session is 6, and the view and the start slots use 4 and 5. The
  // test of the id walk relies on that: it passes 7 as its limit and needs the unedited session to
  // be accepted.
  r.observers = {4, 6};
  s.network_max_ahead_frames = 12;
  s.network_command_timing =
      sim::command_queue::timing::NetworkCommandTiming{1, 2, 30, 9, {{0, 40}, {1, std::nullopt}}};
  s.shared_house_sources = {0, 0, 1};
  r.control_authority.delegated =
      sim::session::ControlGrantTable{{{0, 2, sim::session::ControlGrantLevel::UnitsOnly}}, 3};
  r.view = {.current_house = 4, .shared_house_source = -1, .watching = true, .observer_sidebar = true};
  s.coop_human_start_spots = 2;
  sim::session::CampaignScenarioState campaign;
  campaign.campaign_index = 1;
  campaign.restart_carry_over.globals[3] = true;
  campaign.restart_carry_over.money = 5000;
  campaign.mission_counter = 4;
  campaign.computer_difficulty = sim::session::HouseDifficulty::Hard;
  r.campaign = campaign;
  s.campaign_map_stage = 2;
  s.services.input_locked = true;
  s.services.scenario_countdown.caption = "Hold";
  // Bit 62 alone is the double 2.0. Building the value from bits gives the JSON test an exact
  // integer to look for: 1 << 62 is 4611686018427387904.
  s.carry_over_money = util::native_x87::NativeF64Bits::from_bits(std::uint64_t{1} << 62);
  s.carry_over_cap = -1;
  s.ruv_squad_lists = {{{"a", "b"}, {"c"}}};
  s.map_width = 64;
  s.map_height = 48;
  s.mp_start_waypoints = {{0, {10, 12}}, {1, {40, 30}}};
  s.waypoints = {{1, {3, 4}}, {256, {-1, 7}}};
  // Slot 70000 does not fit in 16 bits, while its house, 5, is an ordinary id. The id walk must
  // check the house and leave the slot number alone.
  s.start_slot_houses = {{0, 4}, {70000, 5}};
  // The timer has to be present here, because the test of a save without it counts the bytes it
  // takes up and then expects it to read as absent.
  s.ice_growth_timer = sim::timer::CdTimer{5, 90};
  s.tick = 300;
  s.total_sim_ms = 20000;
  s.binary_frame = 300;
  return saved;
}

TEST(ScenarioSessionFormTest, BothFormsReadBackWhatWasWrittenAndWriteTheSameAgain) {
  // The default session exercises the optional parts that are absent, and the busy one the same
  // parts filled in.
  for (const ScenarioSession& session : {ScenarioSession{}, busy_session()}) {
    // The two flags are set on a copy, so session still has them unset when the results are
    // compared with it. A form that carried either flag would make that comparison fail.
    ScenarioSession started = session;
    started.scenario_started = true;
    started.view.replay_observer = true;

    const auto bytes = sim::session::scenario_session_to_bytes(started);
    // A failed write has to end the test here, since the next step dereferences the result. The
    // same holds for the other ASSERT checks in this loop.
    ASSERT_TRUE(bytes) << bytes.error().message();
    const auto restored = sim::session::scenario_session_from_bytes(*bytes);
    ASSERT_TRUE(restored) << restored.error().message();
    // Neither form holds the started flag or the replay-observer flag.
    EXPECT_EQ(*restored, session);
    // restored has the two flags unset while started had them set, so equal bytes show both that
    // writing is repeatable and that the flags leave no trace in the output.
    EXPECT_EQ(sim::session::scenario_session_to_bytes(*restored), bytes);

    const auto text = sim::session::scenario_session_to_json(started);
    ASSERT_TRUE(text) << text.error().message();
    const auto read = sim::session::scenario_session_from_json(*text);
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_EQ(*read, session);
    EXPECT_EQ(sim::session::scenario_session_to_json(*read), text);
  }
}

// The start and end of the text are matched whole, which pins the first four and last three keys
// in their order. The checks between them look for single fragments, so they do not fix where
// those keys stand.
TEST(ScenarioSessionFormTest, TheReplayFormListsEveryKeyInOrderWithoutWhitespace) {
  const auto text = sim::session::scenario_session_to_json(busy_session());
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->starts_with(R"({"seed":99,"map_name":"duel.map","theater":"TEMPERATE","game_mode":"Skirmish",)"))
      << *text;
  EXPECT_TRUE(text->ends_with(R"(,"tick":300,"total_sim_ms":20000,"binary_frame":300})")) << *text;
  // This holds only while no string in busy_session contains a space, since the search does not
  // tell text inside quotes from layout.
  EXPECT_EQ(text->find(' '), std::string::npos);
  // Integer keys ascend numerically; the carried money is the double's bits.
  EXPECT_NE(text->find(R"("waypoints":{"1":[3,4],"256":[-1,7]})"), std::string::npos);
  // The number is 2 to the power 62, the bit pattern given to from_bits in busy_session, and not
  // the amount 2.0 that the pattern encodes.
  EXPECT_NE(text->find(R"("carry_over_money":4611686018427387904)"), std::string::npos);
  // The closing brace directly after observer_sidebar matters: it shows that the view has no key
  // for replay_observer.
  EXPECT_NE(
      text->find(R"("view":{"current_house":4,"shared_house_source":-1,"watching":true,"observer_sidebar":true})"),
      std::string::npos);
  // An absent optional is written as a key holding null rather than left out, so the list of keys
  // is the same for each session.
  const auto plain = sim::session::scenario_session_to_json(ScenarioSession{});
  ASSERT_TRUE(plain);
  EXPECT_NE(plain->find(R"("ice_growth_timer":null)"), std::string::npos);
}

// The JSON object of a session with one key replaced, removed (null value
// given as nullopt) or added.
std::string edited(const std::string& key, std::optional<std::string> value) {
  // The text is parsed, changed and dumped again, so a case differs from a valid session in one
  // key only. The replacement is itself JSON text, which is why a string value must come with its
  // own quotes.
  auto json = util::save_codec::parse_json(*sim::session::scenario_session_to_json(busy_session()));
  if (value) {
    (*json)[key] = util::save_codec::Json::parse(*value);
  } else {
    // Removing the key is not the same as setting it to null: the argument "null" is a present
    // string and takes the branch above.
    json->erase(key);
  }
  return json->dump();
}

TEST(ScenarioSessionFormTest, TheReplayReaderTakesTheLenientFormsAndRefusesBrokenOnes) {
  struct Case {
    const char* what;
    std::string text;
    std::optional<std::string> error;  // none: reads
  };
  auto array = util::save_codec::parse_json(*sim::session::scenario_session_to_json(busy_session()));
  util::save_codec::Json values = util::save_codec::Json::array();
  // An array carries no keys, so a reader can match values to fields by position alone. The values
  // are therefore copied in the order in which the object lists them.
  for (const auto& item : array->items()) values.push_back(item.value());
  util::save_codec::Json short_values = values;
  // Dropping the last value leaves 52 of the 53, which is the count the error has to report.
  short_values.erase(short_values.end() - 1);
  std::string twice = edited("tick", std::nullopt);
  // A JSON object value cannot hold one key twice, so the pair is inserted as text. Position 1 is
  // just behind the opening brace, which gives {"tick":1,"tick":1,"seed":99 and so on.
  twice.insert(1, R"("tick":1,"tick":1,)");
  // Each error text need only occur somewhere in the message. The numbers sit on the edge of their
  // ranges: 65536 is one past the largest 16-bit value and 256 one past the largest byte.
  const Case cases[] = {
      {"array form", values.dump(), std::nullopt},
      {"unknown keys of any value", edited("extra", R"({"a":[1,{"b":null}]})"), std::nullopt},
      {"ice timer absent", edited("ice_growth_timer", std::nullopt), std::nullopt},
      {"ice timer null", edited("ice_growth_timer", "null"), std::nullopt},
      {"tagged mode", edited("game_mode", R"({"Skirmish":null})"), std::nullopt},
      {"no tick", edited("tick", std::nullopt), "missing field `tick`"},
      {"tick spelled otherwise", edited("tick", std::nullopt).insert(1, R"("Tick":3,)"), "missing field `tick`"},
      {"tick twice", twice, "duplicate field `tick`"},
      {"lower-case mode", edited("game_mode", R"("skirmish")"),
       "unknown variant `skirmish`, expected one of `Campaign`, `Lan`, `Ruv`, `Skirmish`, `Other`"},
      {"numbered mode", edited("game_mode", "3"), "expected"},
      {"short array", short_values.dump(), "invalid length 52, expected struct ScenarioSession with 53 elements"},
      {"wide map", edited("map_width", "65536"), "65536"},
      {"ice growth past a byte", edited("ice_growth", "256"), "256"},
      {"negative max-ahead", edited("network_max_ahead_frames", "-1"), "network max-ahead -1 is negative"},
      {"a number", "7", "expected struct ScenarioSession"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto read = sim::session::scenario_session_from_json(c.text);
    if (!c.error) {
      ASSERT_TRUE(read) << read.error().message();
      continue;
    }
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().message().find(*c.error), std::string::npos) << read.error().message();
  }
  // The loop checks only that the accepted texts read, so the value that a null timer gives is
  // checked separately.
  EXPECT_EQ(sim::session::scenario_session_from_json(edited("ice_growth_timer", "null"))->ice_growth_timer,
            std::nullopt);
}

TEST(ScenarioSessionFormTest, CraftedSavedFormsAreRefused) {
  const auto bytes = *sim::session::scenario_session_to_bytes(busy_session());
  // seed, then the map name and theater as a u64 length and their bytes:
  // the game mode's index follows.
  const std::size_t mode_at = 8 + 8 + 8 + 8 + 9;
  // The offset is 41: 8 bytes of seed, 8 of length, 8 for "duel.map", 8 of length and 9 for
  // "TEMPERATE". Finding 3 there, the index of Skirmish when Campaign is 0, proves the right byte
  // is about to be changed.
  ASSERT_EQ(bytes[mode_at], 3);
  auto bad_mode = bytes;
  // The five modes have indexes 0 to 4, so 5 is the first value that names none of them.
  bad_mode[mode_at] = 5;
  const auto refused = sim::session::scenario_session_from_bytes(bad_mode);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message().find("invalid value: integer `5`, expected variant index 0 <= i < 5"),
            std::string::npos)
      << refused.error().message();

  const std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 1);
  EXPECT_FALSE(sim::session::scenario_session_from_bytes(cut));
  auto longer = bytes;
  // All fields can still be read from these bytes. The refusal comes from the one byte left over,
  // which the message counts.
  longer.push_back(0);
  const auto trailing = sim::session::scenario_session_from_bytes(longer);
  ASSERT_FALSE(trailing);
  EXPECT_NE(trailing.error().message().find("1 bytes follow the scenario session"), std::string::npos);
}

TEST(ScenarioSessionFormTest, ASaveFromBeforeTheIceGrowthTimerReadsWithoutIt) {
  const ScenarioSession session = busy_session();
  // The saved form has no field names, so the reader cannot tell which field is missing. Writer
  // and reader must be given the same list, or the bytes after the gap would land in the wrong
  // fields.
  const util::save_codec::FieldList lacking[] = {{"ScenarioSession", sim::session::kFieldsBeforeIceGrowthTimer}};
  const auto older = util::save_codec::serialize_older(session, lacking);
  ASSERT_TRUE(older);
  const auto current = *sim::session::scenario_session_to_bytes(session);
  // The older save lacks the timer: its option byte and its two 4-byte values.
  EXPECT_EQ(older->size() + 9, current.size());
  const auto read = sim::session::scenario_session_from_older_bytes(*older, {.lacking_fields = lacking});
  ASSERT_TRUE(read) << read.error().message();
  ScenarioSession expected = session;
  // Only the timer may differ. Comparing the whole session also shows that the fields after the
  // gap did not shift.
  expected.ice_growth_timer.reset();
  EXPECT_EQ(*read, expected);
}

TEST(ScenarioSessionFormTest, ASaveWithoutTheRulePolicyReadsZeroFlags) {
  ScenarioSession session = busy_session();
  // The older writer leaves this policy out, so nothing of it may come back when the bytes are
  // read.
  session.rule_policy = rules::rule_policy::RulePolicy::stock_multiplayer();
  static constexpr std::string_view kPolicy[] = {"rule_policy"};
  const util::save_codec::FieldList lacking[] = {{"ScenarioSession", kPolicy}};
  const auto older = util::save_codec::serialize_older(session, lacking);
  ASSERT_TRUE(older);
  const auto read = sim::session::scenario_session_from_older_bytes(*older, {.lacking_fields = lacking});
  ASSERT_TRUE(read) << read.error().message();
  // A lacking field reads from zero bytes, not the default policy.
  EXPECT_EQ(read->rule_policy.flags, 0u);
  // These two fields show that the rest of the save is still read from its proper place although
  // one field is skipped.
  EXPECT_EQ(read->seed, session.seed);
  EXPECT_EQ(read->observers, session.observers);
}

TEST(ScenarioSessionFormTest, TheViewSavesItsHouseAsAnOptionalIndex) {
  sim::session::LocalViewIdentityForm view{sim::intern::InternedId{7}, std::nullopt, true, false};
  const auto bytes = util::save_codec::serialize(view);
  ASSERT_TRUE(bytes);
  // The leading 1 marks the house as present and 7, 0, 0, 0 is its id with the low byte first. The
  // absent source takes a single 0 with no value behind it, then come watching as 1 and
  // observer_sidebar as 0.
  EXPECT_EQ(*bytes, (std::vector<std::uint8_t>{1, 7, 0, 0, 0, 0, 1, 0}));
}

TEST(ScenarioSessionFormTest, TheSavedIdsWalkChecksTheSessionsHouseIds) {
  const ScenarioSession session = busy_session();
  // Ids up to 6 are held; a start slot number of any size passes.
  EXPECT_TRUE(sim::session::check_scenario_session_ids(session, 7));
  struct Case {
    const char* what;
    void (*edit)(ScenarioSession&);
    std::string names;
  };
  // The limit is exclusive: with 7 ids held, 0 to 6 are valid and 7 is the first that is not. The
  // expected text names the struct that owns the field, so the view's house is reported under
  // LocalViewIdentity and not under ScenarioSession.
  const Case cases[] = {
      {"observer", [](ScenarioSession& s) { s.observers.push_back(7); }, "ScenarioSession field observers"},
      {"view", [](ScenarioSession& s) { s.view.current_house = 7; }, "LocalViewIdentity field current_house"},
      {"start slot house", [](ScenarioSession& s) { s.start_slot_houses[1] = 7; },
       "ScenarioSession field start_slot_houses"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case edits a fresh copy, since a bad id left over from an earlier case could be
    // reported in place of the new one.
    ScenarioSession s = session;
    c.edit(s);
    const auto walked = sim::session::check_scenario_session_ids(s, 7);
    ASSERT_FALSE(walked);
    EXPECT_NE(walked.error().message().find(c.names + " names interned id 7"), std::string::npos)
        << walked.error().message();
  }
}

}  // namespace

namespace {

TEST(SessionRecordsTest, TheViewAndTheCampaignStateChangeOnlyAsTheirWritersSay) {
  ScenarioSession session{};
  // A new session: no house, no shared source, no campaign; the policy's
  // bootstrap profile alone decides the campaign world.
  EXPECT_FALSE(session.view.current_house);
  EXPECT_FALSE(session.view.shared_house_source);
  EXPECT_EQ(sim::session::uses_campaign_world(session),
            !rules::rule_policy::uses_multiplayer_rules(session.rule_policy.bootstrap()));
  session.multiplayer_mode_class = skirmish_modes::mp_mode_class::MpModeClass::Battle;
  EXPECT_FALSE(sim::session::uses_campaign_world(session));

  // The call fails while the view is not watching, and again below when the second argument is
  // true. It then succeeds once, and a repeat returns false although observer_sidebar stays on.
  EXPECT_FALSE(sim::session::observe(session, false));
  session.view.watching = true;
  EXPECT_FALSE(sim::session::observe(session, true));
  EXPECT_TRUE(sim::session::observe(session, false));
  EXPECT_FALSE(sim::session::observe(session, false));
  EXPECT_TRUE(session.view.observer_sidebar);

  // Without a campaign the reset must do nothing, and in particular must not create one.
  session.reset_campaign_mission_counter_on_shell_exit();
  EXPECT_FALSE(session.campaign);
  session.campaign = sim::session::CampaignScenarioState{.mission_counter = 4};
  // The mode class set above is still Battle, so a present campaign state outweighs it.
  EXPECT_TRUE(sim::session::uses_campaign_world(session));
  session.reset_campaign_mission_counter_on_shell_exit();
  EXPECT_EQ(session.campaign->mission_counter, 1);
}

TEST(SessionRecordsTest, TheViewAndCampaignJsonFormsSettleAbsentKeys) {
  using sim::session::CampaignScenarioState;
  using sim::session::LocalViewIdentityForm;
  // The text lacks the optional shared_house_source, which reads as empty, and has an unknown key,
  // which is ignored. The next text lacks a plain bool, for which there is no such fallback.
  const auto view = util::save_codec::from_json_text<LocalViewIdentityForm>(
      R"({"current_house":3,"watching":true,"observer_sidebar":false,"later":1})");
  ASSERT_TRUE(view) << view.error().message();
  EXPECT_FALSE(view->shared_house_source);
  const auto unwatched =
      util::save_codec::from_json_text<LocalViewIdentityForm>(R"({"current_house":3,"observer_sidebar":false})");
  ASSERT_FALSE(unwatched);
  EXPECT_EQ(unwatched.error().message(), "missing field `watching`");
  // 128 is one past the largest signed byte.
  const auto wide = util::save_codec::from_json_text<LocalViewIdentityForm>(
      R"({"shared_house_source":128,"watching":true,"observer_sidebar":false})");
  EXPECT_FALSE(wide);

  const auto carried = *util::save_codec::to_json(sim::session::CampaignCarryOver{});
  // The carry-over is written by the real writer, so this text stays valid in its second position
  // and the only fault is the missing fifth value.
  const std::string four = "[1," + carried.dump() + R"(,2,"Hard"])";
  const auto short_campaign = util::save_codec::from_json_text<CampaignScenarioState>(four);
  ASSERT_FALSE(short_campaign);
  EXPECT_EQ(short_campaign.error().message(),
            "invalid length 4, expected struct CampaignScenarioState with 5 elements");
  const auto campaign =
      util::save_codec::from_json_text<CampaignScenarioState>("[1," + carried.dump() + R"(,2,"Hard","Easy"])");
  ASSERT_TRUE(campaign) << campaign.error().message();
  // The two difficulties in the text differ on purpose: reading Easy shows that the last position
  // was used and not the one before it.
  EXPECT_EQ(campaign->computer_difficulty, sim::session::HouseDifficulty::Easy);
}

}  // namespace
