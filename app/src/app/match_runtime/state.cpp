/*
 * Decides whether the match counts as paused, frozen or holding its played time, and keeps the
 * played-time clock. The clock folds each finished run into a total, and a suspension remembers
 * separately whether it should run afterwards. The predicates draw on shared pause flags and the
 * world's scenario pause, but each counts a different set, so one cannot stand in for another.
 */
#include "app/match_runtime/state.h"

#include "sim/world/simulation.h"
#include "util/panic.h"

namespace app::match_runtime::state {
namespace {

using sim::scenario_session::ScenarioGameMode;

bool scenario_paused(const sim::world::Simulation* world) { return world && world->session.services.scenario_paused(); }

// The result is at most 0x0FFFFFFF, so a bucket never equals kStopped.
std::uint32_t bucket_of(std::uint64_t wall_ms) { return static_cast<std::uint32_t>(wall_ms) / 16; }

}  // namespace

void ScenarioElapsedClock::stop(std::uint32_t now) {
  // While suspended, running_since_ is already kStopped, so only the remembered choice changes and
  // nothing is added below.
  if (suspension_) suspension_ = false;
  if (running()) {
    accumulated_ += now - running_since_;
    running_since_ = kStopped;
  }
}

void ScenarioElapsedClock::start(std::uint32_t now) {
  if (suspension_) {
    suspension_ = true;
    return;
  }
  if (!running()) running_since_ = now;
}

void ScenarioElapsedClock::suspend(std::uint32_t now) {
  // A second suspend must not overwrite the remembered choice: running() is false by then, and the
  // clock would stay stopped after lift.
  if (suspension_) return;
  const bool was_running = running();
  if (was_running) {
    accumulated_ += now - running_since_;
    running_since_ = kStopped;
  }
  suspension_ = was_running;
}

void ScenarioElapsedClock::lift(std::uint32_t now) {
  if (!suspension_) return;
  const bool resume = *suspension_;
  suspension_.reset();
  if (resume && !running()) running_since_ = now;
}

std::uint32_t ScenarioElapsedClock::read(std::uint32_t now) {
  const bool ran = suspension_ ? *suspension_ : running();
  // Stopping folds the open run into the total: started at bucket 100 and read at 160, it adds 60,
  // and start counts on from 160. Under suspension the pair only clears and restores the
  // remembered choice.
  stop(now);
  const std::uint32_t played = accumulated_;
  if (ran) start(now);
  return played;
}

ScenarioGameMode MatchState::session_mode(const sim::world::Simulation* world) const {
  if (game_mode_override) return *game_mode_override;
  if (!world) util::invariant_failed("only an installed world holds GameMode");
  return world->session.game_mode;
}

bool MatchState::local_paused() const { return menu_open || narrative_hold || debug_pause || radar_movie_pause; }

bool MatchState::multiplayer_pause(const sim::world::Simulation*) const { return false; }

bool MatchState::paused(const sim::world::Simulation* world) const {
  return local_paused() || multiplayer_pause(world);
}

bool MatchState::presentation_paused(GameScreen screen, const sim::world::Simulation* world) const {
  return screen == GameScreen::InGame && (local_paused() || multiplayer_pause(world) || scenario_paused(world));
}

bool MatchState::elapsed_clock_paused(GameScreen screen, const sim::world::Simulation* world) const {
  if (narrative_hold) return true;
  // Looked up before the screen test, so even outside a game this needs a recorded mode or a
  // world.
  const ScenarioGameMode mode = session_mode(world);
  if (screen != GameScreen::InGame) return false;
  if (verdict_hold || radar_movie_pause) return true;
  if (menu_open && !sim::scenario_session::is_network_mode(mode)) return true;
  return sim::scenario_session::is_single_player(mode) && scenario_paused(world);
}

bool MatchState::main_tick_frozen(const sim::world::Simulation* world) const {
  // These causes return before the mode lookup, so they need neither a recorded mode nor a world.
  if ((world && world->pending_network_failure()) || debug_pause || multiplayer_pause(world) || narrative_hold) {
    return true;
  }
  const ScenarioGameMode mode = session_mode(world);
  if (scenario_paused(world) && sim::scenario_session::is_single_player(mode)) return true;
  return menu_open && !sim::scenario_session::is_network_mode(mode);
}

void MatchState::sync_multiplayer_pause_clock(std::uint64_t wall_ms, const sim::world::Simulation* world) {
  if (multiplayer_pause(world)) {
    elapsed.suspend(bucket_of(wall_ms));
  } else {
    elapsed.lift(bucket_of(wall_ms));
  }
}

}  // namespace app::match_runtime::state
