/*
 * Builds replay documents as JSON text, decodes them with ReplayLog::decode_json and checks what
 * is accepted, what is refused and with which message, and that a written log reads back equal.
 * The helpers nest: doc joins the header, the startup text and a tick list, and the startup text
 * takes in the admitted session and the generators. Seed 9 and field.map run through these pieces,
 * so the startup agrees with the header until a case alters one of them. The last test puts single
 * commands through their byte and JSON forms.
 */
#include "sim/replay/replay_log.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "sim/command/command.h"
#include "sim/command/command_json.h"
#include "sim/rng/sim_rng_saved.h"
#include "sim/session/scenario_session_form.h"
#include "util/save_codec/json.h"

namespace {

using sim::replay::replay_log::ReplayLog;
using sim::replay::replay_log::ReplayStartup;

// Must agree with startup_text: the same seed and map name, and 45 ticks a second against 22 ms,
// which is 1000 / 45 = 22.2 without its fraction. The pixel bounds are left out on purpose, so
// that a read shows their defaults.
constexpr std::string_view kHeader = R"({"version":6,"tick_hz":45,"seed":9,"map_name":"field.map","rules_hash":1})";

// The admitted session of the match start, in its replay form.
std::string admitted_text() {
  // Seed and map name repeat those of kHeader, since validate_header compares the two.
  return *sim::session::scenario_session_to_json(
      {.seed = 9, .map_name = "field.map", .game_mode = sim::scenario_session::ScenarioGameMode::Skirmish});
}

// The three generators of a startup, each in its JSON form.
std::string generators_text() {
  std::string out;
  // Each entry starts with a comma, so the whole string can follow the closing brace of the
  // blueprint directly.
  for (const std::string_view key : {"scenario_rng", "main_rng", "mapgen_rng"}) {
    out += ",\"" + std::string(key) + "\":" + *util::save_codec::to_json_text(sim::rng::SimRng(9));
  }
  return out;
}

// Both arguments go in as raw JSON. The extra text lands just before the closing brace and so has
// to begin with its own comma. The digest is 64 lower-case characters, because an upper-case one
// counts as an invalid map identity.
std::string startup_text(std::string_view version = "6", std::string_view extra = "") {
  return std::string(R"({"version":)") + std::string(version) +
         R"(,"native_id_prefix":0,"tick_ms":22,"map_hash":3,"map_payload_len":10,"map_sha256":")" +
         std::string(64, 'a') + R"(","blueprint":{"admitted":)" + admitted_text() + "}" + generators_text() +
         R"(,"initial_hash":5,"every_frame_network":false)" + std::string(extra) + "}";
}

// The tick list is raw JSON too, which lets a case pass a malformed one. Extra text follows the
// list at the top level and needs a leading comma.
std::string doc(std::string_view ticks = "[]", std::string_view extra = "") {
  return std::string(R"({"header":)") + std::string(kHeader) + R"(,"startup":)" + startup_text() + R"(,"ticks":)" +
         std::string(ticks) + std::string(extra) + "}";
}

TEST(ReplayLogTest, ADocumentReadsWithItsDefaultsAndWritesBackTheSame) {
  // The first hash is 2^64 - 1, the largest the field can hold, and the second is null. The
  // comment keys, one in a tick and one at the top level, belong to no record and must be skipped
  // with all that is nested in them.
  const std::string text = doc(
      R"([{"tick":1,"commands":[{"owner":2,"execute_tick":1,"payload":{"Move":{"entity_id":12,"target_rx":40,"target_ry":52}}}],"state_hash":18446744073709551615,"comment":"skipped"},{"tick":2,"commands":[],"state_hash":null}])",
      R"(,"comment":{"nested":[1,2]},"ending":{"state_hash":7,"terminal_score_snapshot":null})");
  auto log = ReplayLog::decode_json(text);
  ASSERT_TRUE(log) << log.error().message();
  EXPECT_EQ(log->header.pixel_conversion_bounds.width, 472);
  EXPECT_EQ(log->header.pixel_conversion_bounds.height, 448);
  ASSERT_EQ(log->ticks.size(), 2u);
  // A reader that went through a double would round this value up to 2^64 and lose it.
  EXPECT_EQ(log->ticks[0].state_hash, UINT64_MAX);
  EXPECT_FALSE(log->ticks[1].state_hash);
  EXPECT_EQ(log->ticks[0].commands[0].payload, (sim::command::Command{sim::command::Move{12, 40, 52}}));
  EXPECT_TRUE(log->initial_scenario_services.empty());
  EXPECT_TRUE(log->startup->validate_header(log->header));

  // Writing keeps what the records define: unknown keys are gone, and an empty service list or an
  // absent hash is left out instead of being written as [] or null.
  const std::string written = log->json_text();
  EXPECT_EQ(written.find("comment"), std::string::npos);
  EXPECT_EQ(written.find("initial_scenario_services"), std::string::npos);
  EXPECT_NE(written.find(R"({"tick":2,"commands":[]})"), std::string::npos) << written;
  auto again = ReplayLog::decode_json(written);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *log);
  // Writing the reread log gives the same text, so the written form is stable after one pass.
  EXPECT_EQ(again->json_text(), written);
}

