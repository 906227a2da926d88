#pragma once

// What a match is launched with besides its rules and its map: the
// session's seed and game mode, and the launch record.

#include <cstdint>
#include <memory>

#include "sim/session/scenario_session.h"

namespace sim::session {
struct MatchLaunchDescriptor;
}

namespace sim::match {

struct LaunchDescription {
  // The session seed; the world's generators start from it.
  std::uint32_t seed = 0;
  scenario_session::ScenarioGameMode game_mode = scenario_session::ScenarioGameMode::Campaign;
  // The launch record of a skirmish or network match: its houses, starts and
  // starting objects are staged when the match is built. None for a match
  // without launch houses.
  std::shared_ptr<const session::MatchLaunchDescriptor> record{};
};

}  // namespace sim::match
