/*
 * Reads numbered map cells from [Waypoints], decodes the letter names of those numbers and works
 * out start positions and player capacity. The parsed table has no order, so the functions that
 * hand out start positions filter it by number and sort it. The capacity is read straight from the
 * INI instead, because it tells apart values that the table drops.
 */
#include "map/waypoints.h"

#include <algorithm>
#include <string>

#include "util/log.h"

namespace map::waypoints {

namespace {

using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;

constexpr std::string_view kLogTarget = "tilmark_map::map::waypoints";
// The one-letter and two-letter names take 26 + 26 * 26 = 702 numbers, so AAA is 702.
constexpr std::uint32_t kFirstTripleWaypoint = 702;

constexpr bool is_token_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

constexpr bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Gives 0 for A or a up to 25 for Z or z; the character must have passed is_letter.
constexpr std::uint32_t letter_number(char c) { return static_cast<std::uint32_t>((c >= 'a' ? c - 'a' : c - 'A')); }

// A key of the form 1 to 9 then decimal digits, fitting 32 unsigned bits.
std::optional<std::uint32_t> plain_decimal_key(std::string_view key) {
  // A leading zero is refused, so "0702" cannot stand in for "702".
  if (key.empty() || key.front() < '1' || key.front() > '9') return std::nullopt;
  std::uint64_t number = 0;
  for (char c : key) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<std::uint64_t>(c - '0');
    // Tested after each digit, so the 64-bit number cannot overflow however long the key is.
    if (number > 0xFFFF'FFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(number);
}

std::vector<Waypoint> sorted_below(const WaypointTable& table, std::int64_t limit) {
  std::vector<Waypoint> out;
  for (const auto& [number, waypoint] : table) {
    if (static_cast<std::int64_t>(number) < limit) out.push_back(waypoint);
  }
  std::ranges::sort(out, {}, &Waypoint::index);
  return out;
}

// A missing or zero NumPlayers means 8; other values are passed on unchanged.
std::int32_t random_map_players(const IniFile& ini) {
  const std::int32_t players = ini.section_or_empty("RandomMap").read_int("NumPlayers", 0);
  return players != 0 ? players : 8;
}

}  // namespace

// 45123 gives rx 123 and ry 45. A negative value wraps in the 16 bits: -1 gives rx 65535 and ry 0.
Waypoint waypoint_from_value(std::uint32_t index, std::int32_t value) {
  return Waypoint{
      .index = index,
      .rx = static_cast<std::uint16_t>(static_cast<std::uint32_t>(value % 1000)),
      .ry = static_cast<std::uint16_t>(static_cast<std::uint32_t>(value / 1000)),
  };
}

WaypointTable parse_waypoints(const IniFile& ini) {
  WaypointTable table;
  const IniSection* section = ini.section("Waypoints");
  if (section == nullptr) return table;
  // Looked up by the exact text of the number, so a key written "007" is not found for 7. A value
  // of 0 means unset and adds nothing.
  for (std::uint32_t n = 0; n <= kLastPairWaypoint; ++n) {
    const std::int32_t value = section->read_int(std::to_string(n), 0);
    if (value != 0) table.insert_or_assign(n, waypoint_from_value(n, value));
  }
  for (std::string_view key : section->keys()) {
    const auto number = plain_decimal_key(key);
    // Lower numbers were settled by the loop above, and walking the keys saves some 17,500 lookups
    // by name for the rest.
    if (!number || *number < kFirstTripleWaypoint || *number >= kWaypointCount) continue;
    const std::int32_t value = section->read_int(key, 0);
    if (value != 0) table.insert_or_assign(*number, waypoint_from_value(*number, value));
  }
  if (!table.empty()) util::log::info(kLogTarget, "Parsed {} waypoints from [Waypoints]", table.size());
  return table;
}

std::vector<Waypoint> read_numbered_waypoints(const IniSection& section, std::uint32_t first, std::uint32_t last) {
  std::vector<Waypoint> out;
  for (std::uint32_t n = first; n < last; ++n) {
    const std::int32_t value = section.read_int(std::to_string(n), 0);
    if (value != 0) out.push_back(waypoint_from_value(n, value));
  }
  return out;
}

std::optional<std::uint32_t> decode_waypoint_token(std::string_view token) {
  if (token.empty()) return std::nullopt;
  std::string_view trimmed = token;
  while (!trimmed.empty() && is_token_blank(trimmed.front())) trimmed.remove_prefix(1);
  while (!trimmed.empty() && is_token_blank(trimmed.back())) trimmed.remove_suffix(1);
  // Only the three-letter form ignores blanks around it. ZZZ gives (25 * 26 + 25) * 26 + 25 + 702
  // = 18277, the last waypoint number.
  if (trimmed.size() == 3 && std::ranges::all_of(trimmed, is_letter)) {
    return (letter_number(trimmed[0]) * 26 + letter_number(trimmed[1])) * 26 + letter_number(trimmed[2]) +
           kFirstTripleWaypoint;
  }
  // The shorter forms read the untrimmed token, so a leading blank gives no waypoint.
  if (!is_letter(token[0])) return std::nullopt;
  const std::uint32_t a = letter_number(token[0]);
  if (token.size() == 1 || !is_letter(token[1])) return a;
  // The 26 skips the one-letter names: AA is 26 and ZZ is 701. Later characters are ignored, so
  // "AB1" reads as AB, 27.
  return a * 26 + letter_number(token[1]) + 26;
}

std::vector<Waypoint> multiplayer_start_waypoints_for_capacity(const WaypointTable& table, std::int32_t capacity) {
  return sorted_below(table, multiplayer_start_slot_limit(capacity));
}

std::vector<Waypoint> multiplayer_start_waypoints(const WaypointTable& table) {
  return multiplayer_start_waypoints_for_capacity(table, 8);
}

// The lowest number present among 0 to 7, which need not be 0.
std::optional<Waypoint> first_multiplayer_start(const WaypointTable& table) {
  const std::vector<Waypoint> starts = multiplayer_start_waypoints(table);
  if (starts.empty()) return std::nullopt;
  return starts.front();
}

std::int32_t skirmish_player_capacity(const IniFile& ini) {
  const IniSection* waypoints = ini.section("Waypoints");
  const std::int32_t max_players = ini.section_or_empty("Basic").read_int("MaxPlayers", 0);
  // A MaxPlayers of 9 to 120 is believed only if each start from 0 to MaxPlayers - 1 is set to
  // something other than 0 and -1; one gap falls back to counting the first eight.
  if (max_players >= 9 && max_players <= 120 && waypoints != nullptr) {
    bool all_set = true;
    for (std::int32_t n = 0; n < max_players && all_set; ++n) {
      const std::int32_t value = waypoints->read_int(std::to_string(n), 0);
      all_set = value != 0 && value != -1;
    }
    if (all_set) return max_players;
  }
  if (waypoints == nullptr) return random_map_players(ini);
  std::int32_t count = 0;
  for (std::int32_t n = 0; n < 8; ++n) {
    // Here a missing key or -1 is unset, but a stored 0 counts. Gaps do not matter: 0, 1 and 5 set
    // give 3.
    if (waypoints->read_int(std::to_string(n), -1) != -1) ++count;
  }
  if (count > 0) return count;
  return random_map_players(ini);
}

}  // namespace map::waypoints