// Replaces the first occurrence, so the pattern must be specific enough to hit the right place. A
// pattern that is absent fails the expectation, after which replace throws for a position past the
// end.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}
std::string with_tick_ms(std::string_view value) {
  return replaced(doc(), R"("tick_ms":22)", std::string(R"("tick_ms":)") + std::string(value));
}
// A key added to the blueprint after its admitted session.
std::string with_blueprint_key(std::string_view key) {
  // The brace in the pattern is the one that closes the blueprint. Putting the key in front of it
  // places the key inside the blueprint, behind the admitted session.
  return replaced(doc(), R"(},"scenario_rng")", "," + std::string(key) + R"(},"scenario_rng")");
}

TEST(ReplayLogTest, MalformedDocumentsAreRefusedWithTheirReason) {
  struct Case {
    std::string text;
    std::string message;
  };
  // The tick list is wrong as well, yet the version is what must be reported: it is checked before
  // the rest is decoded, so a log of another version gets the advice to record again.
  const std::string wrong_header = R"({"header":{"version":5},"ticks":"not even a list"})";
  // Numeric cases sit at or beyond the edge of their field: 4294967296 is one past the largest
  // 32-bit owner, and a tick duration of 0 or 1001 is just outside 1 to 1000. The others spoil one
  // key, name or type in a document that would otherwise read.
  const std::vector<Case> cases = {
      {wrong_header, "incompatible diagnostic replay version 5; expected 6. Record a fresh replay."},
      {std::string(R"({"header":)") + std::string(kHeader) + R"(,"startup":)" + startup_text("7") + R"(,"ticks":[]})",
       "incompatible replay startup version 7; expected 6. Record a fresh replay."},
      {doc(R"([{"tick":-1,"commands":[]}])"), "\"tick\" is not an unsigned integer"},
      {doc(R"([{"tick":1.5,"commands":[]}])"), "\"tick\" is not an unsigned integer"},
      {doc(R"([{"tick":1}])"), "missing key \"commands\""},
      {doc(R"([{"tick":1,"tick":2,"commands":[]}])"), "key \"tick\" given twice"},
      {doc(R"([{"tick":1,"commands":[],"scenario_services":null}])"), "\"scenario_services\" is not an array"},
      {doc(R"([{"tick":1,"commands":[],"scenario_services":["expire"]}])"), "unknown scenario service \"expire\""},
      {doc(R"([{"tick":1,"commands":[{"owner":2,"execute_tick":1,"payload":{"Move":{"entity_id":1,"target_rx":70000,"target_ry":0}}}]}])"),
       "\"target_rx\" is 70000, above its largest value 65535"},
      {doc(R"([{"tick":1,"commands":[{"owner":4294967296,"execute_tick":1,"payload":"ExitMatch"}]}])"),
       "\"owner\" is 4294967296, above its largest value 4294967295"},
      {doc(R"([{"tick":1,"commands":[{"owner":1,"execute_tick":1,"payload":"Jump"}]}])"),
       "unknown command kind \"Jump\""},
      {doc() + " x", "Failed to read diagnostic JSON versions"},
      {with_tick_ms("0"), "\"tick_ms\" is 0, outside 1 to 1000"},
      {with_tick_ms("1001"), "\"tick_ms\" is 1001, outside 1 to 1000"},
      {with_blueprint_key(R"("kind":"duel")"), "unknown replay launch kind \"duel\""},
      {with_blueprint_key(R"("teams":2)"), "a replay launch without \"kind\""},
  };
  for (const Case& c : cases) {
    auto log = ReplayLog::decode_json(c.text);
    ASSERT_FALSE(log) << c.text;
    // The reason is searched for within the message, which leaves room for context around it.
    EXPECT_NE(log.error().message().find(c.message), std::string::npos) << log.error().message();
  }
  // A service list kept by name.
  auto services =
      ReplayLog::decode_json(doc(R"([{"tick":1,"commands":[],"scenario_services":["expire_timed_pause"]}])"));
  ASSERT_TRUE(services) << services.error().message();
  EXPECT_EQ(services->ticks[0].scenario_services,
            std::vector{sim::replay::replay_log::ScenarioServiceInput::ExpireTimedPause});
}

