#include "app/match_runtime/state.h"

#include <gtest/gtest.h>

#include "match_runtime_support.h"
#include "sim/world/simulation.h"

namespace {

using app::match_runtime::state::GameScreen;
using app::match_runtime::state::MatchState;
using app::match_runtime::state::ScenarioElapsedClock;
using Mode = sim::scenario_session::ScenarioGameMode;

MatchState in_mode(Mode mode) {
  MatchState match;
  match.game_mode_override = mode;
  return match;
}

TEST(MatchState, EachPauseQuestionCountsItsOwnCauses) {
  // The in-game menu of a network match pauses the picture, not the match.
  MatchState lan = in_mode(Mode::Lan);
  lan.menu_open = true;
  EXPECT_TRUE(lan.paused(nullptr));
  EXPECT_TRUE(lan.presentation_paused(GameScreen::InGame, nullptr));
  EXPECT_FALSE(lan.main_tick_frozen(nullptr));
  EXPECT_FALSE(lan.elapsed_clock_paused(GameScreen::InGame, nullptr));
  MatchState skirmish = in_mode(Mode::Skirmish);
  skirmish.menu_open = true;
  EXPECT_TRUE(skirmish.main_tick_frozen(nullptr));
  EXPECT_TRUE(skirmish.elapsed_clock_paused(GameScreen::InGame, nullptr));

  // A radar movie pause stops the clock, not the frames.
  MatchState radar = in_mode(Mode::Skirmish);
  radar.radar_movie_pause = true;
  EXPECT_FALSE(radar.main_tick_frozen(nullptr));
  EXPECT_TRUE(radar.elapsed_clock_paused(GameScreen::InGame, nullptr));
  EXPECT_FALSE(radar.elapsed_clock_paused(GameScreen::MainMenu, nullptr));

  // The debug pause freezes the frames, and the clock runs on.
  MatchState debug = in_mode(Mode::Campaign);
  debug.debug_pause = true;
  EXPECT_TRUE(debug.main_tick_frozen(nullptr));
  EXPECT_TRUE(debug.paused(nullptr));
  EXPECT_FALSE(debug.elapsed_clock_paused(GameScreen::InGame, nullptr));

  // Only the InGame screen shows a paused picture; a narrative hold stops
  // the clock on every screen.
  MatchState narrative = in_mode(Mode::Skirmish);
  narrative.narrative_hold = true;
  for (GameScreen screen : {GameScreen::MainMenu, GameScreen::Loading, GameScreen::MissionResult}) {
    EXPECT_FALSE(narrative.presentation_paused(screen, nullptr));
    EXPECT_TRUE(narrative.elapsed_clock_paused(screen, nullptr));
  }
  // The commander's verdict hold counts only for the clock.
  MatchState verdict = in_mode(Mode::Skirmish);
  verdict.verdict_hold = true;
  EXPECT_FALSE(verdict.local_paused());
  EXPECT_FALSE(verdict.main_tick_frozen(nullptr));
  EXPECT_TRUE(verdict.elapsed_clock_paused(GameScreen::InGame, nullptr));
  // The recorded mode, else the world's.
  auto match = match_runtime_support::demo_match();
  EXPECT_EQ(MatchState{}.session_mode(&match->world()), match->world().session.game_mode);
  EXPECT_EQ(lan.session_mode(&match->world()), Mode::Lan);
}

TEST(MatchStateDeathTest, TheModeNeedsAWorldOrARecord) {
  EXPECT_DEATH((void)MatchState{}.main_tick_frozen(nullptr), "only an installed world holds GameMode");
}

TEST(ScenarioElapsedClock, CountsBucketsAndHoldsThroughASuspension) {
  ScenarioElapsedClock clock;
  EXPECT_FALSE(clock.running());
  clock.start(100);
  clock.start(120);
  EXPECT_EQ(clock.read(150), 50u) << "a running clock is not restarted";
  EXPECT_TRUE(clock.running());
  clock.stop(160);
  EXPECT_EQ(clock.accumulated(), 60u);

  // Suspended while running, then stopped: it stays stopped at the lift.
  clock.start(200);
  clock.suspend(210);
  EXPECT_EQ(clock.suspension(), std::optional<bool>(true));
  clock.stop(220);
  clock.lift(230);
  EXPECT_FALSE(clock.running());
  EXPECT_EQ(clock.accumulated(), 70u);

  // Suspended while stopped, then started: it runs from the lift.
  clock.suspend(300);
  clock.start(310);
  EXPECT_FALSE(clock.running());
  clock.lift(400);
  EXPECT_TRUE(clock.running());
  EXPECT_EQ(clock.read(410), 80u);

  // Buckets wrap around.
  ScenarioElapsedClock wrapping;
  wrapping.start(0xFFFF'FFF0u);
  EXPECT_EQ(wrapping.read(0x10), 0x20u);
}

}  // namespace
