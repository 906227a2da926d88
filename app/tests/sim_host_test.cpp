/*
 * Tests the host that owns a match and lends it to a worker thread for one job at a time. While
 * the match is out, readers get a kept copy and the last captured frame; taking it back restores
 * the live world and hands over the job's result. Several tests use a small job that advances one
 * frame, so the world's tick shows how many jobs have run. Others hold a job at a gate or let it
 * throw, to fix the order of events across the two threads.
 */
#include "app/match_runtime/sim_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "match_runtime_support.h"
#include "sim/match/match.h"
#include "sim/world/simulation.h"
#include "test_support/capture_log.h"

namespace {

using app::match_runtime::sim_host::JobValue;
using app::match_runtime::sim_host::SimHost;
using sim::intern::InternedId;

// A job result that carries the number of the frame it produced, or -1 if the advance gave no
// output.
class Counted final : public JobValue {
 public:
  explicit Counted(int v) : value(v) {}
  int value;
};

// Counts the captures the host asks for.
class CountingCapture final : public app::roles::presentation_capture::PresentationCapture {
 public:
  // The count lives outside because the host takes ownership of this object. It is atomic, so it
  // can be read whichever thread captures.
  explicit CountingCapture(std::atomic<int>& count) : count_(count) {}
  std::unique_ptr<app::roles::presentation_capture::PresentationFrame> capture(
      const sim::runtime::SimRuntime& runtime, const app::roles::presentation_capture::CaptureInputs&) override {
    ++count_;
    auto frame = std::make_unique<app::roles::presentation_capture::PresentationFrame>();
    frame->tick = runtime.world().session.tick;
    return frame;
  }
  void prepare_display(app::roles::presentation_capture::PresentationFrame&) override {}

