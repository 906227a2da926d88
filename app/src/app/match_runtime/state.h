#pragma once

// The application-side record of the running match that the frame loop
// reads and writes: whether the match stopped on an error, the causes that
// pause it and the predicates that count them, a one-shot step request, the
// commands the interface staged for the next frame, the last frame's cost,
// the frames counted and the played-time clock.
//
// The causes stand for the components that will own them (the in-game menu,
// the narrative sync, the radar movie, the commander verdict); no live
// network session exists yet, so the multiplayer pause is never in force.

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/command/command.h"
#include "sim/session/scenario_session.h"

namespace sim::world {
class Simulation;
}

namespace app::match_runtime::state {

// The time a match has been played, in 16-ms wall-clock buckets; all
// arithmetic is unsigned 32-bit with wrap-around.
class ScenarioElapsedClock {
 public:
  static constexpr std::uint32_t kStopped = 0xFFFF'FFFF;

  void stop(std::uint32_t now);
  void start(std::uint32_t now);
  // A multiplayer pause holds the clock; starts and stops while it holds only
  // decide whether the clock runs when it lifts.
  void suspend(std::uint32_t now);
  void lift(std::uint32_t now);
  // The played buckets as the save writer reads them (stop, read, start).
  std::uint32_t read(std::uint32_t now);

  bool running() const { return running_since_ != kStopped; }
  const std::optional<bool>& suspension() const { return suspension_; }
  std::uint32_t accumulated() const { return accumulated_; }

 private:
  std::uint32_t running_since_ = kStopped;
  std::uint32_t accumulated_ = 0;
  std::optional<bool> suspension_;
};

// The house outcome the frames wait on while its verdict is presented:
// its kind (none while no wait runs) and the 16-ms tick it began at.
struct OutcomeWaitRecord {
  std::uint64_t start = 0;
  std::optional<std::uint8_t> kind;
  friend bool operator==(const OutcomeWaitRecord&, const OutcomeWaitRecord&) = default;
};

// A scenario pause that runs out: its start bucket and length in buckets.
struct ScenarioPauseTimer {
  std::uint32_t start = 0;
  std::uint32_t duration = 0;
  friend bool operator==(const ScenarioPauseTimer&, const ScenarioPauseTimer&) = default;
};

enum class GameScreen : std::uint8_t { MainMenu, Loading, InGame, MissionResult };

struct MatchState {
  // Set by a failed frame; no later turn runs a frame.
  bool stopped = false;
  bool step_request = false;

  // The pause causes.
  bool menu_open = false;
  bool narrative_hold = false;
  bool debug_pause = false;
  bool radar_movie_pause = false;
  bool verdict_hold = false;

  // An accepted match, an installed campaign or a committed saved game is
  // running (set by the ways into a match).
  bool admitted_world = false;
  GameScreen screen = GameScreen::MainMenu;

  // The speed paced by when no world can be read.
  std::int32_t launch_game_speed = 0;
  // The game mode the match session recorded, before the world's.
  std::optional<sim::scenario_session::ScenarioGameMode> game_mode_override;
  // What the interface staged for the next frame, in order.
  std::vector<sim::command::CommandEnvelope> staged_commands;
  std::optional<std::chrono::nanoseconds> frame_cost;
  std::uint64_t frame_costs = 0;
  std::uint64_t frames = 0;
  ScenarioElapsedClock elapsed;
  OutcomeWaitRecord outcome_wait;
  std::optional<ScenarioPauseTimer> scenario_pause_timer;

  // Takes the staged commands out for a frame.
  std::vector<sim::command::CommandEnvelope> take_due_commands() { return std::exchange(staged_commands, {}); }

  // The recorded mode, else the world's; with neither the program stops.
  sim::scenario_session::ScenarioGameMode session_mode(const sim::world::Simulation* world) const;
  // Menu, narrative hold, debug pause or radar movie pause.
  bool local_paused() const;
  bool paused(const sim::world::Simulation* world) const;
  bool multiplayer_pause(const sim::world::Simulation* world) const;
  bool presentation_paused(GameScreen screen, const sim::world::Simulation* world) const;
  bool elapsed_clock_paused(GameScreen screen, const sim::world::Simulation* world) const;
  // Whether no logic frame may start.
  bool main_tick_frozen(const sim::world::Simulation* world) const;
  // Suspends the played-time clock while the multiplayer pause holds, else
  // lifts it.
  void sync_multiplayer_pause_clock(std::uint64_t wall_ms, const sim::world::Simulation* world);
};

}  // namespace app::match_runtime::state
