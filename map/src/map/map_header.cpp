#include "map/map_header.h"

#include <algorithm>

#include "rules/ini_parser/file.h"
#include "util/ascii.h"

namespace map::map_header {

using map_error::MapError;

std::expected<MapHeader, MapError> parse_header(const rules::ini_parser::IniFile& ini) {
  const auto* section = ini.section("Map");
  if (section == nullptr) return std::unexpected(MapError(MapError::MissingSection{"Map"}));
  MapHeader header;
  if (const auto theater = section->read_name("Theater", 128)) {
    header.theater.assign(theater->begin(), theater->end());
    std::ranges::transform(header.theater, header.theater.begin(), util::ascii::to_upper);
  }
  header.fill = section->read_string("Fill", "Clear", 32);
  header.level = section->read_int("Level", 0);
  // Only the width and height of Size are kept; a negative side reads as a
  // very large one and fails the grid check.
  const auto size = section->read_rect("Size", {1, 1, 50, 50});
  header.width = static_cast<std::uint32_t>(size[2]);
  header.height = static_cast<std::uint32_t>(size[3]);
  header.local_size = section->read_rect("LocalSize", {0, 0, size[2], size[3]});
  return header;
}

}  // namespace map::map_header
