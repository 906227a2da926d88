#pragma once

// The missions objects carry out, by their retail numbers 0 to 31.

#include <cstdint>

namespace rules::mission_data {

enum class MissionType : std::uint8_t {
  Sleep,
  Attack,
  Move,
  QMove,
  Retreat,
  Guard,
  Sticky,
  Enter,
  Capture,
  Eaten,
  Harvest,
  AreaGuard,
  Return,
  Stop,
  Ambush,
  Hunt,
  Unload,
  Sabotage,
  Construction,
  Selling,
  Repair,
  Rescue,
  Missile,
  Harmless,
  Open,
  Patrol,
  ParadropApproach,
  ParadropOverfly,
  Deliberate,
  AttackMove,
  SpyplaneApproach,
  SpyplaneOverfly,
};

inline constexpr std::int32_t kMissionTypeCount = 32;

// The mission of a number 0 to 31; callers pass no other numbers.
constexpr MissionType from_id(std::int32_t id) { return static_cast<MissionType>(id); }

// Whether a stored mission number (−1 for none) is the mission.
constexpr bool is_mission(std::int32_t id, MissionType mission) {
  return id >= 0 && id < kMissionTypeCount && from_id(id) == mission;
}

}  // namespace rules::mission_data
