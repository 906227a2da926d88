#include "map/bridge_rim_tiles.h"

#include <fmt/format.h>

namespace map::bridge_rim_tiles {

HighBridgeRimTiles HighBridgeRimTiles::read(std::int32_t base, const rules::ini_parser::IniSection* general) {
  HighBridgeRimTiles rim;
  rim.base = base;
  if (general == nullptr) return rim;
  const auto pair = [general](std::string_view stem) {
    return std::array{general->read_int(fmt::format("{}1", stem), -1), general->read_int(fmt::format("{}2", stem), -1)};
  };
  rim.top_left = pair("BridgeTopLeft");
  rim.bottom_right = pair("BridgeBottomRight");
  rim.top_right = pair("BridgeTopRight");
  rim.bottom_left = pair("BridgeBottomLeft");
  rim.middle = pair("BridgeMiddle");
  return rim;
}

std::string HighBridgeRimTiles::debug() const {
  return fmt::format(
      "HighBridgeRimTiles {{ base: {}, top_left: [{}, {}], bottom_right: [{}, {}], top_right: [{}, {}], "
      "bottom_left: [{}, {}], middle: [{}, {}] }}",
      base, top_left[0], top_left[1], bottom_right[0], bottom_right[1], top_right[0], top_right[1], bottom_left[0],
      bottom_left[1], middle[0], middle[1]);
}

}  // namespace map::bridge_rim_tiles
