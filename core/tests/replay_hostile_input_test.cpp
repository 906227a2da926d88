// Hostile input to the replay tool's road: a map beside the replay that
// cannot be examined, commands naming things the world never interned,
// stray NUL bytes, forged endings and generators, and files past the
// counts a game folder may hold. Each must end in a clear error.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "demo_game.h"
#include "rules/room_inis/json.h"
#include "sim/command_queue/timing.h"
#include "sim/house/score.h"
#include "sim/match/match.h"
#include "sim/replay/replay_log.h"
#include "sim/replay/replay_runner.h"
#include "sim/world/simulation.h"
#include "test_support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using sim::replay::replay_log::ReplayLog;
namespace runner = sim::replay::replay_runner;

// Frames of the fixture's recording: the demo's first orders are given on
// frames 5 and 9.
constexpr std::uint32_t kFrames = 24;

// One recording and one game folder serve the whole suite. Tests copy *log_ before changing it,
// and a test that edits files in folder_ has to write them again for the others.
class ReplayHostileInputTest : public ::testing::Test {
 protected:
  // The folder must be written before record can play the script in it. A failed ASSERT returns
  // from this function, so the log is dereferenced only when recording succeeded.
  static void SetUpTestSuite() {
    dir_ = new test_support::TempDir();
    folder_ = dir_->path() / "game";
    ASSERT_TRUE(demo_game::write_game_folder(folder_));
    auto log = demo_game::record(folder_, demo_game::skirmish_script(), kFrames);
    ASSERT_TRUE(log) << log.error().message();
    log_ = new ReplayLog(std::move(*log));
  }
  static void TearDownTestSuite() {
    delete log_;
    delete dir_;
  }

  // Folds both outcomes into one string, so a test can compare success and error text alike.
  // Leaving out beside verifies without a map folder next to the replay.
  static std::string failure(const ReplayLog& log, const std::optional<fs::path>& beside = std::nullopt) {
    auto verified = runner::verify(folder_, log, beside);
    return verified ? std::string("verified") : verified.error().message();
  }

  // Held by pointer so that the directory and the log are created when the suite starts, not
  // during static initialization.
  static test_support::TempDir* dir_;
  static fs::path folder_;
  static ReplayLog* log_;
};

test_support::TempDir* ReplayHostileInputTest::dir_ = nullptr;
fs::path ReplayHostileInputTest::folder_;
ReplayLog* ReplayHostileInputTest::log_ = nullptr;

// The baseline for the other tests: the untouched log verifies, so a refusal elsewhere comes from
// the change made there. Decoding and writing again must also give back the identical text.
TEST_F(ReplayHostileInputTest, TheRecordingVerifiesAndCarriesItsGeneratorsAndEnding) {
  EXPECT_EQ(failure(*log_), "verified");
  const std::string text = log_->json_text();
  for (const std::string_view key : {"\"scenario_rng\":{", "\"main_rng\":{", "\"mapgen_rng\":{"}) {
    EXPECT_NE(text.find(key), std::string::npos) << key;
  }
  // The closing brace in the searched text pins the score as the last key of its object, written
  // as null rather than left out.
  EXPECT_NE(text.find("\"terminal_score_snapshot\":null}"), std::string::npos);
  auto read = ReplayLog::decode_json(text);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(*read, *log_);
  EXPECT_EQ(read->json_text(), text);
}

TEST_F(ReplayHostileInputTest, AStartupWithoutItsGeneratorsIsRefused) {
  const std::string text = log_->json_text();
  for (const std::string_view name : {"scenario_rng", "main_rng", "mapgen_rng"}) {
    const std::string key(name);
    std::string renamed = text;
    // The quotes make the search match the whole key and not part of a longer name.
    const std::size_t at = renamed.find("\"" + key + "\"");
    ASSERT_NE(at, std::string::npos);
    // Skips the opening quote and swaps the first letter, so "main_rng" becomes "xain_rng". The
    // JSON stays well formed, and the error can only be about the missing key.
    renamed.replace(at + 1, key.size(), "x" + key.substr(1));
    auto read = ReplayLog::decode_json(renamed);
    ASSERT_FALSE(read) << key;
    EXPECT_NE(read.error().message().find("missing key \"" + key + "\""), std::string::npos) << read.error().message();
  }
}

