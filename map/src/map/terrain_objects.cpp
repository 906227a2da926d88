/*
 * Reads [Terrain] into a list of named objects, unpacking each key's cell number into its two
 * coordinates.
 */
#include "map/terrain_objects.h"

#include "rules/ini_value.h"
#include "util/log.h"

namespace map::terrain_objects {

std::vector<TerrainObject> parse_terrain_objects(const rules::ini_parser::IniFile& ini, std::int32_t format_version) {
  std::vector<TerrainObject> objects;
  const auto* section = ini.section("Terrain");
  if (section == nullptr) {
    util::log::trace(kLogTarget, "No [Terrain] section in map");
    return objects;
  }
  // The remainder is rx and the quotient ry: 45012 gives (12, 45) with divisor 1000, and 5770
  // gives (10, 45) with 128.
  const std::int32_t divisor = format_version < 4 ? 128 : 1000;
  for (const std::string_view key : section->keys()) {
    const auto name = section->read_name(key, 128);
    if (!name) continue;
    // Negative or oversized numbers wrap in the 16-bit casts below.
    const std::int32_t number = rules::ini_value::crt_atoi(key);
    objects.push_back({static_cast<std::uint16_t>(number % divisor), static_cast<std::uint16_t>(number / divisor),
                       std::string(*name)});
  }
  util::log::info(kLogTarget, "Parsed {} terrain objects from [Terrain]", objects.size());
  return objects;
}

}  // namespace map::terrain_objects
