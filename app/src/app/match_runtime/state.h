#pragma once

// The application-side record of the running match that the frame loop
// reads and writes: whether the match stopped on an error or is paused, a
// one-shot step request, the commands the interface staged for the next
// frame, the last frame's cost and the frames counted.

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/command/command.h"
#include "sim/scenario_session.h"

namespace app::match_runtime::state {

struct MatchState {
  // Set by a failed frame; no later turn runs a frame.
  bool stopped = false;
  bool paused = false;
  bool step_request = false;
  // The speed paced by when no world can be read.
  std::int32_t launch_game_speed = 0;
  // Overrides the session's game mode.
  std::optional<sim::scenario_session::ScenarioGameMode> game_mode_override;
  // What the interface staged for the next frame, in order.
  std::vector<sim::command::CommandEnvelope> staged_commands;
  std::optional<std::chrono::nanoseconds> frame_cost;
  std::uint64_t frame_costs = 0;
  std::uint64_t frames = 0;

  // Takes the staged commands out for a frame.
  std::vector<sim::command::CommandEnvelope> take_due_commands() { return std::exchange(staged_commands, {}); }
};

}  // namespace app::match_runtime::state
