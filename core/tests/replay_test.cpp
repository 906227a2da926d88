/*
 * Records matches on the demo game folder, plays them back and compares state hashes frame by
 * frame, so that any change in the simulation's outcome shows as a mismatch at a known tick. The
 * suite makes one folder and one recorded log, which the tests share and copy before altering.
 * Most tests go through runner::verify or load a match and call play_frame themselves. Tests of
 * native records use housed_start, which registers the houses by hand, with record_housed and
 * verify_housed as its recorder and player. The rest cover refused replays, order handling and
 * limits on replay files.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "demo_game.h"
#include "sim/command/due_commands.h"
#include "sim/command/native_records.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/house/houses.h"
#include "sim/match/match.h"
#include "sim/object_pass/techno_ai/scan_batch.h"
#include "sim/parallel/worker_pool.h"
#include "sim/replay/blueprint.h"
#include "sim/replay/replay_log.h"
#include "sim/replay/replay_runner.h"
#include "sim/session/launch_houses.h"
#include "sim/session/network_timing.h"
#include "sim/session/scenario_session.h"
#include "sim/world/simulation.h"
#include "test_support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using sim::replay::replay_log::ReplayLog;
namespace runner = sim::replay::replay_runner;
using demo_game::inset;

// A cell of the demo's layout.
std::pair<int, int> laid(int x, int y) { return {inset(x), inset(y)}; }

// Binary mode keeps the bytes as given, with no newline translation, which compressed data depends
// on. An existing file of that name is replaced.
void write_bytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string gzip(std::string_view text) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
  // wrapper.
  deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
  // deflateBound gives an upper limit for the compressed size, so a single deflate call with
  // Z_FINISH has room to end the stream. The 64 bytes are spare.
  std::string out(deflateBound(&z, text.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  // The count is a 32-bit field in usual builds; the largest text given here is 65 MiB.
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  // Cuts the buffer from its upper limit down to the bytes that were written, or trailing zeros
  // would follow the gzip stream.
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// The demo folder and its recorded replay, made once for the suite.
class ReplayTest : public ::testing::Test {
 protected:
  // The folder must be written first, because recording loads the game data and map from it. A
  // failed assertion leaves log_ null, which the delete in the teardown accepts.
  static void SetUpTestSuite() {
    dir_ = new test_support::TempDir();
    folder_ = dir_->path() / "game";
    ASSERT_TRUE(demo_game::write_game_folder(folder_));
    auto log = demo_game::record(folder_, demo_game::skirmish_script());
    ASSERT_TRUE(log) << log.error().message();
    log_ = new ReplayLog(std::move(*log));
  }
  static void TearDownTestSuite() {
    delete log_;
    delete dir_;
  }

  static test_support::TempDir* dir_;
  // Tests put their own files in here under different names, so they do not overwrite each
  // other's.
  static fs::path folder_;
  // The reference recording. Tests that need a changed log copy it, since the tests after them
  // compare against it.
  static ReplayLog* log_;
};

test_support::TempDir* ReplayTest::dir_ = nullptr;
fs::path ReplayTest::folder_;
ReplayLog* ReplayTest::log_ = nullptr;

TEST_F(ReplayTest, TheDemoReplayVerifiesAsMatchingOnEveryRun) {
  const fs::path path = folder_ / demo_game::kReplayName;
  ASSERT_TRUE(log_->write_file(path));
  auto loaded = ReplayLog::load(path);
  ASSERT_TRUE(loaded) << loaded.error().message();
  EXPECT_EQ(*loaded, *log_);
  // The second run uses the same loaded log, so it would show state that the first one left behind
  // in the log or the process.
  for (int run = 0; run < 2; ++run) {
    auto verified = runner::verify(folder_, *loaded);
    ASSERT_TRUE(verified) << verified.error().message();
    EXPECT_EQ(verified->ticks, demo_game::kFrames);
    // Equal to the frame count, so no frame went by without a recorded hash to compare.
    EXPECT_EQ(verified->checked_hashes, demo_game::kFrames);
    EXPECT_EQ(verified->final_tick, demo_game::kFrames);
    EXPECT_EQ(verified->final_state_hash, log_->ending->state_hash);
  }
  // The gzip copy reads to the same log and the same digest of its text.
  write_bytes(folder_ / "copy.json.gz", gzip(log_->json_text()));
  // load_bound returns the log together with a digest. The two files differ in their bytes, so
  // equal digests mean that the digest is taken of the inflated text.
  auto plain = ReplayLog::load_bound(path);
  auto zipped = ReplayLog::load_bound(folder_ / "copy.json.gz");
  ASSERT_TRUE(plain && zipped) << (zipped ? plain.error().message() : zipped.error().message());
  EXPECT_EQ(zipped->first, *log_);
  EXPECT_EQ(zipped->second, plain->second);
}

sim::replay::blueprint::AuthoredMatchStart& launch_start(ReplayLog& log) {
  // Works for whichever launch kind the variant holds, as long as the startup and its launch are
  // present. The explicit return type matters: without it the lambda would return a copy, and
  // edits made by the callers would not reach the log.
  return std::visit([](auto& l) -> sim::replay::blueprint::AuthoredMatchStart& { return l.start; },
                    *log.startup->blueprint.launch);
}

TEST_F(ReplayTest, TheDemoReplayCarriesItsLaunchAndRebuildsTheSameHousedMatch) {
  ASSERT_TRUE(log_->startup->blueprint.launch);
  EXPECT_TRUE(std::holds_alternative<sim::replay::blueprint::SkirmishLaunch>(*log_->startup->blueprint.launch));
  EXPECT_NE(log_->json_text().find(R"("kind":"skirmish")"), std::string::npos);

  // The launch descriptor of the recorded blueprint seats the same houses
  // and gives the recorded frame-zero hash and the recorded frames.
  auto launch = runner::launch_description(*log_);
  // The descriptor is rebuilt from the log alone, without demo_game::launch, so the checks below
  // test what the recording carries.
  ASSERT_TRUE(launch) << launch.error().message();
  ASSERT_TRUE(launch->record);
  auto data = runner::open_game_data(folder_);
  ASSERT_TRUE(data) << data.error().message();
  auto map = runner::read_map(*data, demo_game::kMapName);
  ASSERT_TRUE(map) << map.error().message();
  auto match = runner::load_start(*data, *map, *launch);
  ASSERT_TRUE(match) << match.error().message();
  const sim::session::LaunchHouses& houses = (*match)->launch_houses();
  ASSERT_GE(houses.houses.size(), 2u);
  EXPECT_EQ(houses.houses[0].name, "Azure");
  EXPECT_EQ(houses.houses[1].name, "Crimson");
  for (std::size_t h = 0; h < 2; ++h) {
    EXPECT_EQ((*match)->world().houses.at(houses.houses[h].id).native_scenario_name, "<human player>");
  }
  // The headless world runs as verification does.
  EXPECT_TRUE(static_cast<bool>((*match)->world().path_batch));
  EXPECT_TRUE((*match)->world().separate_turn_streams_on);
  EXPECT_TRUE(houses.are_enemies("Azure", "Crimson"));
  EXPECT_NE(houses.houses[0].base_center, houses.houses[1].base_center);
  // Has to be read before the first play_frame, as it is the hash of the world at frame zero.
  EXPECT_EQ((*match)->world().state_hash(), log_->startup->initial_hash);
  // Twenty frames take in the orders due at ticks 5 and 9, so the match is compared while units
  // are moving and not just at rest.
  for (std::size_t i = 0; i < 20; ++i) {
    auto played = runner::play_frame(**match, log_->ticks[i].commands, log_->startup->tick_ms);
    ASSERT_TRUE(played) << played.error().message();
    EXPECT_EQ(played->state_hash, log_->ticks[i].state_hash) << "tick " << log_->ticks[i].tick;
  }
}

TEST_F(ReplayTest, RecordingRefusesALaunchThatNamesAnotherMap) {
  auto data = runner::open_game_data(folder_);
  ASSERT_TRUE(data) << data.error().message();
  auto map = runner::read_map(*data, demo_game::kMapName);
  ASSERT_TRUE(map) << map.error().message();
  // One launch names another map and one names none; each has its own message.
  for (const std::optional<std::string>& file :
       {std::optional<std::string>("other.map"), std::optional<std::string>()}) {
    sim::match::LaunchDescription launch = demo_game::launch();
    // The record is shared and const, so it is copied, edited and put into a new shared pointer.
    auto record = *launch.record;
    record.session.selected_map_file = file;
    launch.record = std::make_shared<const sim::session::MatchLaunchDescriptor>(std::move(record));
    // Loading succeeds with either launch. The refusal comes when recording begins, where the
    // launch is compared with the map that was loaded.
    auto match = runner::load_start(*data, *map, launch);
    ASSERT_TRUE(match) << match.error().message();
    auto recorder = runner::ReplayRecorder::begin(**match, *map, demo_game::kSeed, launch);
    ASSERT_FALSE(recorder);
    EXPECT_EQ(recorder.error().message(), file ? "replay launch map differs from its world" : "replay launch map");
  }
}

TEST_F(ReplayTest, AReplayWhoseLaunchWasAlteredNeverVerifies) {
  struct Case {
    std::string name;
    std::function<void(ReplayLog&)> change;
  };
  // These alter only who sits where. Commands and hashes stay as recorded, so a replay that still
  // verified would mean the launch had no influence on the match.
  const std::vector<Case> cases = {
      {"seats swapped",
       [](ReplayLog& log) {
         auto& humans = launch_start(log).humans;
         std::swap(humans[0].slot.start_position, humans[1].slot.start_position);
       }},
      {"second house renamed", [](ReplayLog& log) { launch_start(log).humans[1].name = "Umber"; }},
      {"a house seated twice",
       [](ReplayLog& log) { launch_start(log).humans[1].slot.start_position = std::uint8_t{0}; }},
      {"launch dropped", [](ReplayLog& log) { log.startup->blueprint.launch.reset(); }},
      {"local seat past the humans", [](ReplayLog& log) { launch_start(log).local_player_index = 2; }},
  };
  for (const Case& c : cases) {
    ReplayLog changed = *log_;
    c.change(changed);
    // Through the file, as a replay that was edited on disk.
    const fs::path path = folder_ / "altered.replay.json";
    ASSERT_TRUE(changed.write_file(path));
    auto loaded = ReplayLog::load(path);
    // Refusal may come at either stage. What must not happen is that a changed launch loads and
    // then verifies.
    if (!loaded) continue;  // refused on reading
    auto verified = runner::verify(folder_, *loaded);
    EXPECT_FALSE(verified) << c.name;
  }
}

TEST_F(ReplayTest, TheDemoReplayMatchesWithZeroOneAndThreeWorkerHelpers) {
  // One pool of three threads serves all passes; the number of helpers in use is set by the
  // override.
  auto pool = sim::parallel::WorkerPool::build({.threads = 3});
  ASSERT_TRUE(pool) << pool.error().message();
  for (const std::size_t helpers : {0u, 1u, 3u}) {
    // The override lasts for one pass of the loop and ends before the next one sets its own.
    // Splitting work among helpers must not change any result, so each pass has to reach the
    // recorded final hash.
    sim::parallel::PoolOverride use(**pool, helpers, sim::parallel::Dispatch::Always);
    auto verified = runner::verify(folder_, *log_);
    ASSERT_TRUE(verified) << helpers << " helpers: " << verified.error().message();
    EXPECT_EQ(verified->final_state_hash, log_->ending->state_hash) << helpers << " helpers";
  }
}

// The demo is recorded with its target scans computed ahead; played back
// with every scan direct, each frame's hash is the recorded one.
TEST_F(ReplayTest, TheDemoReplayMatchesWithTargetScansComputedAheadOrDirect) {
  auto data = runner::open_game_data(folder_);
  ASSERT_TRUE(data) << data.error().message();
  auto map = runner::read_map(*data, log_->header.map_name);
  ASSERT_TRUE(map) << map.error().message();
  auto launch = runner::launch_description(*log_);
  ASSERT_TRUE(launch) << launch.error().message();
  namespace sb = sim::world::techno_ai::scan_batch;
  auto pool = sim::parallel::WorkerPool::build({.threads = 3});
  ASSERT_TRUE(pool) << pool.error().message();
  sim::parallel::PoolOverride use(**pool, 3, sim::parallel::Dispatch::Always);
  for (const bool ahead : {true, false}) {
    // Each mode gets a new match, because playback starts from frame zero and uses the world up.
    auto match = runner::load_start(*data, *map, *launch);
    ASSERT_TRUE(match) << match.error().message();
    sim::world::Simulation& world = (*match)->world();
    ASSERT_TRUE(sb::scans_batched(world)) << "a loaded map computes its scans ahead";
    // Set before playback is prepared, so that no frame has run the other way. The bit is added
    // with |= to keep the other bits of the field. This is why the match is driven here by hand:
    // runner::verify takes a folder and leaves no place to reach the world.
    if (!ahead) world.serial_path |= sb::kDirectScansBit;
    auto playback = runner::ReplayPlayback::prepare(**match, std::make_shared<const ReplayLog>(*log_), *map);
    ASSERT_TRUE(playback) << playback.error().message();
    // advance compares each frame with its recorded hash and fails at the first difference.
    while (playback->can_advance()) {
      auto played = playback->advance();
      ASSERT_TRUE(played) << (ahead ? "ahead: " : "direct: ") << played.error().message();
    }
    // Asked for once the last frame has been played, when the ending can be compared too.
    auto verified = playback->verification();
    ASSERT_TRUE(verified) << verified.error().message();
    EXPECT_EQ(verified->checked_hashes, demo_game::kFrames);
    EXPECT_EQ(verified->final_state_hash, log_->ending->state_hash);
  }
}

TEST_F(ReplayTest, TheScriptedOrdersMoveTheUnitsAndARecordingRepeatsByteForByte) {
  auto again = demo_game::record(folder_, demo_game::skirmish_script());
  ASSERT_TRUE(again) << again.error().message();
  // Comparing the text is stricter than comparing hashes: it covers the header, the startup and
  // the commands as well.
  EXPECT_EQ(again->json_text(), log_->json_text());

  // Without the orders nothing moves, so the hashes part after the first
  // order is due.
  auto idle = demo_game::record(
      folder_, [](const sim::world::Simulation&) { return std::vector<sim::command::CommandEnvelope>{}; });
  ASSERT_TRUE(idle);
  ASSERT_EQ(idle->ticks.size(), log_->ticks.size());
  // Index 3 is tick 4, before any order is due. Index 4 is tick 5, where the first orders act.
  EXPECT_EQ(idle->ticks[3].state_hash, log_->ticks[3].state_hash);
  EXPECT_NE(idle->ticks[4].state_hash, log_->ticks[4].state_hash);
  EXPECT_NE(idle->ending, log_->ending);

  // The ordered rover drives off its start cell towards its target.
  auto data = runner::open_game_data(folder_);
  ASSERT_TRUE(data);
  auto map = runner::read_map(*data, demo_game::kMapName);
  ASSERT_TRUE(map);
  // Started with only a seed, without the launch record that the recording used.
  auto match = runner::load_start(*data, *map, {.seed = demo_game::kSeed});
  ASSERT_TRUE(match) << match.error().message();
  const auto script = demo_game::skirmish_script();
  // Looks the object up anew on each call, so it reports the cell as of the latest frame. The
  // object must still be in the store.
  const auto cell = [&](std::uint64_t id) {
    const auto& e = *(*match)->world().substrate.store.get(id);
    return std::pair<int, int>{e.position.rx, e.position.ry};
  };
  ASSERT_EQ(cell(1), laid(8, 8));
  // The script is asked before each frame, as it decides by the tick that the world has reached.
  // 120 frames of 22 ms are 2.64 seconds of play.
  for (int frame = 0; frame < 120; ++frame) ASSERT_TRUE(runner::play_frame(**match, script((*match)->world()), 22));
  EXPECT_NE(cell(1), laid(8, 8));
  // The target lies at a larger x, so this checks the direction and not just that the rover moved.
  EXPECT_GT(cell(1).first, inset(8));
}

TEST_F(ReplayTest, AMovedTargetDivergesAtTheTickItIsDue) {
  ReplayLog changed = *log_;
  auto& tick = changed.ticks[4];
  ASSERT_EQ(tick.tick, 5u);
  ASSERT_FALSE(tick.commands.empty());
  // std::get throws if the first command is anything but a move. Shifting the target by three
  // columns leaves the command valid, so the replay is played and has to be caught by its hashes.
  std::get<sim::command::Move>(tick.commands[0].payload).target_rx += 3;
  auto verified = runner::verify(folder_, changed);
  ASSERT_FALSE(verified);
  // The mismatch shows on the very tick the order is due, not once the unit has reached a
  // different cell, since the order itself changes the hashed state.
  EXPECT_TRUE(verified.error().message().starts_with("replay state hash mismatch at tick 5: recorded 0x"))
      << verified.error().message();
}

TEST_F(ReplayTest, OrdersTheWorldCannotTakeAreDropped) {
  // The second house orders the first house's unit: the frame runs as if
  // nothing was sent.
  const auto foreign = [](const sim::world::Simulation& world) {
    std::vector<sim::command::CommandEnvelope> out;
    // The session tick is that of the last finished frame, so the frame about to run is tick + 1.
    // This is true when it reads 4.
    if (world.session.tick + 1 == 5) {
      out.push_back({world.interner.get("Crimson")->value, 5, sim::command::Move{1, inset(20), inset(20)}});
      // Nor does a missing object count.
      out.push_back({world.interner.get("Azure")->value, 5, sim::command::Move{99, inset(12), inset(9)}});
    }
    return out;
  };
  // Ten frames leave five more after the order for a late effect to show in the ending.
  auto idle = demo_game::record(
      folder_, [](const sim::world::Simulation&) { return std::vector<sim::command::CommandEnvelope>{}; }, 10);
  auto sent = demo_game::record(folder_, foreign, 10);
  ASSERT_TRUE(idle && sent);
  EXPECT_EQ(idle->ending, sent->ending);
}

TEST_F(ReplayTest, AnOrderSentAheadWaitsForItsFrameAndItsReplayVerifies) {
  // The same order handed over three frames early or on its own frame.
  const auto order = [](std::uint64_t sent_on) {
    return [sent_on](const sim::world::Simulation& world) {
      std::vector<sim::command::CommandEnvelope> out;
      if (world.session.tick + 1 == sent_on) {
        out.push_back({world.interner.get("Azure")->value, 8, sim::command::Move{1, inset(12), inset(9)}});
      }
      return out;
    };
  };
  auto idle = demo_game::record(
      folder_, [](const sim::world::Simulation&) { return std::vector<sim::command::CommandEnvelope>{}; }, 12);
  auto ahead = demo_game::record(folder_, order(5), 12);
  auto on_time = demo_game::record(folder_, order(8), 12);
  ASSERT_TRUE(idle && ahead && on_time);
  ASSERT_EQ(ahead->ticks.size(), 12u);
  // Nothing happens before the order's frame; from it on the early order
  // acts exactly as the one sent on time.
  EXPECT_EQ(ahead->ticks[6].state_hash, idle->ticks[6].state_hash);
  // Index 7 is tick 8, the order's own frame.
  EXPECT_NE(ahead->ticks[7].state_hash, idle->ticks[7].state_hash);
  for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(ahead->ticks[i].state_hash, on_time->ticks[i].state_hash) << i;
  EXPECT_EQ(ahead->ending, on_time->ending);
  // The log has to keep the early hand-over, or playback would not match what was recorded.
  auto verified = runner::verify(folder_, *ahead);
  ASSERT_TRUE(verified) << verified.error().message();
  EXPECT_EQ(verified->final_state_hash, ahead->ending->state_hash);
}

// Native records as a peer sends them: each envelope carries one record
// whole, from the house its sender byte names.
sim::command::CommandEnvelope record_envelope(const sim::world::Simulation& world, std::string_view house,
                                              std::uint64_t tick, const sim::command::RecordBytes& record,
                                              bool planning = false) {
  // The envelope names the house by its interned name, while the record inside carries a house
  // slot. The two are given separately, which lets a test make them disagree. The name must be
  // interned already.
  const std::uint32_t owner = world.interner.get(house)->value;
  const sim::command::CommandRecord carried{record};
  if (planning) return {owner, tick, sim::command::PlanningRecord{carried}};
  return {owner, tick, sim::command::SynchronizedRecord{carried}};
}

std::uint8_t slot_of(const sim::world::Simulation& world, std::string_view house) {
  // The position in the world's list of houses, cut to the single byte that a record has for its
  // sender.
  return static_cast<std::uint8_t>(*world.houses.index_of(*world.interner.get(house)));
}

sim::command::RecordBytes order_record(std::uint8_t sender, std::int32_t whom,
                                       const sim::command::MegaMissionOrder& order, std::uint8_t planning = 0) {
  // Starts from zeros, so bytes that no field sets are the same on each run, as comparing
  // recordings needs.
  sim::command::RecordBytes r{};
  const sim::command::MegaMissionRecord record{sim::command::TargetNull{},       order, 0, whom,
                                               static_cast<std::int8_t>(sender), 0};
  // write_into returns an error when there is one, so an empty result is success.
  EXPECT_FALSE(sim::command::MegaMissionRecord::write_into(record, r).has_value());
  // The planning byte is not a field of the record written above, so it is set afterwards, where
  // nothing overwrites it.
  r[29] = planning;
  return r;
}

sim::command::RecordBytes stop_record(std::uint8_t sender, std::int32_t whom) {
  sim::command::RecordBytes r{};
  r[0] = 6;
  r[2] = sender;
  // The object id takes bytes 7 to 10, low byte first: 99 becomes 99, 0, 0, 0.
  for (std::size_t i = 0; i < 4; ++i) r[7 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(whom) >> (8 * i));
  r[11] = 52;
  return r;
}

// The demo's orders of frames 5 and 9 sent as native records, with a
// production record, an order planned at a waypoint and a stop that take no
// effect here, and an order a planning path started, which is carried out.
demo_game::Script native_script() {
  // Keeps nothing between calls and depends on the world alone, so it can be used again for
  // another match.
  return [](const sim::world::Simulation& world) {
    std::vector<sim::command::CommandEnvelope> out;
    const std::uint64_t tick = world.session.tick + 1;
    const std::uint8_t azure = slot_of(world, "Azure");
    const std::uint8_t crimson = slot_of(world, "Crimson");
    if (tick == 5) {
      // Objects 1 and 2 get the same targets as in semantic_script. That script lists the orders
      // that take effect, in the same sequence, so the two recordings can be compared frame by
      // frame.
      out.push_back(record_envelope(world, "Azure", tick,
                                    order_record(azure, 1,
                                                 sim::command::OrderMove{static_cast<std::int16_t>(inset(18)),
                                                                         static_cast<std::int16_t>(inset(16))})));
      out.push_back(record_envelope(world, "Azure", tick,
                                    order_record(azure, 2,
                                                 sim::command::OrderMove{static_cast<std::int16_t>(inset(15)),
                                                                         static_cast<std::int16_t>(inset(19))})));
      // Filled in by hand: byte 0 is the record's kind, byte 2 its sender. The semantic script has
      // no counterpart, so any effect would make the hashes part.
      sim::command::RecordBytes produce{};
      produce[0] = 14;
      produce[2] = azure;
      produce[7] = 40;
      out.push_back(record_envelope(world, "Azure", tick, produce));
      // Planning value 1 marks an order that is only planned. Had it been carried out, object 2
      // would turn towards (4, 4) instead of its target above.
      out.push_back(record_envelope(
          world, "Azure", tick,
          order_record(
              azure, 2,
              sim::command::OrderMove{static_cast<std::int16_t>(inset(4)), static_cast<std::int16_t>(inset(4))}, 1),
          true));
      // Planning value 2 is carried out. It comes after the first order for object 1 in the same
      // frame, so (2, 2) replaces (18, 16), and semantic_script sends its moves in that order too.
      out.push_back(record_envelope(
          world, "Azure", tick,
          order_record(
              azure, 1,
              sim::command::OrderMove{static_cast<std::int16_t>(inset(2)), static_cast<std::int16_t>(inset(2))}, 2),
          true));
      // A stop of an object that is gone changes nothing.
      out.push_back(record_envelope(world, "Azure", tick, stop_record(azure, 99)));
    }
    if (tick == 9) {
      out.push_back(record_envelope(world, "Crimson", tick,
                                    order_record(crimson, 3,
                                                 sim::command::OrderMove{static_cast<std::int16_t>(inset(13)),
                                                                         static_cast<std::int16_t>(inset(14))})));
      out.push_back(record_envelope(world, "Crimson", tick,
                                    order_record(crimson, 4,
                                                 sim::command::OrderMove{static_cast<std::int16_t>(inset(16)),
                                                                         static_cast<std::int16_t>(inset(12))})));
    }
    return out;
  };
}

demo_game::Script semantic_script() {
  return [](const sim::world::Simulation& world) {
    std::vector<sim::command::CommandEnvelope> out;
    const std::uint64_t tick = world.session.tick + 1;
    const std::uint32_t azure = world.interner.get("Azure")->value;
    const std::uint32_t crimson = world.interner.get("Crimson")->value;
    if (tick == 5) {
      out.push_back({azure, tick, sim::command::Move{1, inset(18), inset(16)}});
      out.push_back({azure, tick, sim::command::Move{2, inset(15), inset(19)}});
      // A second order for object 1 in the same tick, standing for the native one with planning
      // value 2. It has to follow the first, because the later order is the one that counts.
      out.push_back({azure, tick, sim::command::Move{1, inset(2), inset(2)}});
    }
    if (tick == 9) {
      out.push_back({crimson, tick, sim::command::Move{3, inset(13), inset(14)}});
      out.push_back({crimson, tick, sim::command::Move{4, inset(16), inset(12)}});
    }
    return out;
  };
}

// The demo's match with its two houses registered, Azure then Crimson, as a
// launch registers them: native records name houses by their slots.
struct HousedMatch {
  // The game data and map are kept beside the match because callers need them again: recording and
  // playback both take the map. Members are destroyed in reverse, so the match goes first.
  runner::GameData data;
  runner::MapSource map;
  std::unique_ptr<sim::match::Match> match;
};
HousedMatch housed_start(const fs::path& folder) {
  HousedMatch out;
  auto data = runner::open_game_data(folder);
  EXPECT_TRUE(data);
  out.data = *data;
  auto map = runner::read_map(out.data, demo_game::kMapName);
  EXPECT_TRUE(map);
  out.map = *map;
  auto match = runner::load_start(
      out.data, out.map, {.seed = demo_game::kSeed, .game_mode = sim::scenario_session::ScenarioGameMode::Skirmish});
  EXPECT_TRUE(match) << match.error().message();
  out.match = std::move(*match);
  auto& world = out.match->world();
  // The order decides the slots: Azure gets 0 and Crimson 1, which are the sender bytes the
  // records carry. Recording and playback both come through here and so agree on them.
  for (const std::string_view name : {"Azure", "Crimson"}) {
    auto added = sim::house::add_house(
        world, sim::house::HouseState::fresh(*world.interner.get(name), 0, std::nullopt, true, 0, 1));
    EXPECT_TRUE(added) << added.error().message();
  }
  return out;
}

ReplayLog record_housed(const fs::path& folder, const demo_game::Script& script, std::uint32_t frames) {
  HousedMatch start = housed_start(folder);
  // Recording begins before the first frame, on a world that already has its houses, so the
  // initial hash includes them.
  auto recorder = runner::ReplayRecorder::begin(*start.match, start.map, demo_game::kSeed);
  EXPECT_TRUE(recorder) << recorder.error().message();
  for (std::uint32_t frame = 0; frame < frames; ++frame) {
    // The script runs first and sees the world before the frame; step then plays the frame with
    // those commands and records it.
    auto stepped = recorder->step(script(start.match->world()));
    EXPECT_TRUE(stepped) << stepped.error().message();
  }
  // finish is called on an rvalue and uses the recorder up; no frame can be added after it.
  return std::move(*recorder).finish();
}

util::Result<sim::replay::replay_log::ReplayVerification> verify_housed(const fs::path& folder, const ReplayLog& log) {
  // Playback needs the same hand-registered houses as the recording. The match is therefore built
  // by housed_start and not by runner::verify, which would load its own start.
  HousedMatch start = housed_start(folder);
  // The log is copied into shared ownership, so the playback does not depend on the caller's
  // object.
  auto playback = runner::ReplayPlayback::prepare(*start.match, std::make_shared<const ReplayLog>(log), start.map);
  if (!playback) return std::unexpected(std::move(playback.error()));
  while (playback->can_advance()) {
    if (auto advanced = playback->advance(); !advanced) return std::unexpected(std::move(advanced.error()));
  }
  return playback->verification();
}

TEST_F(ReplayTest, NativeRecordsOrderAsTheirCommandsDoAndTheirReplayVerifies) {
  const ReplayLog native = record_housed(folder_, native_script(), 40);
  const ReplayLog semantic = record_housed(folder_, semantic_script(), 40);
  ASSERT_EQ(native.ticks.size(), semantic.ticks.size());
  // All 40 frames are compared, not just the last, so a failure tells at which frame the two forms
  // part.
  for (std::size_t i = 0; i < native.ticks.size(); ++i) {
    EXPECT_EQ(native.ticks[i].state_hash, semantic.ticks[i].state_hash) << i;
  }
  // Makes sure that the hashes do change when the orders of tick 5 arrive; equal hashes above
  // would otherwise prove little.
  EXPECT_NE(native.ticks[3].state_hash, native.ticks[4].state_hash);

  // The replay holds the records whole, reads back equal, and verifies.
  const fs::path path = folder_ / "native.replay.json";
  ASSERT_TRUE(native.write_file(path));
  auto loaded = ReplayLog::load(path);
  ASSERT_TRUE(loaded) << loaded.error().message();
  EXPECT_EQ(*loaded, native);
  auto verified = verify_housed(folder_, *loaded);
  ASSERT_TRUE(verified) << verified.error().message();
  EXPECT_EQ(verified->final_state_hash, native.ending->state_hash);

  // A record altered in the replay reports the frame where the match parts.
  ReplayLog changed = native;
  // Index 8 holds tick 9, whose first command is Crimson's order for object 3.
  ASSERT_EQ(changed.ticks[8].tick, 9u);
  // A reference into the copied log, so the edit below reaches what is played. Ticks 1 to 8 are
  // untouched and must still match.
  auto& record = std::get<sim::command::SynchronizedRecord>(changed.ticks[8].commands[0].payload).record;
  record.bytes[19] += 2;  // the destination cell's x
  auto diverged = verify_housed(folder_, changed);
  ASSERT_FALSE(diverged);
  EXPECT_TRUE(diverged.error().message().starts_with("replay state hash mismatch at tick 9: recorded 0x"))
      << diverged.error().message();
}

TEST_F(ReplayTest, ARecordForAHouseItsSenderDoesNotControlIsRefused) {
  HousedMatch start = housed_start(folder_);
  sim::match::Match& match = *start.match;
  const auto& world = match.world();
  // The cast gives null when the match uses another class for its commands role. The counters read
  // below belong to DueCommands, so the test cannot go on without it.
  const auto* commands = dynamic_cast<const sim::command::due_commands::DueCommands*>(match.frame_roles().commands);
  ASSERT_NE(commands, nullptr);
  // A copy of the position, not a reference, so it keeps the starting value while the rover's own
  // changes.
  const auto start_cell = world.substrate.store.get(3)->position;
  // Azure sends Crimson's slot in a record ordering Crimson's rover away;
  // the same record from Crimson itself is taken.
  const auto order =
      order_record(slot_of(world, "Crimson"), 3,
                   sim::command::OrderMove{static_cast<std::int16_t>(inset(2)), static_cast<std::int16_t>(inset(2))});
  // The frame itself succeeds: a refused record is dropped and counted, and does not stop the
  // match. The envelope says Azure while the sender byte says Crimson, and that disagreement is
  // the reason.
  ASSERT_TRUE(runner::play_frame(match, {record_envelope(world, "Azure", 1, order)}, 22));
  EXPECT_EQ(commands->dropped(), 1u);
  EXPECT_EQ(commands->last_refusal(),
            "refused a SynchronizedRecord sent by house Azure: its sender byte 1 names house Crimson, which the "
            "sender does not control");
  // Thirty more frames give the rover time to drive off if the order had been kept somewhere.
  for (int frame = 0; frame < 30; ++frame) ASSERT_TRUE(runner::play_frame(match, {}, 22));
  EXPECT_EQ(world.substrate.store.get(3)->position, start_cell);

  // The same bytes with a matching envelope. Only the sending house differs from the refused
  // attempt, so that alone decides. After 31 frames this one is due at tick 32.
  ASSERT_TRUE(runner::play_frame(match, {record_envelope(world, "Crimson", world.session.tick + 1, order)}, 22));
  for (int frame = 0; frame < 30; ++frame) ASSERT_TRUE(runner::play_frame(match, {}, 22));
  // The count runs over the whole match; staying at 1 means that this record was not refused.
  EXPECT_EQ(commands->dropped(), 1u);
  EXPECT_NE(world.substrate.store.get(3)->position, start_cell);
}

TEST_F(ReplayTest, AreaGuardKeepsItsPostInfantryTakeTargetsAndOrdersNamingGoneObjectsAreRefused) {
  HousedMatch start = housed_start(folder_);
  sim::match::Match& match = *start.match;
  const auto& world = match.world();
  const auto* commands = dynamic_cast<const sim::command::due_commands::DueCommands*>(match.frame_roles().commands);
  ASSERT_NE(commands, nullptr);
  const std::uint32_t azure = world.interner.get("Azure")->value;
  using sim::combat::attack_target::CellTarget;
  using sim::combat::attack_target::EntityTarget;
  // Guarding a cell makes that cell the post, which is kept as the archive target, apart from the
  // current attack target.
  ASSERT_TRUE(runner::play_frame(match, {{azure, 1, sim::command::Guard{1, CellTarget{inset(20), inset(20)}}}}, 22));
  const auto& rover = *world.substrate.store.get(1);
  const std::optional<sim::command::TargetKind> post = CellTarget{inset(20), inset(20)};
  EXPECT_EQ(rover.archive_target(), post);
  const auto guard = static_cast<std::int32_t>(rules::mission_data::MissionType::AreaGuard);
  // After a single frame the mission may be in force or still queued, and either will do.
  EXPECT_TRUE(rover.mission.current == guard || rover.mission.queued == guard);
  EXPECT_EQ(commands->dropped(), 0u);
  // A target that is gone, and a capture of a building that never was.
  const std::uint64_t tick = world.session.tick + 1;
  // Two orders, two refusals. The attack-move has a usable destination next to its missing target
  // 99, which does not save it.
  ASSERT_TRUE(runner::play_frame(
      match,
      {{azure, tick, sim::command::AttackMove{2, EntityTarget{99}, CellTarget{inset(3), inset(3)}}},
       {azure, tick,
        sim::command::MegaMission{2, rules::mission_data::MissionType::Capture, std::nullopt, EntityTarget{98}}}},
      22));
  EXPECT_EQ(commands->dropped(), 2u);
  // An infantryman takes an attack order's target like a vehicle.
  ASSERT_TRUE(runner::play_frame(match, {{azure, world.session.tick + 1, sim::command::Attack{5, 3}}}, 22));
  const std::optional<sim::command::TargetKind> enemy = EntityTarget{3};
  EXPECT_EQ(world.substrate.store.get(5)->attack_target.target, enemy);
  // Still 2, so the infantryman's order was accepted.
  EXPECT_EQ(commands->dropped(), 2u);
  // A stop is refused for an object in limbo; a tethered object keeps its
  // orders.
  auto& store = match.world().substrate.store;
  // Both conditions are forced directly in the store, to get objects in these states without
  // playing up to them.
  store.get_mut(2)->lifecycle.in_limbo = true;
  store.get_mut(1)->seldom->tether.partner = 4;
  const auto guarded = store.get(1)->navigation.nav_com;
  // The destination left by the guard order has to be there; otherwise the comparison at the end
  // would hold with nothing to keep.
  ASSERT_TRUE(guarded);
  ASSERT_TRUE(runner::play_frame(
      match,
      {{azure, world.session.tick + 1, sim::command::Stop{2}}, {azure, world.session.tick + 1, sim::command::Stop{1}}},
      22));
  // One more and not two: the stop of the object in limbo is refused and counted, while the one
  // for the tethered object is let through without taking its destination away.
  EXPECT_EQ(commands->dropped(), 3u);
  EXPECT_EQ(store.get(1)->navigation.nav_com, guarded);
}

TEST_F(ReplayTest, TimingRecordsUpdateTheSessionsNetworkTimingAndRetime) {
  HousedMatch start = housed_start(folder_);
  sim::match::Match& match = *start.match;
  auto& world = match.world();
  const auto* commands = dynamic_cast<const sim::command::due_commands::DueCommands*>(match.frame_roles().commands);
  ASSERT_NE(commands, nullptr);
  // The max-ahead starts below the 20 that the host sends, so the change can be seen.
  world.session.network_max_ahead_frames = 15;
  world.session.game_options.fog_of_war = false;
  const std::array<std::int8_t, 2> sources = {0, 1};
  sim::session::install_network_command_timing(world.session, 0, 2, sources);
  // Kind, sender, then frames per second or milliseconds, max-ahead and
  // send rate.
  const auto timing = [](std::uint8_t kind, std::uint8_t sender, std::uint16_t word, std::uint16_t ahead,
                         std::uint8_t rate) {
    // Both 16-bit values go low byte first: 250 becomes 250, 0 in bytes 7 and 8. Byte 11 holds the
    // send rate.
    sim::command::RecordBytes r{};
    r[0] = kind;
    r[2] = sender;
    r[7] = static_cast<std::uint8_t>(word), r[8] = static_cast<std::uint8_t>(word >> 8);
    r[9] = static_cast<std::uint8_t>(ahead), r[10] = static_cast<std::uint8_t>(ahead >> 8);
    r[11] = rate;
    return r;
  };
  // All three records run in one frame. Crimson's timing comes ahead of Azure's, so the final
  // values alone would not show whether it was refused; the dropped count does.
  ASSERT_TRUE(runner::play_frame(match,
                                 {record_envelope(world, "Azure", 1, timing(33, 0, 250, 0, 0)),
                                  record_envelope(world, "Crimson", 1, timing(32, 1, 60, 40, 8)),
                                  record_envelope(world, "Azure", 1, timing(32, 0, 45, 20, 4))},
                                 22));
  const auto& installed = *world.session.network_command_timing;
  EXPECT_EQ(installed.processing_millis.at(0), 250);
  // Crimson sent no record of kind 33, so its entry stays empty and is not filled from Azure's.
  EXPECT_FALSE(installed.processing_millis.at(1));
  // Only the host's timing is taken: a faster rate retimes up to the first
  // multiple of it past the max-ahead.
  EXPECT_EQ(installed.frame_send_rate, 4);
  EXPECT_EQ(installed.frames_per_second, 45);
  EXPECT_EQ(installed.max_max_ahead, 20);
  EXPECT_EQ(commands->dropped(), 1u);
  EXPECT_EQ(world.pending_commands.retime_window(), (sim::command_queue::dispatch::DoListRetimeWindow{0, 20}));
}

TEST_F(ReplayTest, AStoppedInfantrymanOrVehicleEndsItsStepAndStaysThere) {
  // Each mover ordered across the field, then, in one of the two matches,
  // stopped on its way: the infantryman on the demo's trooper, the rover as
  // the drive-track control.
  struct Case {
    std::string name;
    std::uint64_t id;
    std::pair<int, int> from;
    std::pair<int, int> to;
    sim::entity_store::EntityCategory category;
    int stop_frame;
  };
  const std::vector<Case> cases = {
      {"trooper", 5, laid(10, 8), laid(13, 8), sim::entity_store::EntityCategory::Infantry, 20},
      {"rover", 1, laid(8, 8), laid(8, 13), sim::entity_store::EntityCategory::Unit, 30},
  };
  // Counts the frames after the one that carries the move order. Loop frame 0 is therefore tick 2,
  // and a stop at loop frame 20 is due at tick 22.
  constexpr int kFrames = 240;
  struct Walked {
    // Points and cells hold one entry for each loop frame, taken after it has run, so index
    // stop_frame - 1 is the last state before the stop.
    std::vector<sim::movement::ground_pose::WorldXy> points;
    std::vector<std::pair<int, int>> cells;
    // Filled only in the stopped run, and only if the locomotor is in the middle of a step at that
    // frame.
    std::optional<sim::components::DriveCoord> head_at_stop;
    bool destination = false;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int stop_frame = c.stop_frame;
    // Plays a new match from the start each time. The two runs differ in nothing but the stop
    // command.
    const auto walk = [&](bool stop) {
      HousedMatch start = housed_start(folder_);
      sim::match::Match& match = *start.match;
      const auto& world = match.world();
      const std::uint32_t azure = world.interner.get("Azure")->value;
      // Returns the object by value, as it stands at the time of the call, so what is read from it
      // does not change with later frames.
      const auto mover = [&] { return *world.substrate.store.get(c.id); };
      EXPECT_EQ(mover().category, c.category);
      EXPECT_EQ((std::pair<int, int>{mover().position.rx, mover().position.ry}), c.from);
      const auto [tx, ty] = c.to;
      EXPECT_TRUE(runner::play_frame(
          match, {{azure, 1, sim::command::Move{c.id, static_cast<std::uint16_t>(tx), static_cast<std::uint16_t>(ty)}}},
          22));
      Walked out;
      for (int frame = 0; frame < kFrames; ++frame) {
        std::vector<sim::command::CommandEnvelope> sent;
        // Addressed to the tick about to run, so the stop acts within this very frame.
        if (stop && frame == stop_frame) sent.push_back({azure, world.session.tick + 1, sim::command::Stop{c.id}});
        EXPECT_TRUE(runner::play_frame(match, sent, 22));
        const auto& e = mover();
        if (stop && frame == stop_frame && e.locomotor) {
          // Two levels have to be filled: the locomotor must have a step head to report, and that
          // head must be set. It is read after the stop's frame, and shows where the step in
          // progress will end.
          if (const auto head = e.locomotor->step_head(); head && *head) out.head_at_stop = **head;
        }
        out.points.push_back(sim::movement::ground_pose::position_world_xy(e.position));
        out.cells.emplace_back(e.position.rx, e.position.ry);
      }
      out.destination = mover().navigation.nav_com.has_value();
      return out;
    };
    const Walked walked = walk(false);
    const Walked stopped = walk(true);
    // Unstopped, the mover is under way by the stop's frame and arrives,
    // which gives it its null destination.
    ASSERT_NE(walked.cells[stop_frame - 1], c.from);
    EXPECT_EQ(walked.cells.back(), c.to);
    EXPECT_FALSE(walked.destination);
    // The two matches agree until the stop, which takes the destination.
    EXPECT_EQ(stopped.points[stop_frame - 1], walked.points[stop_frame - 1]);
    EXPECT_FALSE(stopped.destination);
    // The locomotor finishes the step it has begun by its own rules, no
    // further than the next cell, and stays there.
    const auto [sx, sy] = stopped.cells[stop_frame];
    const auto [ex, ey] = stopped.cells.back();
    // The larger of the two axis distances, so a diagonal neighbour counts as one cell away.
    EXPECT_LE(std::max(std::abs(ex - sx), std::abs(ey - sy)), 1) << "stopped at " << ex << "," << ey;
    // Ends as the last frame on which the position changed, or 0 if it never did.
    int last_step = 0;
    for (int frame = 1; frame < kFrames; ++frame) {
      if (stopped.points[frame] != stopped.points[frame - 1]) last_step = frame;
    }
    // The trooper must be still from frame 80 and the rover from frame 90. With 240 frames played,
    // at least 150 frames remain in which a later movement would be noticed.
    EXPECT_LT(last_step, stop_frame + 60);
    // A walker ends on the head it was stepping to when it was stopped.
    if (c.category == sim::entity_store::EntityCategory::Infantry) {
      // Checked for the walker alone; the vehicle is held only to the limits above.
      ASSERT_TRUE(stopped.head_at_stop);
      const auto settled = stopped.points.back();
      EXPECT_EQ((std::pair{settled.x, settled.y}), (std::pair{stopped.head_at_stop->x, stopped.head_at_stop->y}));
    }
  }
}

TEST_F(ReplayTest, ARecordingThatDisagreesWithItsWorldIsRefused) {
  struct Case {
    std::string name;
    void (*change)(ReplayLog&);
    std::string message;
  };
  // Each entry damages one thing and names the check that must catch it. Flipping the lowest bit
  // with ^= 1 gives a different value whatever was recorded. The two map-name cases change the
  // header and the session together, so that they agree and the name itself is what gets refused.
  const std::vector<Case> cases = {
      {"seed", [](ReplayLog& l) { l.header.seed = 7; }, "replay seed/header disagree"},
      {"rules", [](ReplayLog& l) { l.header.rules_hash ^= 1; }, "replay rules/art differ"},
      {"map bytes", [](ReplayLog& l) { l.startup->map_payload_len += 1; }, "replay map bytes differ"},
      {"initial hash", [](ReplayLog& l) { l.startup->initial_hash ^= 1; }, "reconstructed replay startup hash differs"},
      {"tick order", [](ReplayLog& l) { l.ticks[2].tick = 9; }, "replay tick order differs at record 2"},
      {"ending", [](ReplayLog& l) { l.ending->state_hash ^= 1; }, "replay final state hash mismatch"},
      {"no ending", [](ReplayLog& l) { l.ending.reset(); }, "diagnostic replay has no completed endpoint"},
      {"unknown owner", [](ReplayLog& l) { l.ticks[4].commands[0].owner = 1u << 30; },
       "replay command names an unknown house or type at tick 5"},
      {"separator in the map name",
       [](ReplayLog& l) { l.header.map_name = l.startup->blueprint.admitted.map_name = "maps/duel_field.map"; },
       "cannot be a map beside the replay"},
      {"climbing map name",
       [](ReplayLog& l) { l.header.map_name = l.startup->blueprint.admitted.map_name = "../duel_field.map"; },
       "invalid logical multiplayer map name"},
  };
  for (const Case& c : cases) {
    // Works on a copy, as the shared log is needed intact by the next case.
    ReplayLog changed = *log_;
    c.change(changed);
    auto verified = runner::verify(folder_, changed);
    ASSERT_FALSE(verified) << c.name;
    EXPECT_NE(verified.error().message().find(c.message), std::string::npos)
        << c.name << ": " << verified.error().message();
  }
}

TEST_F(ReplayTest, TheMapBesideTheReplayIsTheOnePlayed) {
  // A copy of the map beside a replay in another folder plays the same.
  const fs::path elsewhere = dir_->path() / "elsewhere";
  fs::create_directories(elsewhere);
  // Only the map is copied; the rest of the game data still comes from the game folder.
  fs::copy_file(folder_ / demo_game::kMapName, elsewhere / demo_game::kMapName, fs::copy_options::overwrite_existing);
  auto beside = runner::verify(folder_, *log_, elsewhere);
  ASSERT_TRUE(beside) << beside.error().message();
  // A different map beside the replay is refused by its bytes.
  {
    // Opened for appending, so the map stays whole and only gains a section. The inner block
    // closes the file, which writes it out before verify reads it.
    std::ofstream changed(elsewhere / demo_game::kMapName, std::ios::app);
    changed << "\n[Comment]\nA=1\n";
  }
  auto differs = runner::verify(folder_, *log_, elsewhere);
  ASSERT_FALSE(differs);
  EXPECT_EQ(differs.error().message(), "replay map bytes differ");
}

TEST_F(ReplayTest, TruncatedOversizedAndBombReplaysFailQuicklyWithAClearError) {
  const std::string text = log_->json_text();
  // The clock covers all the cases below, including the time taken to build their files.
  const auto started = std::chrono::steady_clock::now();

  write_bytes(folder_ / "cut.json", std::string_view(text).substr(0, text.size() / 2));
  auto cut = ReplayLog::load(folder_ / "cut.json");
  ASSERT_FALSE(cut);
  EXPECT_TRUE(cut.error().message().starts_with("Failed to read diagnostic JSON versions")) << cut.error().message();

  // Plain text above the cap is refused before it is parsed.
  {
    // The stream is closed at the end of this block, so the file has its full size when it is
    // loaded.
    std::ofstream big(folder_ / "big.json", std::ios::binary | std::ios::trunc);
    const std::string block(1 << 20, ' ');
    // The shift gives 67108864 / 2^20 = 64, and the loop runs from 0 to 64 inclusive: 65 blocks of
    // 1 MiB, one more than the cap.
    for (std::uint64_t i = 0; i <= sim::replay::replay_log::kMaxReplayBytes >> 20; ++i) big << block;
  }
  auto big = ReplayLog::load(folder_ / "big.json");
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().message(), "replay file exceeds 67108864 bytes");

  // A small gzip file that inflates far beyond the cap stops at the cap.
  write_bytes(folder_ / "bomb.json.gz", gzip(std::string(sim::replay::replay_log::kMaxReplayBytes + (1 << 20), ' ')));
  // The inflated text is also 1 MiB over the cap. Its message speaks of inflating and not of the
  // file, since the compressed file is small and passes the check on file size.
  auto bomb = ReplayLog::load(folder_ / "bomb.json.gz");
  ASSERT_FALSE(bomb);
  EXPECT_EQ(bomb.error().message(), "gzip data inflates to more than 67108864 bytes");

  // A gzip name over text that is not gzip, and gzip cut short.
  write_bytes(folder_ / "plain.json.gz", text);
  auto not_gzip = ReplayLog::load(folder_ / "plain.json.gz");
  ASSERT_FALSE(not_gzip);
  EXPECT_EQ(not_gzip.error().message(), "not valid gzip data");
  const std::string zipped = gzip(text);
  // The first half still has a valid gzip header, so the fault reported is the early end and not
  // the format.
  write_bytes(folder_ / "short.json.gz", std::string_view(zipped).substr(0, zipped.size() / 2));
  auto short_gzip = ReplayLog::load(folder_ / "short.json.gz");
  ASSERT_FALSE(short_gzip);
  EXPECT_EQ(short_gzip.error().message(), "gzip data ends before its stream does");

  auto missing = ReplayLog::load(folder_ / "nowhere.json");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().message().starts_with("Failed to open diagnostic log: ")) << missing.error().message();
  // A wide limit, meant to catch reading or inflating without bound and not to measure speed.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

}  // namespace
// The scripted skirmish fights: shots fly, hurt their targets and the
// haulers' shells finish a rover, which leaves the world.
// The demo's houses live by their units: both keep some to the last frame,
// so neither is eliminated and no outcome is reached.
TEST_F(ReplayTest, TheDemoHousesStayInTheMatchWhileTheyHoldUnits) {
  auto data = runner::open_game_data(folder_);
  ASSERT_TRUE(data);
  auto map = runner::read_map(*data, demo_game::kMapName);
  ASSERT_TRUE(map);
  // Uses the full launch record, so the houses are seated and can be looked up below.
  auto match = runner::load_start(*data, *map, demo_game::launch());
  ASSERT_TRUE(match) << match.error().message();
  // A reference to the live world: the script and the checks after the loop see its current state.
  const auto& world = (*match)->world();
  const auto script = demo_game::skirmish_script();
  for (std::uint32_t frame = 0; frame < demo_game::kFrames; ++frame) {
    ASSERT_TRUE(runner::play_frame(**match, script(world), 22));
  }
  for (const std::string_view name : {"Azure", "Crimson"}) {
    const auto id = world.interner.get(name);
    ASSERT_TRUE(id) << name;
    const auto& house = world.houses.at(*id);
    // The count of active objects is what keeps a house in the match, so it is checked along with
    // the defeat flag that follows from it.
    EXPECT_GT(house.tracking.active_total(), 0) << name;
    EXPECT_FALSE(house.is_defeated) << name;
  }
  // Neither outcome may even have been requested by the last frame.
  EXPECT_FALSE(world.match_outcome.victory_requested);
  EXPECT_FALSE(world.match_outcome.defeat_requested);
}

TEST_F(ReplayTest, TheDemoSkirmishFiresHurtsAndKills) {
  auto data = runner::open_game_data(folder_);
  ASSERT_TRUE(data);
  auto map = runner::read_map(*data, demo_game::kMapName);
  ASSERT_TRUE(map);
  auto match = runner::load_start(*data, *map, {.seed = demo_game::kSeed});
  ASSERT_TRUE(match) << match.error().message();
  const auto& world = (*match)->world();
  constexpr std::uint64_t kUnits = 6;
  // Indexed by object id, which runs from 1 to 6 here, so slot 0 stays unused.
  std::array<std::int32_t, kUnits + 1> start{};
  for (std::uint64_t id = 1; id <= kUnits; ++id) {
    ASSERT_NE(world.substrate.store.get(id), nullptr);
    start[id] = world.substrate.store.get(id)->health.current;
  }
  const auto script = demo_game::skirmish_script();
  bool flew = false;
  bool hurt = false;
  std::optional<std::uint64_t> dead;
  for (std::uint32_t frame = 0; frame < demo_game::kFrames; ++frame) {
    ASSERT_TRUE(runner::play_frame(**match, script(world), 22));
    // Shots come and go, so the flag keeps the fact that at least one was in flight after some
    // frame.
    flew = flew || world.substrate.projectiles.len() != 0;
    for (std::uint64_t id = 1; id <= kUnits; ++id) {
      const auto* e = world.substrate.store.get(id);
      // A lookup gives null once the object has left the store. The first such id is kept, and the
      // loop moves on before the health is read through the null pointer.
      if (e == nullptr) {
        if (!dead) dead = id;
        continue;
      }
      // Compared with the health at the start, not with the previous frame, and kept once true.
      hurt = hurt || e->health.current < start[id];
    }
  }
  EXPECT_TRUE(flew);
  EXPECT_TRUE(hurt);
  ASSERT_TRUE(dead.has_value());
  // A rover (300) was the one finished, and it is gone for good.
  EXPECT_EQ(start[*dead], 300);
  // Looked up again after the last frame, so the object did not come back under the same id.
  EXPECT_FALSE(world.substrate.store.contains(*dead));
}
