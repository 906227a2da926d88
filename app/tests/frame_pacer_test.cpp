#include "app/match_runtime/frame_pacer.h"

#include <gtest/gtest.h>

#include "app/match_runtime/sim_tick.h"

namespace {

using app::match_runtime::frame_pacer::Instant;
using app::match_runtime::frame_pacer::LocalFramePacer;
using app::match_runtime::frame_pacer::LocalPacingInputs;
using namespace std::chrono_literals;

LocalPacingInputs speed(std::int32_t game_speed) { return {.game_speed = game_speed, .fixed_rate = std::nullopt}; }
LocalPacingInputs rate(std::int32_t game_speed, std::uint32_t fixed) {
  return {.game_speed = game_speed, .fixed_rate = fixed};
}

LocalFramePacer started_at(std::uint32_t start_ms) {
  LocalFramePacer pacer;
  pacer.anchor(start_ms);
  return pacer;
}

TEST(FramePacer, AFrameIsDueByTheGameSpeedsBucketsOrTheGrid) {
  struct Case {
    std::int32_t speed;
    std::optional<std::uint32_t> rate;
    std::uint32_t start;
    std::uint64_t not_yet;
    std::uint64_t due;
  };
  const Case cases[] = {
      // Speed 3: three 16-ms buckets past the start's bucket.
      {3, std::nullopt, 1000, 1039, 1040},
      {1, std::nullopt, 1007, 1007, 1008},
      // Speeds 6, 7 and above all take six buckets.
      {6, std::nullopt, 1024, 1119, 1120},
      {7, std::nullopt, 1024, 1119, 1120},
      // The 90 Hz grid: after a start at 1000 ms the next frame is at 1012 ms.
      {8, std::nullopt, 1000, 1011, 1012},
      {8, std::nullopt, 1005, 1011, 1012},
      // Fixed rates: 1000 / rate ms; rate 0 stands for 33 ms; 90 is the grid.
      {3, 30u, 1000, 1032, 1033},
      {3, 0u, 1000, 1032, 1033},
      {3, 90u, 1000, 1011, 1012},
      {0, 15u, 1000, 1065, 1066},
  };
  for (const Case& c : cases) {
    const LocalPacingInputs inputs{.game_speed = c.speed, .fixed_rate = c.rate};
    const LocalFramePacer pacer = started_at(c.start);
    EXPECT_FALSE(pacer.should_admit(c.not_yet, inputs, false)) << c.speed << " at " << c.not_yet;
    EXPECT_TRUE(pacer.should_admit(c.due, inputs, false)) << c.speed << " at " << c.due;
    EXPECT_FALSE(pacer.should_admit(c.due, inputs, true)) << "held";
  }
  // Speed 0 is never paced, and before any start a frame is always due.
  EXPECT_TRUE(started_at(1000).should_admit(1000, speed(0), false));
  EXPECT_TRUE(LocalFramePacer().should_admit(0, speed(5), false));
}

TEST(FramePacer, AnAdmittedStartSnapsToTheScheduleUnlessLateByTheLimit) {
  // Fixed rate 30: 40 ms after the start snaps to start + 33; 100 ms does not.
  EXPECT_EQ(started_at(1000).admitted_frame_start_ms(1040, rate(1, 30)), 1033u);
  EXPECT_EQ(started_at(1000).admitted_frame_start_ms(1100, rate(1, 30)), 1100u);
  // Speed buckets: start + 16 × buckets, rounded down to a bucket; late by
  // two buckets or more for speed 1 takes now.
  EXPECT_EQ(started_at(1003).admitted_frame_start_ms(1030, speed(1)), 1008u);
  EXPECT_EQ(started_at(1003).admitted_frame_start_ms(1060, speed(1)), 1060u);
  EXPECT_EQ(started_at(1000).admitted_frame_start_ms(1080, speed(3)), 1040u);
  // The grid: start + its interval, up to 32 ms late.
  EXPECT_EQ(started_at(1000).admitted_frame_start_ms(1020, speed(8)), 1012u);
  EXPECT_EQ(started_at(1000).admitted_frame_start_ms(1044, speed(8)), 1044u);
  // Unpaced or never started: now.
  EXPECT_EQ(started_at(1000).admitted_frame_start_ms(1500, speed(0)), 1500u);
  EXPECT_EQ(LocalFramePacer().admitted_frame_start_ms(77, speed(4)), 77u);
}

TEST(FramePacer, ATurnRunsPassesWithinItsBudget) {
  LocalFramePacer pacer;
  const Instant start{};
  EXPECT_FALSE(pacer.catch_up_continues(start)) << "no turn in progress";
  pacer.record_main_cost(2ms);
  pacer.begin_pass({.start = start, .pass = 0, .catching_up = false});
  EXPECT_TRUE(pacer.catch_up_continues(start + 5ms));
  // 7 ms spent and a 2-ms frame expected reach the 8-ms budget.
  EXPECT_FALSE(pacer.catch_up_continues(start + 7ms));
  pacer.begin_pass({.start = start, .pass = 0, .catching_up = true});
  EXPECT_TRUE(pacer.catch_up_continues(start + 47ms));
  EXPECT_FALSE(pacer.catch_up_continues(start + 48ms));
  pacer.begin_pass({.start = start, .pass = 7, .catching_up = false});
  EXPECT_FALSE(pacer.catch_up_continues(start)) << "the eighth pass is the last";
  pacer.begin_pass({.start = start, .pass = 6, .catching_up = false});
  EXPECT_TRUE(pacer.another_pass_follows(start, 0, speed(0)));
  pacer.end_turn();
  EXPECT_FALSE(pacer.another_pass_follows(start, 0, speed(0)));
}

TEST(FramePacer, TheExpectedCostIsTheCheaperOfTheTwoRoads) {
  LocalFramePacer pacer;
  EXPECT_EQ(pacer.expected_frame_cost(), 0ns);
  pacer.record_worker_cost(5ms);
  EXPECT_EQ(pacer.expected_frame_cost(), 5ms);
  pacer.record_main_cost(3ms);
  EXPECT_EQ(pacer.expected_frame_cost(), 3ms);
  pacer.record_worker_cost(1ms);
  EXPECT_EQ(pacer.expected_frame_cost(), 1ms);
}

TEST(FramePacer, TheWallClockCountsMillisecondsAndBuckets) {
  const std::uint64_t ms = app::match_runtime::frame_pacer::wall_clock_ms();
  const std::uint32_t bucket = app::match_runtime::frame_pacer::wall_clock_bucket();
  EXPECT_GE(bucket, static_cast<std::uint32_t>(ms >> 4));
  EXPECT_LE(bucket, static_cast<std::uint32_t>((ms + 1000) >> 4));
}

TEST(RuntimePassDecision, FollowsTheTable) {
  using app::match_runtime::sim_tick::decide_runtime_pass;
  using app::match_runtime::sim_tick::DecisionInput;
  using Mode = sim::scenario_session::ScenarioGameMode;
  auto decide = [](auto set) {
    DecisionInput in;
    set(in);
    return decide_runtime_pass(in);
  };
  // An admitted frame in a skirmish runs and anchors the pacer.
  auto out = decide([](DecisionInput& in) { in.admits = true; });
  EXPECT_TRUE(out.run);
  EXPECT_TRUE(out.admitted);
  EXPECT_FALSE(out.paused_frame);
  EXPECT_TRUE(out.sidebar_visits);
  // A step request runs without admission and does not count as admitted.
  out = decide([](DecisionInput& in) { in.step = true; });
  EXPECT_TRUE(out.run);
  EXPECT_FALSE(out.admitted);
  // Paused offline: no frame; the mouse still samples.
  out = decide([](DecisionInput& in) {
    in.paused = true;
    in.admits = true;
  });
  EXPECT_FALSE(out.run);
  EXPECT_TRUE(out.mouse);
  EXPECT_FALSE(out.scroll_run);
  // Paused in a network game: the frame runs paused.
  out = decide([](DecisionInput& in) {
    in.paused = true;
    in.admits = true;
    in.game_mode = Mode::Lan;
  });
  EXPECT_FALSE(out.run);
  EXPECT_TRUE(out.paused_frame);
  out = decide([](DecisionInput& in) {
    in.menu = true;
    in.admits = true;
    in.game_mode = Mode::Lan;
  });
  EXPECT_TRUE(out.run);
  // The menu stops an offline game; a scenario pause holds a skirmish but
  // not a network game.
  EXPECT_FALSE(decide([](DecisionInput& in) {
                 in.menu = true;
                 in.admits = true;
               }).run);
  EXPECT_FALSE(decide([](DecisionInput& in) {
                 in.scenario_paused = true;
                 in.admits = true;
               }).run);
  EXPECT_TRUE(decide([](DecisionInput& in) {
                in.scenario_paused = true;
                in.admits = true;
                in.game_mode = Mode::Lan;
              }).run);
  // The focus freeze, a block and a connection wait stop it.
  EXPECT_FALSE(decide([](DecisionInput& in) {
                 in.freeze = true;
                 in.admits = true;
               }).run);
  EXPECT_FALSE(decide([](DecisionInput& in) {
                 in.unblocked = false;
                 in.admits = true;
               }).run);
  EXPECT_FALSE(decide([](DecisionInput& in) {
                 in.admits = true;
                 in.wait_present = true;
               }).run);
  // An exact step runs through a pause and the menu, not through a wait.
  out = decide([](DecisionInput& in) {
    in.exact = true;
    in.paused = true;
    in.menu = true;
  });
  EXPECT_TRUE(out.run);
  EXPECT_FALSE(out.admitted);
  EXPECT_TRUE(out.zoom && out.mouse && out.scroll_steps && out.scroll_run && out.sidebar_visits);
  EXPECT_FALSE(decide([](DecisionInput& in) {
                 in.exact = true;
                 in.wait_present = true;
               }).run);
  // Unfocused: no view, so no mouse sampling.
  EXPECT_FALSE(decide([](DecisionInput& in) {
                 in.focused = false;
                 in.admits = true;
               }).mouse);
}

}  // namespace