TEST(ReplayLogTest, ADocumentOfTooManyValuesIsRefusedWhileItIsRead) {
  // A key no record defines still costs its values as the text is read.
  std::string many = std::string(R"({"header":)") + std::string(kHeader) + R"(,"ticks":[],"padding":[0)";
  // With the 0 already in the list this makes 4194304 + 1 numbers, one over the limit even before
  // the other values are counted. At two bytes a value the text stays near 8 MiB.
  for (std::size_t i = 0; i < sim::replay::replay_log::kMaxReplayValues; ++i) many += ",0";
  many += "]}";
  auto log = ReplayLog::decode_json(many);
  ASSERT_FALSE(log);
  EXPECT_EQ(log.error().message(),
            "Failed to read diagnostic JSON versions: more than 4194304 JSON values held at once");
}

TEST(ReplayLogTest, TheStartupIsCheckedAgainstTheHeaderInOrder) {
  auto base = ReplayLog::decode_json(doc());
  ASSERT_TRUE(base);
  struct Case {
    void (*change)(ReplayLog&);
    std::string message;
  };
  // The seed case writes 2^32 to both the session and the header, and is still refused as a
  // disagreement. The digest case changes only the letter case of one digit.
  const std::vector<Case> cases = {
      {[](ReplayLog& l) { l.startup->native_id_prefix.reset(); },
       "replay lacks its native-ID startup prefix; record a fresh match"},
      {[](ReplayLog& l) { l.startup->tick_ms = 23; }, "replay tick duration/header disagree"},
      {[](ReplayLog& l) { l.header.tick_hz = 0; }, "replay tick duration/header disagree"},
      {[](ReplayLog& l) { l.header.seed = l.startup->blueprint.admitted.seed = 1ull << 32; },
       "replay seed/header disagree"},
      {[](ReplayLog& l) { l.header.map_name = "other.map"; }, "replay map/header disagree"},
      {[](ReplayLog& l) { l.startup->map_payload_len = 0; }, "invalid replay map identity"},
      {[](ReplayLog& l) { l.startup->map_sha256[3] = 'A'; }, "invalid replay map identity"},
      {[](ReplayLog& l) { l.startup->blueprint.admitted.tick = 1; }, "replay startup is not frame zero"},
      {[](ReplayLog& l) { l.header.pixel_conversion_bounds.width = 1; }, "replay pixel bounds/header disagree"},
      // The blueprint's own checks come last: a launch on a session that
      // names no mode class.
      {[](ReplayLog& l) { l.startup->blueprint.launch = sim::replay::blueprint::SkirmishLaunch{}; },
       "replay launch kind disagrees with its admitted mode"},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy, so that one change cannot hide behind an earlier one.
    ReplayLog changed = *base;
    c.change(changed);
    auto checked = changed.startup->validate_header(changed.header);
    ASSERT_FALSE(checked) << c.message;
    EXPECT_EQ(checked.error().message(), c.message);
  }
  // The document is valid but has no ending, and a standalone replay needs one to compare its last
  // state with.
  EXPECT_EQ(base->standalone_startup().error().message(), "diagnostic replay has no completed endpoint");
  ReplayLog bare(base->header);
  EXPECT_EQ(bare.standalone_startup().error().message(),
            "diagnostic log has no standalone startup; record a fresh authored match");
}