TEST_F(ReplayHostileInputTest, ForgedGeneratorsAndEndingsFailVerification) {
  ReplayLog forged_rng = *log_;
  // Drawing one number advances the generator, which is enough to change the startup hash.
  forged_rng.startup->scenario_rng.next_u32();
  EXPECT_NE(failure(forged_rng).find("reconstructed replay startup hash differs"), std::string::npos)
      << failure(forged_rng);

  // The demo takes no terminal score: a recorded one differs, even empty.
  ReplayLog scored = *log_;
  // Puts a default snapshot where the recording has none, so present but empty must be told apart
  // from absent.
  scored.ending->terminal_score_snapshot.emplace();
  EXPECT_EQ(failure(scored), "replay terminal score snapshot differs");
  // And it survives its file form, so the check sees what was written.
  auto read = ReplayLog::decode_json(scored.json_text());
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->ending, scored.ending);
}

TEST_F(ReplayHostileInputTest, ACommandNamingAnUnknownTypeFailsAtItsTick) {
  // Borrowing the owner of a recorded command keeps the house known, which leaves the type id as
  // the only unknown name. Index 4 holds tick 5, the number the expected message gives.
  const auto owner = log_->ticks[4].commands.at(0).owner;
  struct Case {
    std::string name;
    sim::command::Command command;
  };
  // The ids 4,000,000,000 and 1 << 30 = 1,073,741,824 fit in 32 bits but lie far beyond the demo's
  // types. The last case carries its id in destination, with a real house as source.
  const std::vector<Case> cases = {
      {"queued type", sim::command::QueueProduction{4'000'000'000u}},
      {"placed type", sim::command::PlaceReadyBuilding{.type_id = 1u << 30, .rx = 3, .ry = 3}},
      {"cancelled type", sim::command::CancelProductionByType{.type_id = 1u << 30, .all = true}},
      {"superweapon", sim::command::LaunchSuperWeapon{.sw_type_id = 1u << 30, .target_rx = 1, .target_ry = 1}},
      {"paid selection",
       sim::command::CancelPaidSuperWeapon{{.source = owner, .destination = 1u << 30, .sequence = 0}}},
  };
  for (const Case& c : cases) {
    ReplayLog changed = *log_;
    // The command carries the tick it is added to, so its timing gives no cause for refusal, and
    // it comes after the commands recorded there.
    changed.ticks[4].commands.push_back({owner, changed.ticks[4].tick, c.command});
    EXPECT_EQ(failure(changed), "replay command names an unknown house or type at tick 5") << c.name;
  }
}

TEST_F(ReplayHostileInputTest, ANulByteAnywhereInTheReplayIsAnError) {
  const std::string text = log_->json_text();
  // After the end, in the middle and just behind the first character. In the first case a reader
  // that stopped at the NUL would see a complete document and accept it.
  for (const std::size_t at : {text.size(), text.size() / 2, std::size_t{1}}) {
    std::string with_nul = text;
    // The length 8 counts the NUL, a space and the six characters of "junk" with its quotes.
    // Without it the string would end at the NUL and be empty.
    with_nul.insert(at, std::string("\0 \"junk\"", 8));
    auto read = ReplayLog::decode_json(with_nul);
    ASSERT_FALSE(read) << at;
    EXPECT_NE(read.error().message().find("NUL byte at byte " + std::to_string(at)), std::string::npos)
        << read.error().message();
  }
}

TEST(JsonReaders, EveryReaderRefusesANulByte) {
  // Each reads the text before the NUL as a whole document of its own.
  const auto with_nul = [](std::string_view text) { return std::string(text) + std::string("\0 trailing", 10); };
  const std::string score = sim::house::score::terminal_score_json(sim::house::score::TerminalScoreSnapshot{});
  // Each text is first read without the NUL, so the refusal that follows is due to the added bytes
  // alone.
  ASSERT_TRUE(sim::house::score::terminal_score_from_json(score));
  EXPECT_FALSE(sim::house::score::terminal_score_from_json(with_nul(score)));
  const std::string timing =
      R"({"processing_millis":{"1":250},"host_house":1,"frame_send_rate":2,"frames_per_second":30,"max_max_ahead":15})";
  ASSERT_TRUE(sim::command_queue::timing::timing_from_json(timing));
  auto read = sim::command_queue::timing::timing_from_json(with_nul(timing));
  ASSERT_FALSE(read);
  EXPECT_NE(read.error().message().find("NUL byte"), std::string::npos) << read.error().message();
  ASSERT_TRUE(rules::room_inis::json::parse("{\"a\":[1]}"));
  auto value = rules::room_inis::json::parse(with_nul("{\"a\":[1]}"));
  ASSERT_FALSE(value);
  // The text {"a":[1]} is 9 characters long, so the NUL behind it sits at offset 9, counted from
  // zero.
  EXPECT_EQ(value.error().message(), "the JSON text holds a NUL byte at byte 9");
}

TEST_F(ReplayHostileInputTest, AMapBesideTheReplayThatCannotBeExaminedIsAnErrorNamingIt) {
  const fs::path beside = dir_->path() / "looping";
  fs::create_directories(beside);
  const fs::path map = beside / demo_game::kMapName;
  // A link to itself can never be resolved, so asking about it gives an error instead of a plain
  // "not found". Verification must report that rather than go on as if no map lay there.
  fs::create_symlink(map, map);
  const std::string message = failure(*log_, beside);
  EXPECT_NE(message.find("cannot examine the map " + map.string()), std::string::npos) << message;

  const fs::path folder_map = dir_->path() / "folder-map";
  // Here the name can be examined, but it belongs to a directory, which gets a message of its own.
  fs::create_directories(folder_map / demo_game::kMapName);
  EXPECT_EQ(failure(*log_, folder_map),
            "the map " + (folder_map / demo_game::kMapName).string() + " is not a regular file");
}

// Each block lowers one limit and leaves the others at their defaults, so the message shows which
// count was exceeded.
TEST_F(ReplayHostileInputTest, FilesPastTheirCountsAreRefusedBeforeAnythingIsBuilt) {
  // The demo's rules INI holds more sections and types than these limits,
  // its art INI more sections, and its map more objects.
  {
    auto data = runner::open_game_data(folder_, {.ini_sections = 6});
    ASSERT_FALSE(data);
    EXPECT_NE(data.error().message().find("rulesmd.ini holds"), std::string::npos) << data.error().message();
    EXPECT_NE(data.error().message().find("more than the 6 a game folder may hold"), std::string::npos);
  }
  {
    auto data = runner::open_game_data(folder_, {.rules_types = 2});
    ASSERT_FALSE(data);
    EXPECT_NE(data.error().message().find("types, more than the 2 a game folder may hold"), std::string::npos)
        << data.error().message();
  }
  {
    // Appending keeps the existing sections and adds 200, which takes the art INI past 150. The
    // inner block closes the stream, so the lines are on disk before the folder is opened.
    std::ofstream art(folder_ / "artmd.ini", std::ios::app);
    for (int i = 0; i < 200; ++i) art << "[Unread" << i << "]\n";
  }
  {
    // The limit of 150 has to stay above the section count of the rules INI, or the error would
    // name that file instead.
    auto data = runner::open_game_data(folder_, {.ini_sections = 150});
    ASSERT_FALSE(data);
    EXPECT_NE(data.error().message().find("artmd.ini holds"), std::string::npos) << data.error().message();
  }
  // Writes the demo's files again after the added sections, because folder_ is shared with the
  // other tests.
  ASSERT_TRUE(demo_game::write_game_folder(folder_));
  // Opening succeeds even with this limit: the map's objects are counted only when read_map reads
  // it, and 6 is one more than allowed.
  auto data = runner::open_game_data(folder_, {.map_objects = 5});
  ASSERT_TRUE(data) << data.error().message();
  auto map = runner::read_map(*data, demo_game::kMapName);
  ASSERT_FALSE(map);
  EXPECT_EQ(map.error().message(), "the map duel_field.map holds 6 objects, more than the 5 a map may hold");
}

TEST_F(ReplayHostileInputTest, AMapWhoseSizeReachesPastItsCellsLoadsWithoutStopping) {
  // The demo's 72 x 72 cells under a Size whose cells run past the terrain's
  // rows: those coordinates number cells of later rows.
  std::ifstream in(folder_ / demo_game::kMapName, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto data = runner::open_game_data(folder_);
  ASSERT_TRUE(data) << data.error().message();
  for (const std::string_view size : {"490,32", "511,511", "512,512", "480,32"}) {
    std::string changed = text;
    // The Size line has to come before LocalSize in the map, because the first key also matches
    // inside the second.
    for (const std::string_view key : {"Size=0,0,72,72", "LocalSize=0,0,72,72"}) {
      const std::size_t at = changed.find(key);
      ASSERT_NE(at, std::string::npos);
      // Replaces just the final "72,72", five characters: for the 14-character Size key that
      // starts 9 characters in. The new text may be longer, as "490,32" is.
      changed.replace(at + key.size() - 5, 5, size);
    }
    // The changed map is handed over as bytes, so the file in the shared folder stays as it was.
    runner::MapSource map{.name = std::string(demo_game::kMapName),
                          .bytes = std::vector<std::uint8_t>(changed.begin(), changed.end())};
    // Getting a start back is the whole check. EXPECT rather than ASSERT lets the remaining sizes
    // run after a failure.
    auto built = runner::load_start(*data, map, demo_game::launch());
    EXPECT_TRUE(built) << size << ": " << built.error().message();
  }
}

}  // namespace
