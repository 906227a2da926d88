#pragma once

// The scenario session: the match's game mode, seed, map size and frame
// counters. So far the fields that the world record and its frame read.

#include <cstdint>
#include <optional>
#include <string>

namespace sim::scenario_session {

// Lan and Ruv are the network modes.
enum class ScenarioGameMode : std::uint8_t { Campaign, Lan, Ruv, Skirmish, Other };

constexpr bool is_network_mode(ScenarioGameMode mode) {
  return mode == ScenarioGameMode::Lan || mode == ScenarioGameMode::Ruv;
}

struct ScenarioSession {
  // Holds a 32-bit seed.
  std::uint64_t seed = 0;
  std::uint16_t map_width = 0;
  std::uint16_t map_height = 0;
  ScenarioGameMode game_mode = ScenarioGameMode::Campaign;
  // The logic frame the session has committed.
  std::uint64_t tick = 0;
  // The retail engine's frame number.
  std::uint32_t binary_frame = 0;
  std::string map_name{};
  // Set once a map load or a saved game is committed.
  bool scenario_started = false;
  // Set for network modes at start-up.
  std::optional<std::uint32_t> network_max_ahead_frames{};
  std::uint16_t campaign_map_stage = 0;

  friend bool operator==(const ScenarioSession&, const ScenarioSession&) = default;
};

}  // namespace sim::scenario_session
