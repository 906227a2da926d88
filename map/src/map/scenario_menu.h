#pragma once

// What a map list shows of one map, read from the map's INI without
// loading the map: names, author, preview picture, start waypoints, player
// capacity and the preview bounds of [Header].

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "map/preview.h"
#include "map/waypoints.h"

namespace rules::ini_parser {
class IniFile;
}  // namespace rules::ini_parser

namespace map::scenario_menu {

struct MapMenuEntry {
  std::string file_name;
  std::string display_name;  // the [Basic] name when it shows anything, else the file name
  std::optional<std::string> author;
  std::optional<preview::DecodedPreview> preview;
  std::vector<waypoints::Waypoint> multiplayer_start_waypoints;
  std::int32_t player_capacity = 0;
  std::optional<preview::PreviewSourceBounds> preview_source_bounds;

  friend bool operator==(const MapMenuEntry&, const MapMenuEntry&) = default;
};

// Never fails; a missing part stays empty.
MapMenuEntry read_map_menu_entry_from_ini(const rules::ini_parser::IniFile& ini, std::string_view file_name);

// The bounds of [Header] when StartX, StartY, Width, Height and
// NumberStartingPoints are all present, the count is 1 to 120 and both
// sides are positive.
std::optional<preview::PreviewSourceBounds> preview_source_bounds_from_verified_source(
    const rules::ini_parser::IniFile& ini);

}  // namespace map::scenario_menu