TEST(CommandTest, TheSavedFormRoundTripsAndRefusesBadBytes) {
  using namespace sim::command;
  // Fields are owner, execute tick and payload. The values include the largest tick, entity id and
  // cell coordinate, and an attack-move with only a target or only a destination, so that presence
  // flags are tried both ways.
  const std::vector<CommandEnvelope> envelopes = {
      {3, 9, Move{12, 40, 52}},
      {3, 9, MoveToObject{12, 13}},
      {4, 1, Stop{7}},
      {4, UINT64_MAX, Attack{1, 2}},
      {5, 2, ForceAttackCell{1, 65535, 0}},
      {6, 3, ExitMatch{}},
      {7, 4, AttackMove{9, std::nullopt, sim::combat::attack_target::CellTarget{3, 4}}},
      {7, 4, AttackMove{9, sim::combat::attack_target::EntityTarget{5}, std::nullopt}},
      {7, 5, Guard{9, sim::combat::attack_target::EntityTarget{UINT64_MAX}}},
      {7, 6,
       MegaMission{9, rules::mission_data::MissionType::Capture, std::nullopt,
                   sim::combat::attack_target::EntityTarget{2}}},
      {0, 7, SynchronizedRecord{CommandRecord{{14, 0, 1, 9}}}},
      {1, 8, PlanningRecord{CommandRecord{{43, 0, 1, 9, 0, 0, 0, 255}}}},
  };
  for (const CommandEnvelope& e : envelopes) {
    const auto bytes = encode(e);
    auto back = decode(bytes);
    ASSERT_TRUE(back) << kind_name(e.payload);
    EXPECT_EQ(*back, e);
    auto json = command_json::read_envelope(command_json::write_envelope(e));
    ASSERT_TRUE(json);
    EXPECT_EQ(*json, e);
    // One byte less must be refused for each of these kinds, which shows that the decoder checks
    // the length before its last field.
    auto cut = decode(std::span(bytes).first(bytes.size() - 1));
    EXPECT_FALSE(cut);
  }
  // The envelope is 4 bytes of owner, 8 of tick and 4 of kind; ExitMatch adds none.
  EXPECT_EQ(encode({6, 3, ExitMatch{}}).size(), 16u);
  std::vector<std::uint8_t> unknown = encode({6, 3, ExitMatch{}});
  // The kind starts at byte 4 + 8 = 12, low byte first. Index 48 is the first one past the last
  // kind.
  unknown[12] = 48;
  EXPECT_EQ(decode(unknown).error().message(), "invalid command kind 48: expected variant index 0 <= i < 48");
  // A record is its 111 bytes; a target its presence byte, kind and fields.
  EXPECT_EQ(encode({0, 7, SynchronizedRecord{}}).size(), 16u + 111u);
  // After the 16 envelope bytes come the entity id, the presence byte, the target kind and two
  // 16-bit coordinates, 33 bytes in all.
  EXPECT_EQ(encode({7, 5, Guard{9, sim::combat::attack_target::CellTarget{1, 2}}}).size(), 16u + 8u + 1u + 4u + 4u);
  std::vector<std::uint8_t> marker = encode({7, 5, Guard{9, std::nullopt}});
  // An absent target is a lone presence byte of 0 at the very end, so this overwrites the marker
  // itself.
  marker.back() = 2;
  EXPECT_EQ(decode(marker).error().message(), "invalid target marker 2: expected 0 or 1");
  std::vector<std::uint8_t> mission =
      encode({7, 6, MegaMission{9, rules::mission_data::MissionType::Sleep, std::nullopt, std::nullopt}});
  // The mission follows the 8-byte entity id, at 16 + 8 = 24. Value 32 is the first above the
  // range.
  mission[24] = 32;
  EXPECT_EQ(decode(mission).error().message(), "invalid mission 32: expected -1 <= mission <= 31");
  EXPECT_EQ(megamission_actor(MegaMission{4, {}, std::nullopt, std::nullopt}), 4u);
  EXPECT_FALSE(megamission_actor(SynchronizedRecord{}));
  // The JSON form of a record is its 111 byte values.
  const auto record_json = command_json::write_command(SynchronizedRecord{CommandRecord{{14}}});
  EXPECT_EQ(record_json["SynchronizedRecord"]["record"].size(), 111u);
  auto short_record = record_json;
  // Leaves 110 values; a short record is refused, not padded with zeros.
  short_record["SynchronizedRecord"]["record"].erase(0);
  EXPECT_EQ(command_json::read_command(short_record).error().message(),
            "SynchronizedRecord: \"record\" is not an exact 111-byte command record");
  EXPECT_EQ(command_json::write_command(Guard{9, std::nullopt}).dump(), R"({"Guard":{"entity_id":9,"target":null}})");
  // The text also fixes the key order: destination comes last although it sorts first, so keys
  // keep the order in which they were added.
  EXPECT_EQ(command_json::write_command(AttackMove{9, sim::combat::attack_target::EntityTarget{915},
                                                   sim::combat::attack_target::CellTarget{40, 52}})
                .dump(),
            R"({"AttackMove":{"entity_id":9,"target":{"Entity":915},"destination":{"Cell":[40,52]}}})");
  std::vector<std::uint8_t> longer = encode({6, 3, ExitMatch{}});
  // Decoding must use up its input exactly, so a single trailing byte is an error too.
  longer.push_back(0);
  EXPECT_EQ(decode(longer).error().message(), "command has bytes after its ExitMatch");
  // An attack yields its acting object, the first id. A stop yields none, although it names an
  // object as well.
  EXPECT_EQ(megamission_actor(Attack{5, 6}), 5u);
  EXPECT_FALSE(megamission_actor(Stop{5}));
  const std::vector<CommandEnvelope> prefix = {envelopes[0]};
  // The first argument is the longer list and the second the prefix. Two empty lists match, and a
  // prefix longer than the list does not.
  EXPECT_TRUE(starts_with(envelopes, prefix));
  EXPECT_TRUE(starts_with({}, {}));
  EXPECT_FALSE(starts_with(prefix, envelopes));
}

}  // namespace
