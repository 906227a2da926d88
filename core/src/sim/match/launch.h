#pragma once

// What a match is launched with besides its rules and its map: the
// session's seed and game mode.

#include <cstdint>

#include "sim/scenario_session.h"

namespace sim::match {

struct LaunchDescription {
  // The session seed; the world's generators start from it.
  std::uint32_t seed = 0;
  scenario_session::ScenarioGameMode game_mode = scenario_session::ScenarioGameMode::Campaign;
};

}  // namespace sim::match