 private:
  std::atomic<int>& count_;
};

std::unique_ptr<JobValue> one_frame(sim::match::Match& match) {
  auto output = match.advance();
  return std::make_unique<Counted>(output ? static_cast<int>(output->master.frame) : -1);
}

TEST(SimHost, LendingWithoutAMatchNeverRunsTheJob) {
  SimHost host(false);
  bool ran = false;
  // With no match installed the job is refused, not queued, so `ran` stays false.
  EXPECT_FALSE(host.lend([&](sim::match::Match&) {
    ran = true;
    return std::unique_ptr<JobValue>();
  }));
  EXPECT_FALSE(ran);
  EXPECT_FALSE(host.lent());
  EXPECT_EQ(host.sim(), nullptr);
  EXPECT_EQ(host.frame(), nullptr);
}

TEST(SimHost, ReadersSeeTheKeptCopyWhileLentAndTheMatchAfterTheTakeBack) {
  SimHost host(false);
  host.install(match_runtime_support::demo_match());
  ASSERT_TRUE(host.installed());
  const sim::world::Simulation* home = host.sim();
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(home->session.tick, 0u);

  ASSERT_TRUE(host.lend(one_frame));
  EXPECT_TRUE(host.lent());
  EXPECT_TRUE(host.has_kept_copy());
  const sim::world::Simulation* kept = host.sim();
  ASSERT_NE(kept, nullptr);
  // A different object from the match at home, so the worker can advance the world while readers
  // still see tick 0.
  EXPECT_NE(kept, home);
  EXPECT_EQ(kept->session.tick, 0u);
  ASSERT_NE(host.frame(), nullptr);
  EXPECT_EQ(host.frame()->tick, 0u);

  // Waits for the worker if it is still busy, and does not count as an early return.
  host.reclaim(0);
  EXPECT_FALSE(host.lent());
  EXPECT_FALSE(host.has_kept_copy());
  EXPECT_EQ(host.early_returns(), 0u);
  ASSERT_TRUE(host.handover_cost());
  auto value = host.take_last_output();
  ASSERT_NE(dynamic_cast<Counted*>(value.get()), nullptr);
  EXPECT_EQ(dynamic_cast<Counted*>(value.get())->value, 1);
  EXPECT_EQ(host.sim()->session.tick, 1u);
  // The frame is captured again from the world at home.
  EXPECT_EQ(host.frame()->tick, 1u);
}

TEST(SimHost, ALendWhileLentWaitsForTheFirstJobAndCountsAnEarlyReturn) {
  SimHost host(false);
  host.install(match_runtime_support::demo_match());
  ASSERT_TRUE(host.lend(one_frame));
  // Only one job can be out, so this call first takes the match back from the earlier one.
  ASSERT_TRUE(host.lend(one_frame));
  EXPECT_EQ(host.early_returns(), 1u);
  EXPECT_EQ(host.lends(), 2u);
  // Write access needs the live match, so it too ends the lend. Both jobs have then run, which
  // gives tick 2, and the early returns rise to 2.
  sim::match::Match* match = host.write_sim();
  ASSERT_NE(match, nullptr);
  EXPECT_EQ(host.early_returns(), 2u);
  EXPECT_EQ(match->world().session.tick, 2u);
}

TEST(SimHost, PassMayRunNeverBlocksOnABusyWorker) {
  SimHost host(false);
  host.install(match_runtime_support::demo_match());
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  std::atomic<bool> woken = false;
  host.set_wake(std::make_shared<std::function<void()>>([&] { woken = true; }));
  // The job can't finish before the gate opens, so the first check below is certain to meet a busy
  // worker.
  ASSERT_TRUE(host.lend([gate](sim::match::Match& match) {
    gate.wait();
    return one_frame(match);
  }));
  EXPECT_FALSE(host.pass_may_run(false));
  // With true, a pass is allowed even while the match is out.
  EXPECT_TRUE(host.pass_may_run(true));
  release.set_value();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The time limit keeps a lost result from hanging the test; the check after the loop then fails.
  while (!host.pass_may_run(false) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(host.pass_may_run(false));
  EXPECT_TRUE(woken);
  // The result is already fetched: the take-back does not wait.
  host.reclaim(0);
  EXPECT_EQ(host.sim()->session.tick, 1u);
  EXPECT_GT(host.worker_cpu().count(), 0);
}

TEST(SimHost, AJobThatThrowsGivesTheMatchBackAndFailsAtTheTakeBack) {
  SimHost host(false);
  host.install(match_runtime_support::demo_match());
  // Lending succeeds, because the exception arises later on the worker. It is stored and thrown
  // again on the thread that takes the match back.
  ASSERT_TRUE(host.lend([](sim::match::Match&) -> std::unique_ptr<JobValue> { throw std::runtime_error("boom"); }));
  EXPECT_THROW(host.reclaim(0), std::runtime_error);
  // The match is home although the take-back threw, so the host stays usable and the next job
  // starts from tick 0.
  EXPECT_FALSE(host.lent());
  EXPECT_TRUE(host.installed());
  // The worker survives and serves the next job.
  ASSERT_TRUE(host.lend(one_frame));
  host.reclaim(0);
  EXPECT_EQ(host.sim()->session.tick, 1u);
}

TEST(SimHost, TheFrameIsForgottenOnlyWhenWhatItShowsChangesAtHome) {
  std::atomic<int> captures = 0;
  SimHost host(false, std::make_unique<CountingCapture>(captures));
  host.install(match_runtime_support::demo_match());
  ASSERT_NE(host.frame(), nullptr);
  EXPECT_EQ(captures, 1);

  const InternedId a{3}, b{7};
  const InternedId both[] = {a, b};
  // New ids change what the frame shows, so it is dropped and the next frame() captures again.
  host.ask_sidebar_types(both);
  EXPECT_EQ(host.sidebar_types(), (std::vector<InternedId>{a, b}));
  host.frame();
  EXPECT_EQ(captures, 2);
  // Passes only the first id, which is already in the list, so the captured frame stays valid.
  host.ask_sidebar_types(std::span(both, 1));
  host.frame();
  EXPECT_EQ(captures, 2) << "every id already asked for";
  host.set_convenience_help(false);
  host.frame();
  EXPECT_EQ(captures, 2) << "an unchanged switch";

  // While lent, the captured frame stays until the take-back.
  ASSERT_TRUE(host.lend(one_frame));
  EXPECT_EQ(captures, 2);
  const InternedId c{1};
  host.ask_sidebar_types(std::span(&c, 1));
  // Two changes arrive while the match is out, yet frame() still returns the old capture.
  host.set_module_marks(true);
  EXPECT_NE(host.frame(), nullptr);
  host.reclaim(0);
  host.frame();
  // Both changes and the new tick are served by a single capture after the take-back.
  EXPECT_EQ(captures, 3);
  // The new id 1 is listed ahead of 3 and 7, not appended after them.
  EXPECT_EQ(host.sidebar_types(), (std::vector<InternedId>{c, a, b}));
}

TEST(SimHost, TheCountersAreReportedWhenTheMatchIsTakenOut) {
  auto& log = test_log::capture();
  SimHost host(false);
  host.install(match_runtime_support::demo_match());
  log.take();
  // Nothing was ever lent, so taking the match out must log no summary.
  EXPECT_NE(host.take_runtime(), nullptr);
  for (const auto& line : log.take()) EXPECT_EQ(line.message.find("Simulation thread:"), std::string::npos);

  host.install(match_runtime_support::demo_match());
  ASSERT_TRUE(host.lend(one_frame));
  ASSERT_TRUE(host.lend(one_frame));
  // Takes the match back from the second job, which is the second early return; the second lend
  // had caused the first. The world therefore stands at tick 2 and the log reads 2 of 2.
  auto match = host.take_runtime();
  ASSERT_NE(match, nullptr);
  EXPECT_EQ(match->world().session.tick, 2u);
  EXPECT_FALSE(host.installed());
  bool reported = false;
  for (const auto& line : log.take()) {
    if (line.target != "tilmark::app::match_runtime::sim_host") continue;
    reported = true;
    EXPECT_TRUE(
        line.message.starts_with("Simulation thread: 2 of the last 2 ticks were taken back early; frame capture "))
        << line.message;
    EXPECT_NE(line.message.find(" mean over 2, world copy "), std::string::npos) << line.message;
  }
  EXPECT_TRUE(reported);
  // Taking the match out also resets the counters, so the next match starts from zero.
  EXPECT_EQ(host.lends(), 0u);
}

}  // namespace
