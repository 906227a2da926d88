/*
 * Tests how a match's replay log is written out in segment files and what happens when that fails.
 * The first tests call flush_to on a bare MatchDiagnosticsState with hand-made logs and look at
 * the folder afterwards: names, pruning and compression. The later ones run a FrameLoop on manual
 * clocks, where servicing the match opens the log held in loop.diagnostics and sim_tick closes or
 * flushes it. A log moves from replay() to a file or, when it cannot be written at a timeline
 * boundary, to unwritten() until a later flush.
 */
#include "app/match_diagnostics.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "app/match_runtime/service_turn.h"
#include "app/match_runtime/sim_tick.h"
#include "match_runtime_support.h"
#include "sim/world/simulation.h"
#include "test_support/capture_log.h"
#include "test_support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using app::match_diagnostics::MatchDiagnosticsState;
using app::match_diagnostics::segment_age;
using app::match_diagnostics::SegmentAge;
using sim::replay::replay_log::ReplayLog;

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> out;
  for (const auto& entry : fs::directory_iterator(folder)) out.insert(entry.path().filename().string());
  return out;
}

void touch(const fs::path& path) { std::ofstream(path) << "{}"; }

ReplayLog log_with_ticks(std::uint64_t count) {
  ReplayLog log(sim::replay::replay_log::ReplayHeader{});
  for (std::uint64_t t = 1; t <= count; ++t) log.record_tick(t, {}, std::nullopt);
  return log;
}

TEST(MatchDiagnostics, SegmentNamesParse) {
  // The number after the underscore comes first in SegmentAge, then the tick, the suffix that
  // tells equal names apart (0 when absent) and whether the file is compressed.
  EXPECT_EQ(segment_age("replay_tick7_100.json"), (SegmentAge{100, 7, 0, false}));
  EXPECT_EQ(segment_age("replay_tick7_100_3.json.gz"), (SegmentAge{100, 7, 3, true}));
  // The last name fails on range: its tick is twenty nines, more than 64 bits can hold.
  for (const char* other :
       {"replay_tick7.json", "replay_tick_100.json", "replay_tick7_100.txt", "replay_tick7_100_.json",
        "xreplay_tick7_100.json", "replay_tick7_100.json.gz.gz", "replay_tick99999999999999999999_1.json"}) {
    EXPECT_FALSE(segment_age(other)) << other;
  }
}

TEST(MatchDiagnostics, AFlushTakesTheNextFreeNameAndAnEmptyLogWritesNothing) {
  test_support::TempDir temp;
  const fs::path folder = temp.path() / "replays";
  fs::create_directories(folder);
  touch(folder / "replay_tick7_100.json");
  MatchDiagnosticsState state;
  state.replay().emplace(log_with_ticks(3));
  auto written = state.flush_to(folder, 7, 100);
  ASSERT_TRUE(written) << written.error().message();
  ASSERT_TRUE(*written);
  // Tick 7 at 100 is already taken by the touched file, so the suffix _1 is added instead of
  // overwriting it.
  EXPECT_EQ((*written)->path.filename(), "replay_tick7_100_1.json");
  EXPECT_EQ((*written)->ticks, 3u);
  EXPECT_FALSE(state.replay());
  auto back = ReplayLog::load(folder / "replay_tick7_100_1.json");
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(back->ticks.size(), 3u);

  state.replay().emplace(log_with_ticks(0));
  written = state.flush_to(folder, 8, 100);
  ASSERT_TRUE(written);
  // The outer result is a success and the inner value is empty: having nothing to write is not an
  // error.
  EXPECT_FALSE(*written);
  EXPECT_FALSE(state.replay()) << "an empty log is dropped";
  EXPECT_EQ(names_in(folder).size(), 2u);
}

TEST(MatchDiagnostics, PruningKeepsTwentyAndFiveOfThemPlain) {
  test_support::TempDir temp;
  const fs::path folder = temp.path() / "replays";
  fs::create_directories(folder);
  for (int i = 0; i < 25; ++i) touch(folder / fmt::format("replay_tick{}_{}.json", i, 1000 + i));
  touch(folder / "notes.txt");
  MatchDiagnosticsState state;
  state.replay().emplace(log_with_ticks(1));
  // This flush makes 26 segments. Keeping 20 removes ticks 0 to 5, and the five newest, 21 to 24
  // and the new 99, stay plain, which leaves 15 to compress.
  ASSERT_TRUE(state.flush_to(folder, 99, 2000));
  const auto names = names_in(folder);
  EXPECT_EQ(names.size(), 21u);
  EXPECT_TRUE(names.contains("notes.txt"));
  // The six oldest are gone; the next 15 are compressed; the newest 5 stay.
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(names.contains(fmt::format("replay_tick{}_{}.json", i, 1000 + i)));
  for (int i = 6; i < 21; ++i) EXPECT_TRUE(names.contains(fmt::format("replay_tick{}_{}.json.gz", i, 1000 + i))) << i;
  for (int i = 21; i < 25; ++i) EXPECT_TRUE(names.contains(fmt::format("replay_tick{}_{}.json", i, 1000 + i))) << i;
  EXPECT_TRUE(names.contains("replay_tick99_2000.json"));
}

