#pragma once

// The scenario session's game mode.

#include <cstdint>

namespace sim::scenario_session {

// Lan and Ruv are the network modes.
enum class ScenarioGameMode : std::uint8_t { Campaign, Lan, Ruv, Skirmish, Other };

}  // namespace sim::scenario_session
