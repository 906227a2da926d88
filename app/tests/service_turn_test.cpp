/*
 * Runs the turn service over a demo match with hand-moved clocks and checks which thread ran each
 * frame and what came out of it. A turn may lend the match to the simulation thread, and a later
 * turn collects the finished frame, which lands in the fixture's list through KeptFrames. The
 * longest test plays a whole recording this way and compares ticks, hashes and commands with it.
 * The others cover lending, stepping, pausing, stopping and a worker that is still busy.
 */
#include "app/match_runtime/service_turn.h"

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <thread>

#include "app/match_runtime/sim_tick.h"
#include "match_runtime_support.h"
#include "sim/replay/replay_runner.h"
#include "sim/world/simulation.h"

namespace {

using app::match_runtime::frame_loop::FrameFinish;
using app::match_runtime::frame_loop::FrameLoop;
using app::match_runtime::service_turn::service_match_runtime;
using match_runtime_support::ManualClocks;

// Keeps what each finished frame reported.
struct Finished {
  std::uint64_t tick = 0;
  std::optional<std::uint64_t> state_hash;
  // True when the frame was computed on the simulation thread, false when it ran on the main
  // thread.
  bool lent = false;
};

// Writes into a vector it does not own, so that vector must outlive the loop that holds this
// object.
class KeptFrames final : public app::match_runtime::frame_loop::FinishedFrames {
 public:
  explicit KeptFrames(std::vector<Finished>& kept) : kept_(kept) {}
  std::uint32_t finish_simulation_frame(sim::world::SimFrameOutput& output, const FrameFinish& finish) override {
    kept_.push_back({output.master.frame, output.master.state_hash, finish.lent});
    return app::match_runtime::frame_loop::kFrameRan;
  }

