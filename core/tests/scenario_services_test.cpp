// The scenario services: nested and timed pauses with the input lock, the
// chrono screen's steps and effects, the mission countdown and their forms.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "sim/session/scenario_services.h"

namespace {

using namespace sim::session;

TEST(ScenarioServices, NestedPausesHoldAndReleaseTheLock) {
  ScenarioServices s;
  // The first flag tells that the pause began at depth 0, the second that it took the input lock.
  // A nested pause reports false for both.
  EXPECT_EQ(s.pause_scenario(0), (ScenarioPauseChange{PauseBegun{true, true, 0}}));
  EXPECT_EQ(s.pause_scenario(0), (ScenarioPauseChange{PauseBegun{false, false, 0}}));
  // Depth goes from 2 to 1, so nothing changes for the outside and the result is empty. Only the
  // resume that reaches 0 reports and releases the lock.
  EXPECT_EQ(s.resume_scenario(), ScenarioPauseChange{});
  EXPECT_TRUE(s.scenario_paused());
  const ScenarioPauseChange last = s.resume_scenario();
  EXPECT_EQ(last, (ScenarioPauseChange{PauseResumed{true}}));
  EXPECT_FALSE(s.input_locked);
  ScenarioServiceEffects effects;
  last.append_effects(effects);
  // On resuming, the lock is released before the resumed effect; on pausing, the paused effect
  // comes before the lock.
  EXPECT_EQ(effects, (ScenarioServiceEffects{InputLockEffect{false, true}, ScenarioResumedEffect{}}));
  EXPECT_EQ(s.resume_scenario(), ScenarioPauseChange{}) << "a resume at depth 0 does nothing";

  // Already locked: the lock is not taken and survives the resume.
  ScenarioServices locked;
  locked.input_locked = true;
  EXPECT_EQ(locked.pause_scenario(0), (ScenarioPauseChange{PauseBegun{true, false, 0}}));
  // The pause remembered that input was locked beforehand, so the resume reports no release and
  // leaves the lock to its earlier holder.
  EXPECT_EQ(locked.resume_scenario(), (ScenarioPauseChange{PauseResumed{}}));
  EXPECT_TRUE(locked.input_locked);

  // A second timed pause does not nest; resume timed needs the flag.
  ScenarioServices timed;
  timed.pause_scenario(5);
  // The second call still reports its 5 but leaves the depth at 1, so one resume is enough to end
  // a timed pause.
  EXPECT_EQ(timed.pause_scenario(5), (ScenarioPauseChange{PauseBegun{false, false, 5}}));
  EXPECT_EQ(timed.scenario_pause.depth, 1u);
  effects.clear();
  ScenarioPauseChange{PauseBegun{true, true, 5}}.append_effects(effects);
  EXPECT_EQ(effects, (ScenarioServiceEffects{ScenarioPausedEffect{true, 5}, InputLockEffect{true, false}}));
  ScenarioServices untimed;
  untimed.pause_scenario(0);
  untimed.pause_scenario(0);
  // Both pauses are untimed, so the timed resume leaves the depth of 2 alone.
  EXPECT_EQ(untimed.resume_scenario_timed(), ScenarioPauseChange{});
  EXPECT_EQ(untimed.scenario_pause.depth, 2u);
}

// Drops the pause and lock effects but keeps the order of the steps, so the sequence can be
// checked apart from what surrounds it.
std::vector<ChronoStepEvent> steps_of(const ScenarioServiceEffects& effects) {
  std::vector<ChronoStepEvent> steps;
  for (const auto& e : effects) {
    if (const auto* step = std::get_if<ChronoScreenStepEffect>(&e)) steps.push_back(step->step);
  }
  return steps;
}

TEST(ScenarioServices, ChronoScreenRunsItsPhasesAndPausesForTheHoldEnd) {
  ScenarioServices s;
  ScenarioServiceEffects effects;
  // A length of 0 starts nothing: no step, no lock and no active phase.
  s.start_chrono_screen_effect(0, effects);
  EXPECT_TRUE(effects.empty());
  EXPECT_FALSE(s.chrono_screen_active());

  s.start_chrono_screen_effect(10, effects);
  EXPECT_EQ(effects, (ScenarioServiceEffects{ChronoScreenStepEffect{{0, 0, 0}}, InputLockEffect{true, false}}));
  EXPECT_TRUE(s.input_locked);

  std::vector<ChronoStepEvent> all;
  std::vector<ScenarioServiceEffects> frames;
  while (s.chrono_screen_active()) {
    frames.push_back(s.process_chrono_screen_effect());
    for (const auto& step : steps_of(frames.back())) all.push_back(step);
  }
  std::vector<ChronoStepEvent> want;
  // The expected run counts 0 to 9 going in, holds for 45 steps, then counts 10 down to 1 going
  // out. Step 3 is slipped in after the 44th hold step, one before the hold ends.
  for (std::int32_t i = 0; i < 10; ++i) want.push_back({1, i, 10});
  for (int i = 1; i <= 45; ++i) {
    want.push_back({2, 0, 0});
    if (i == 44) want.push_back({3, 0, 0});
  }
  want.push_back({4, 0, 0});
  for (std::int32_t i = 10; i >= 1; --i) want.push_back({1, i, 10});
  want.push_back({5, 0, 0});
  EXPECT_EQ(all, want);
  // 10 + 45 + 10 = 65 frames: steps 3, 4 and 5 share a frame with another step and add none of
  // their own.
  ASSERT_EQ(frames.size(), 65u);
  // Index 53 is the 44th hold frame, after the 10 frames going in. The pause adds no lock effect
  // because the start already took the lock.
  EXPECT_EQ(frames[53], (ScenarioServiceEffects{ChronoScreenStepEffect{{2, 0, 0}}, ScenarioPausedEffect{true, 0},
                                                ChronoScreenStepEffect{{3, 0, 0}}}));
  // The order in the last frame matters: the scenario resumes before step 5, and the input lock is
  // released last.
  EXPECT_EQ(frames.back(), (ScenarioServiceEffects{ChronoScreenStepEffect{{1, 1, 10}}, ScenarioResumedEffect{},
                                                   ChronoScreenStepEffect{{5, 0, 0}}, InputLockEffect{false, true}}));
  EXPECT_FALSE(s.input_locked);
  EXPECT_FALSE(s.scenario_paused());
  EXPECT_TRUE(s.process_chrono_screen_effect().empty());

  // Started while locked: the lock stays and no final lock effect follows.
  ScenarioServices locked;
  locked.input_locked = true;
  locked.start_chrono_screen_effect(2, effects);
  ScenarioServiceEffects last;
  while (locked.chrono_screen_active()) last = locked.process_chrono_screen_effect();
  EXPECT_TRUE(locked.input_locked);
  EXPECT_FALSE(std::holds_alternative<InputLockEffect>(last.back()));

  // A restored count already spent ends its phase instead of running on.
  ScenarioServices restored;
  // The count is -4, already below zero. A phase that ended only on exactly zero would keep
  // counting down; here one call is enough to finish.
  restored.chrono_screen = ChronoScreenState{3, -4, 10, false};
  restored.process_chrono_screen_effect();
  EXPECT_FALSE(restored.chrono_screen_active());
}

TEST(ScenarioServices, CountdownChanges) {
  ScenarioServices s = ScenarioServices::fresh(true);
  EXPECT_TRUE(s.scenario_countdown.inherit);
  s.set_scenario_timer_caption("TXT_TIMER");
  EXPECT_FALSE(s.scenario_timer_view(0)) << "a stopped countdown shows nothing, caption or not";
  // Operation 2 sets the countdown: 60 at 15 frames each is 900 frames from frame 100. It also
  // clears the caption set above. At frame 400, 300 have passed and 600 remain.
  s.change_scenario_timer(2, 60, 100);
  EXPECT_EQ(s.scenario_countdown.timer.duration, 900);
  EXPECT_TRUE(s.scenario_countdown.caption.empty());
  EXPECT_EQ(s.scenario_timer_view(400), (ScenarioTimerView{600, ""}));
  // Operation 1 stops it: a start of -1 marks it stopped, and the duration now holds the 600
  // frames left.
  s.change_scenario_timer(1, 0, 400);
  EXPECT_EQ(s.scenario_countdown.timer, (sim::timer::CdTimer{-1, 600}));

  // Copies are used so that each operation starts from the same stopped countdown of 600.
  ScenarioServices add = s;
  add.change_scenario_timer(3, 10, 500);
  // Operation 3 adds 10 * 15 = 150 frames to the 600 and sets the countdown running from frame
  // 500.
  EXPECT_EQ(add.scenario_countdown.timer, (sim::timer::CdTimer{500, 750}));
  ScenarioServices sub = s;
  sub.change_scenario_timer(4, 50, 500);
  // Taking away 50 * 15 = 750 from 600 stops at 0 and does not go negative.
  EXPECT_EQ(sub.scenario_countdown.timer, (sim::timer::CdTimer{500, 0}));
  ScenarioServices beyond = s;
  // An operation beyond 4 acts like 4: 600 - 150 = 450.
  beyond.change_scenario_timer(9, 10, 500);
  EXPECT_EQ(beyond.scenario_countdown.timer, (sim::timer::CdTimer{500, 450}));
  // Operation 0 starts a stopped countdown with the frames it had left. Repeated at 800 it changes
  // nothing, otherwise the time already run would be given back.
  s.change_scenario_timer(0, 0, 700);
  EXPECT_EQ(s.scenario_countdown.timer, (sim::timer::CdTimer{700, 600}));
  s.change_scenario_timer(0, 0, 800);
  EXPECT_EQ(s.scenario_countdown.timer, (sim::timer::CdTimer{700, 600})) << "starting a running countdown";
}

TEST(ScenarioServices, SavedAndJsonForms) {
  const ScenarioPause pause{3, true, false};
  auto pause_bytes = pause_to_bytes(pause);
  ASSERT_TRUE(pause_bytes);
  // Depth takes four bytes, lowest first, and each flag one.
  EXPECT_EQ(*pause_bytes, (std::vector<std::uint8_t>{3, 0, 0, 0, 1, 0}));
  EXPECT_EQ(pause_from_bytes(*pause_bytes).value(), pause);
  EXPECT_EQ(pause_to_json(pause).value(), R"({"depth":3,"timed":true,"prior_input_locked":false})");
  // The reader also takes an array, with the values in member order.
  EXPECT_EQ(pause_from_json("[3,true,false]").value(), pause);
  EXPECT_FALSE(pause_from_json(R"({"depth":3,"prior_input_locked":false})")) << "timed is required";
  // This depth is 2^32, one more than 32 unsigned bits hold, and is refused instead of wrapping to
  // 0.
  EXPECT_FALSE(pause_from_json(R"({"depth":4294967296,"timed":true,"prior_input_locked":false})"));
  EXPECT_FALSE(pause_from_json(R"({"depth":1,"depth":1,"timed":true,"prior_input_locked":false})"));

  ScenarioCountdown countdown;
  countdown.timer = sim::timer::CdTimer{100, 900};
  countdown.caption = "TXT_TIMER";
  auto countdown_bytes = countdown_to_bytes(countdown);
  ASSERT_TRUE(countdown_bytes);
  // The timer takes 8 bytes, the caption a length of 8 plus its 9 letters, and the inherit flag 1.
  EXPECT_EQ(countdown_bytes->size(), 8u + 8u + 9u + 1u);
  EXPECT_EQ(countdown_from_bytes(*countdown_bytes).value(), countdown);
  // The byte removed is the inherit flag. The saved form requires it, while the JSON form below
  // may leave it out and reads false.
  countdown_bytes->pop_back();
  EXPECT_FALSE(countdown_from_bytes(*countdown_bytes));
  EXPECT_EQ(countdown_to_json(countdown).value(),
            R"({"timer":{"start_frame":100,"duration":900},"caption":"TXT_TIMER","inherit":false})");
  countdown.inherit = false;
  EXPECT_EQ(countdown_from_json(R"({"timer":{"start_frame":100,"duration":900},"caption":"TXT_TIMER"})").value(),
            countdown);
  auto missing = countdown_from_json(R"({"inherit":true})");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message().find("timer"), std::string::npos) << missing.error().message();
}

}  // namespace
