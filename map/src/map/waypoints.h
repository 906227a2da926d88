#pragma once

// A map's [Waypoints]: cells named by number, the letter names of those
// numbers (A to ZZZ), the multiplayer start positions and how many players
// a map takes.

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rules/ini_parser/file.h"

namespace map::waypoints {

// The numbers 0 to 18277 name waypoints: A to Z, AA to ZZ, AAA to ZZZ.
inline constexpr std::uint32_t kWaypointCount = 18278;
// The numbers up to this one are read by name; larger ones from the keys.
inline constexpr std::uint32_t kLastPairWaypoint = 701;

struct Waypoint {
  std::uint32_t index = 0;
  std::uint16_t rx = 0;  // the value's remainder by 1000, low 16 bits
  std::uint16_t ry = 0;  // the value divided by 1000, low 16 bits

  friend bool operator==(const Waypoint&, const Waypoint&) = default;
};

// Keyed by waypoint number; iteration order means nothing.
using WaypointTable = std::unordered_map<std::uint32_t, Waypoint>;

// The cell of a waypoint value Y * 1000 + X, division truncating toward zero.
Waypoint waypoint_from_value(std::uint32_t index, std::int32_t value);

WaypointTable parse_waypoints(const rules::ini_parser::IniFile& ini);

// The waypoints of the numbers in [first, last) whose key reads non-zero, in
// ascending order.
std::vector<Waypoint> read_numbered_waypoints(const rules::ini_parser::IniSection& section, std::uint32_t first,
                                              std::uint32_t last);

// The number as a waypoint slot when it names one.
constexpr std::optional<std::uint32_t> waypoint_slot(std::uint32_t number) {
  if (number < kWaypointCount) return number;
  return std::nullopt;
}

// Waypoint letters as the retail engine reads them in trigger and team
// script parameters.
std::optional<std::uint32_t> decode_waypoint_token(std::string_view token);

// The capacity clamped to 8 to 120.
constexpr std::int32_t multiplayer_start_slot_limit(std::int32_t capacity) {
  return capacity < 8 ? 8 : capacity > 120 ? 120 : capacity;
}

std::vector<Waypoint> multiplayer_start_waypoints_for_capacity(const WaypointTable& table, std::int32_t capacity);
// The waypoints 0 to 7 that exist, in order.
std::vector<Waypoint> multiplayer_start_waypoints(const WaypointTable& table);
std::optional<Waypoint> first_multiplayer_start(const WaypointTable& table);

// How many players the map takes.
std::int32_t skirmish_player_capacity(const rules::ini_parser::IniFile& ini);

}  // namespace map::waypoints