 private:
  std::vector<Finished>& kept_;
};

// Member order matters: `finished` is declared before `loop` and so destroyed after it, which
// keeps the reference inside KeptFrames valid. `clocks` points at an object owned by the loop and
// must not be used once the loop is gone.
struct Loop {
  ManualClocks* clocks;
  std::vector<Finished> finished;
  std::unique_ptr<FrameLoop> loop;
};

// Returned through a pointer so that `finished` keeps its address; KeptFrames holds a reference to
// it, which moving a Loop would leave behind.
std::unique_ptr<Loop> demo_loop() {
  auto out = std::make_unique<Loop>();
  auto clocks = std::make_unique<ManualClocks>();
  // The raw pointer has to be taken before the clocks are moved into the loop.
  out->clocks = clocks.get();
  out->loop = std::make_unique<FrameLoop>(std::move(clocks), std::make_unique<KeptFrames>(out->finished));
  out->loop->host.install(match_runtime_support::demo_match());
  return out;
}

// Polls without blocking, for at most 30 seconds. On a timeout it returns silently, and the
// caller's own checks have to notice the missing progress.
void wait_for_worker(FrameLoop& loop) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!loop.host.pass_may_run(false) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

// The frames the loop has started: the world's tick, and one more in flight.
std::uint64_t started_frames(const FrameLoop& loop) {
  // While the match is lent, sim() is the copy made before the frame, so its tick lags by one.
  // With the copy at tick 4 and a frame in flight, five frames have started.
  return loop.host.sim()->session.tick + (loop.host.lent() ? 1 : 0);
}

TEST(ServiceTurn, TheDemoMatchThroughTheSimulationThreadMatchesItsReplay) {
  const auto& demo = match_runtime_support::demo();
  // Replays the recording on its own first, which supplies the final tick and hash that the
  // threaded run must reach.
  auto verified = sim::replay::replay_runner::verify(demo.folder, *demo.replay, demo.folder);
  ASSERT_TRUE(verified) << verified.error().message();
  std::map<std::uint64_t, std::uint64_t> recorded;
  for (const auto& t : demo.replay->ticks) {
    if (t.state_hash) recorded[t.tick] = *t.state_hash;
  }

  auto run = demo_loop();
  FrameLoop& loop = *run->loop;
  // The log has to exist before the first turn, or the early frames would be missing from the
  // comparison at the end.
  loop.diagnostics.replay().emplace(demo.replay->header);
  // One past the index of the tick whose commands were staged last. A turn that starts no frame
  // leaves `next` unchanged, and this stops the same commands from being staged twice: after
  // staging for 0 it is 1, and 1 <= 0 fails.
  std::uint64_t staged_for = 0;
  // The turn limit ends the loop if frames stop advancing; the size check below then fails.
  for (int turn = 0; turn < 5000 && started_frames(loop) < demo.replay->ticks.size(); ++turn) {
    const std::uint64_t next = started_frames(loop);
    if (next < demo.replay->ticks.size() && staged_for <= next) {
      // Index `next` holds the commands of tick next + 1, because ticks count from 1 and the list
      // from 0.
      loop.match.staged_commands = demo.replay->ticks[next].commands;
      staged_for = next + 1;
    }
    run->clocks->ms += 16;
    // The event loop sleeps until the worker's wake-up.
    wait_for_worker(loop);
    service_match_runtime(loop, true, false, false);
  }
  // The loop ends when the last frame has started, not when it has finished. That frame may still
  // be out, so it is taken back and finished by hand; otherwise the list could be one entry short.
  loop.host.reclaim(0);
  if (auto tick = app::match_runtime::sim_tick::take_threaded_tick(loop)) {
    app::match_runtime::sim_tick::finish_threaded_output(loop, *tick);
  }
  ASSERT_FALSE(loop.match.stopped);
  ASSERT_EQ(run->finished.size(), demo.replay->ticks.size());
  const sim::world::Simulation* world = loop.host.sim();
  EXPECT_EQ(world->session.tick, verified->final_tick);
  EXPECT_EQ(world->state_hash(), verified->final_state_hash);

  std::size_t lent = 0, hashed = 0;
  for (std::size_t i = 0; i < run->finished.size(); ++i) {
    const Finished& f = run->finished[i];
    // Frames must arrive in order, with no gap and no repeat, whichever thread ran them.
    EXPECT_EQ(f.tick, i + 1);
    lent += f.lent ? 1 : 0;
    if (!f.state_hash) continue;
    ++hashed;
    ASSERT_TRUE(recorded.contains(f.tick));
    EXPECT_EQ(*f.state_hash, recorded[f.tick]) << "at tick " << f.tick;
  }
  EXPECT_GT(lent, 0u) << "no frame ran on the simulation thread";
  EXPECT_GT(hashed, 0u);
  // The match's own replay log kept every frame that folded a hash or
  // admitted commands, with the commands the recording gave.
  for (const auto& t : loop.diagnostics.replay()->ticks) {
    const auto& original = demo.replay->ticks.at(t.tick - 1);
    EXPECT_EQ(t.commands, original.commands) << "at tick " << t.tick;
    if (t.state_hash) {
      EXPECT_EQ(*t.state_hash, recorded[t.tick]);
    }
  }
}

TEST(ServiceTurn, ATurnThatLendsAFrameRunsNoFurtherPass) {
  auto run = demo_loop();
  FrameLoop& loop = *run->loop;
  app::match_runtime::service_turn::TurnReport report;
  // The turn that first lends is not fixed, so up to 20 turns are tried.
  for (int turn = 0; turn < 20 && !report.lent; ++turn) {
    run->clocks->ms += 16;
    report = service_match_runtime(loop, true, true, false);
  }
  ASSERT_TRUE(report.lent);
  // A later pass would have collected it.
  EXPECT_TRUE(loop.host.lent());
  // Earlier turns may have finished frames already, so the lent one is looked up by position. If
  // three were finished before, it is entry 3 and carries tick 4.
  const std::size_t before = run->finished.size();
  run->clocks->ms += 1000;
  // The last argument lets the turn run while the match is lent, so it collects the outstanding
  // frame first and then goes on.
  report = service_match_runtime(loop, true, true, true);
  EXPECT_TRUE(report.ran);
  ASSERT_GT(run->finished.size(), before);
  EXPECT_TRUE(run->finished[before].lent);
  EXPECT_EQ(run->finished[before].tick, before + 1);
}

TEST(ServiceTurn, AStepRequestRunsItsFrameOnTheMainThread) {
  auto run = demo_loop();
  FrameLoop& loop = *run->loop;
  loop.match.debug_pause = true;
  auto report = service_match_runtime(loop, true, false, false);
  EXPECT_FALSE(report.ran) << "paused";
  // No clock is moved in this test: the request alone gets one frame through the pause, and the
  // turn consumes it so that it can't step twice.
  loop.match.step_request = true;
  report = service_match_runtime(loop, true, false, false);
  EXPECT_TRUE(report.ran);
  EXPECT_FALSE(report.lent);
  EXPECT_TRUE(report.exact);
  EXPECT_FALSE(loop.match.step_request);
  ASSERT_EQ(run->finished.size(), 1u);
  EXPECT_FALSE(run->finished.front().lent);
}

TEST(ExactStep, AdvancesExactlyOneFrameThroughAPauseAndGivesItsReceipt) {
  using app::match_runtime::sim_tick::advance_in_game_runtime_exact_step;
  auto run = demo_loop();
  FrameLoop& loop = *run->loop;
  // The refusals come in a fixed order. The missing admitted world is reported first, although the
  // screen is wrong as well.
  auto refused = advance_in_game_runtime_exact_step(loop);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "exact tactical step requires an accepted match, installed campaign or committed saved world");
  loop.match.admitted_world = true;
  refused = advance_in_game_runtime_exact_step(loop);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "exact tactical step requires the InGame screen");
  loop.match.screen = app::match_runtime::state::GameScreen::InGame;

  // Both an open menu and a debug pause are set, to show that neither holds back an exact step.
  loop.match.menu_open = true;
  loop.match.debug_pause = true;
  // Read rather than assumed, because this counter need not start at zero as the tick does.
  const std::uint32_t binary = loop.host.sim()->session.binary_frame;
  auto receipt = advance_in_game_runtime_exact_step(loop);
  ASSERT_TRUE(receipt) << receipt.error().message();
  EXPECT_EQ(receipt->tick_before, 0u);
  EXPECT_EQ(receipt->tick_after, 1u);
  EXPECT_EQ(receipt->binary_frame_after, binary + 1);
  EXPECT_EQ(receipt->to_json(),
            fmt::format(R"({{"tick_before":0,"tick_after":1,"binary_frame_before":{},"binary_frame_after":{}}})",
                        binary, binary + 1));
  EXPECT_FALSE(loop.host.lent()) << "the exact step runs on the main thread";
  ASSERT_EQ(run->finished.size(), 1u);
  EXPECT_FALSE(run->finished.front().lent);

  // Built by hand, since the step above advances exactly one tick and never yields this error.
  const app::match_runtime::sim_tick::ExactStepError two{app::match_runtime::sim_tick::ExactStepError::Kind::TickDelta,
                                                         2};
  EXPECT_EQ(two.message(), "exact tactical step advanced 2 ticks instead of exactly one");
}

