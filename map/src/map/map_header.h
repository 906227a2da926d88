#pragma once

// The [Map] header of a map: theater, fill, level, size and local size, and
// the rule that a map's dimensions fit the fixed cell grid.

#include <array>
#include <cstdint>
#include <expected>
#include <string>

#include "map/map_error.h"

namespace rules::ini_parser {
class IniFile;
}  // namespace rules::ini_parser

namespace map::map_header {

// width + height may not pass this, so neither side reaches 1024 cells.
inline constexpr std::uint64_t kCellGridSideSum = 1024;
// width + height above this numbers cells on the 1024 x 1024 grid.
inline constexpr std::uint64_t kLargeMapThreshold = 512;

struct MapHeader {
  std::string theater = "TEMPERATE";
  std::string fill = "Clear";
  std::int32_t level = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::array<std::int32_t, 4> local_size{};  // x, y, width, height

  // Both sides non-zero and their sum, without wrap-around, at most 1024.
  bool fits_cell_grid() const { return width != 0 && height != 0 && std::uint64_t{width} + height <= kCellGridSideSum; }
  // Whether the map numbers its cells on the 1024 x 1024 grid.
  bool is_large() const { return std::uint64_t{width} + height > kLargeMapThreshold; }

  friend bool operator==(const MapHeader&, const MapHeader&) = default;
};

// [Map] of the map, or MissingSection "Map".
std::expected<MapHeader, map_error::MapError> parse_header(const rules::ini_parser::IniFile& ini);

}  // namespace map::map_header