TEST(MatchDiagnostics, AFailedWriteKeepsTheLogForTheNextFlush) {
  test_support::TempDir temp;
  const fs::path blocked = temp.path() / "file";
  touch(blocked);
  MatchDiagnosticsState state;
  state.replay().emplace(log_with_ticks(2));
  // A folder cannot be made beneath a regular file, whatever rights the test runs with.
  auto failed = state.flush_to(blocked / "replays", 2, 5);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().message().starts_with("Failed to reserve diagnostic-log name: "))
      << failed.error().message();
  ASSERT_TRUE(state.replay());
  auto written = state.flush_to(temp.path() / "replays", 2, 5);
  ASSERT_TRUE(written && *written);
  EXPECT_EQ((*written)->ticks, 2u);
}

TEST(MatchDiagnostics, ASegmentThatCannotBeWrittenAtATimelineBoundaryIsKept) {
  auto& log = test_log::capture();
  test_support::TempDir temp;
  touch(temp.path() / "file");
  app::match_runtime::frame_loop::FrameLoop loop(std::make_unique<match_runtime_support::ManualClocks>());
  loop.host.install(match_runtime_support::demo_match());
  loop.replay_folder = temp.path() / "file" / "replays";
  loop.match.step_request = true;
  app::match_runtime::service_turn::service_match_runtime(loop, true, false, false);
  ASSERT_TRUE(loop.diagnostics.replay());
  ASSERT_EQ(loop.diagnostics.replay()->ticks.size(), 0u) << "tick 1 folds no hash and admits nothing";
  // An empty log would simply be dropped, so a tick is recorded by hand to give the close
  // something it must not lose.
  loop.diagnostics.replay()->record_tick(1, {}, 11);
  // Clears what was captured so far, so the search below sees only lines from the close.
  log.take();
  app::match_runtime::sim_tick::close_replay_segment_for_new_timeline(loop);
  bool reported = false;
  for (const auto& line : log.take()) {
    reported = reported || line.message.starts_with("Diagnostic-log close failed at timeline boundary; segment kept");
  }
  EXPECT_TRUE(reported);
  // Unlike after the plain flush_to failure above, the log leaves replay(), so ticks of the new
  // timeline cannot land in it.
  EXPECT_FALSE(loop.diagnostics.replay());
  ASSERT_EQ(loop.diagnostics.unwritten().size(), 1u);

  // The next segment writes the kept one first.
  loop.replay_folder = temp.path() / "replays";
  loop.match.step_request = true;
  app::match_runtime::service_turn::service_match_runtime(loop, true, false, false);
  loop.diagnostics.replay()->record_tick(2, {}, 22);
  const auto flushed = app::match_runtime::sim_tick::flush_replay_log(loop);
  ASSERT_TRUE(flushed);
  EXPECT_TRUE(loop.diagnostics.unwritten().empty());
  EXPECT_EQ(names_in(loop.replay_folder).size(), 2u);
}

TEST(MatchDiagnostics, AFlushWhileAFrameIsLentKeepsThatFrameInTheLog) {
  test_support::TempDir temp;
  auto clocks = std::make_unique<match_runtime_support::ManualClocks>();
  // The loop takes ownership of the clocks; this pointer is kept to move the time and is good only
  // while loop lives.
  auto* manual = clocks.get();
  app::match_runtime::frame_loop::FrameLoop loop(std::move(clocks));
  loop.host.install(match_runtime_support::demo_match());
  loop.replay_folder = temp.path() / "replays";
  // Up to the first frame that the recording gave commands, on the main
  // thread; that frame is lent.
  const auto& ticks = match_runtime_support::demo().replay->ticks;
  std::size_t first = 0;
  while (first < ticks.size() && ticks[first].commands.empty()) ++first;
  ASSERT_LT(first, ticks.size());
  for (std::size_t t = 0; t < first; ++t) {
    loop.match.step_request = true;
    app::match_runtime::service_turn::service_match_runtime(loop, true, false, false);
  }
  // Index and tick differ by one: the session now stands at tick first, and ticks[first] holds the
  // commands for tick first + 1.
  ASSERT_EQ(loop.host.sim()->session.tick, first);
  loop.match.staged_commands = ticks[first].commands;
  // Without a step request the loop goes by its clocks, so each turn adds 16 ms, at most 640 ms in
  // all, until a frame is lent.
  for (int turn = 0; turn < 40 && !loop.host.lent(); ++turn) {
    manual->ms += 16;
    app::match_runtime::service_turn::service_match_runtime(loop, true, false, false);
  }
  ASSERT_TRUE(loop.host.lent());
  // The flush has to take the lent frame back and finish it first; otherwise the file would end
  // one tick short, without the staged commands.
  const auto path = app::match_runtime::sim_tick::flush_replay_log(loop);
  ASSERT_FALSE(loop.host.lent());
  EXPECT_EQ(loop.host.sim()->session.tick, first + 1);
  ASSERT_TRUE(path);
  auto back = ReplayLog::load(*path);
  ASSERT_TRUE(back) << back.error().message();
  ASSERT_FALSE(back->ticks.empty());
  EXPECT_EQ(back->ticks.back().tick, first + 1);
  EXPECT_EQ(back->ticks.back().commands, ticks[first].commands);
  EXPECT_FALSE(loop.diagnostics.replay());
}

}  // namespace