TEST(ServiceTurn, AStoppedMatchRunsNoFrame) {
  auto run = demo_loop();
  FrameLoop& loop = *run->loop;
  loop.match.stopped = true;
  const auto report = service_match_runtime(loop, true, true, false);
  EXPECT_FALSE(report.ran);
  EXPECT_FALSE(report.lent);
  EXPECT_EQ(loop.host.sim()->session.tick, 0u);
}

TEST(ServiceTurn, ABusyWorkerLeavesTheTurnBesideIt) {
  auto run = demo_loop();
  FrameLoop& loop = *run->loop;
  // Keeps the job waiting on the worker until the test releases it, so the first turn below is
  // certain to find the match lent.
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  ASSERT_TRUE(
      loop.host.lend([gate](sim::match::Match& match) -> std::unique_ptr<app::match_runtime::sim_host::JobValue> {
        gate.wait();
        // Yields a ThreadedTick so that the later turn can collect and finish it like a frame it
        // had lent itself.
        auto tick = std::make_unique<app::match_runtime::sim_tick::ThreadedTick>();
        tick->output = match.advance();
        return tick;
      }));
  // This turn must return without waiting. The gate opens only after it, so a blocking turn would
  // hang the test here.
  auto report = service_match_runtime(loop, true, true, false);
  EXPECT_TRUE(report.in_match);
  EXPECT_EQ(report.passes, 0u);
  release.set_value();
  // May run while lent: the first pass waits for the frame and collects it.
  report = service_match_runtime(loop, true, false, true);
  EXPECT_EQ(report.passes, 1u);
  ASSERT_FALSE(run->finished.empty());
  EXPECT_EQ(run->finished.front().tick, 1u);
}

}  // namespace
