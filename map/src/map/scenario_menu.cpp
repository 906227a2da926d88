/*
 * Gathers what a map list shows of a map from its parsed INI alone. The entry is filled part by
 * part, and a part that is missing or does not decode leaves its field empty instead of failing
 * the whole.
 */
#include "map/scenario_menu.h"

#include <algorithm>
#include <array>

#include "map/basic.h"
#include "rules/ini_parser/file.h"
#include "util/ascii.h"

namespace map::scenario_menu {

namespace {

// A name made only of spaces counts as no name, so the list falls back to the file name.
bool shows_anything(std::string_view text) {
  return std::ranges::any_of(text, [](char c) { return !util::ascii::is_space(c); });
}

}  // namespace

MapMenuEntry read_map_menu_entry_from_ini(const rules::ini_parser::IniFile& ini, std::string_view file_name) {
  const basic::BasicSection basic = basic::parse_basic_section(ini);
  MapMenuEntry entry;
  entry.file_name = std::string(file_name);
  entry.display_name = basic.name && shows_anything(*basic.name) ? *basic.name : std::string(file_name);
  entry.player_capacity = waypoints::skirmish_player_capacity(ini);
  entry.author = basic.author;
  if (auto decoded = preview::decode_preview_image_from_ini(ini); decoded && *decoded)
    entry.preview = std::move(**decoded);
  // The capacity is read first because it is passed on to choose the start waypoints.
  if (ini.section("Waypoints") != nullptr)
    entry.multiplayer_start_waypoints =
        waypoints::multiplayer_start_waypoints_for_capacity(waypoints::parse_waypoints(ini), entry.player_capacity);
  entry.preview_source_bounds = preview_source_bounds_from_verified_source(ini);
  return entry;
}

std::optional<preview::PreviewSourceBounds> preview_source_bounds_from_verified_source(
    const rules::ini_parser::IniFile& ini) {
  const auto* header = ini.section("Header");
  if (header == nullptr) return std::nullopt;
  constexpr std::array<std::string_view, 5> kKeys = {"StartX", "StartY", "Width", "Height", "NumberStartingPoints"};
  // Presence is tested apart from the values, since a missing StartX would read as 0, a valid
  // origin.
  if (!std::ranges::all_of(kKeys, [&](std::string_view key) { return header->is_present(key); })) return std::nullopt;
  const std::int32_t count = header->read_int("NumberStartingPoints", 0);
  preview::PreviewSourceBounds bounds;
  bounds.origin_x = header->read_int("StartX", 0);
  bounds.origin_y = header->read_int("StartY", 0);
  bounds.width = header->read_int("Width", 0);
  bounds.height = header->read_int("Height", 0);
  if (count < 1 || count > 120 || bounds.width <= 0 || bounds.height <= 0) return std::nullopt;
  for (std::int32_t n = 1; n <= count; ++n) {
    // A missing point is still added, as (0, 0), so that point n stays at index n - 1.
    const auto point = header->read_minmax("Waypoint" + std::to_string(n), {0, 0});
    bounds.start_points.push_back({point[0], point[1]});
  }
  return bounds;
}

}  // namespace map::scenario_menu
