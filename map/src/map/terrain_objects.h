#pragma once

// The terrain objects of a map (trees, rocks and other standing terrain):
// the [Terrain] section, one key per object, the key a cell number and the
// value the object type's name.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rules/ini_parser/file.h"

namespace map::terrain_objects {

inline constexpr std::string_view kLogTarget = "tilmark_map::map::overlay";

struct TerrainObject {
  std::uint16_t rx = 0;
  std::uint16_t ry = 0;
  std::string name;  // at most 127 bytes, trimmed

  static constexpr std::string_view kSavedName = "TerrainObject";
  template <class V>
  void fields(V& v) {
    v.field("rx", rx);
    v.field("ry", ry);
    v.field("name", name);
  }
  friend bool operator==(const TerrainObject&, const TerrainObject&) = default;
};

// The objects in key order. The key's number is y * 1000 + x, or y * 128 + x
// for a format version below 4; blank values are skipped, cells are not
// checked.
std::vector<TerrainObject> parse_terrain_objects(const rules::ini_parser::IniFile& ini, std::int32_t format_version);

}  // namespace map::terrain_objects
