/*
 * Turns a map error value into its text. The visitor runs on whichever alternative the variant
 * holds, and the format is chosen at compile time. The conversion to the general error goes
 * through the same text, so both give the same wording.
 */
#include "map/map_error.h"

#include <type_traits>

#include <fmt/format.h>

namespace map::map_error {

std::string MapError::message() const {
  // Discarded branches are not compiled for an alternative, which lets a branch read fields that
  // other alternatives lack. The lambda's written return type makes the plain literals std::string
  // too, as std::visit needs one result type.
  return std::visit(
      [](const auto& e) -> std::string {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, Ini>) {
          return fmt::format("Map INI error: {}", e.message);
        } else if constexpr (std::is_same_v<T, MissingSection>) {
          return fmt::format("Missing [{}] section in map", e.name);
        } else if constexpr (std::is_same_v<T, MissingIsoMapPack>) {
          return "No [IsoMapPack5] data in map";
        } else if constexpr (std::is_same_v<T, Base64>) {
          return fmt::format("Base64 decode error: {}", e.message);
        } else if constexpr (std::is_same_v<T, Lzo>) {
          // The LZO error is held as a value and put into words here, while the INI, Base64 and
          // asset errors arrive as text.
          return fmt::format("LZO decompress error: {}", e.error.message());
        } else if constexpr (std::is_same_v<T, Asset>) {
          return fmt::format("Asset error: {}", e.message);
        } else if constexpr (std::is_same_v<T, InvalidDimensions>) {
          return fmt::format("Map dimensions {}x{} exceed the fixed cell grid", e.width, e.height);
        } else if constexpr (std::is_same_v<T, CellDataTruncated>) {
          return fmt::format("Cell data truncated: need {} bytes, got {}", e.expected, e.actual);
        } else if constexpr (std::is_same_v<T, CellDataTooLarge>) {
          return fmt::format("Map cell data has {} bytes, maximum is {}", e.actual, e.maximum);
        } else if constexpr (std::is_same_v<T, TilesetRegistryTooLarge>) {
          return fmt::format(
              "Theater tileset registry needs {} slots, but at most {} usable tile ids can be represented", e.attempted,
              e.maximum);
        } else if constexpr (std::is_same_v<T, TilesetOrdinalOverflow>) {
          return fmt::format("Theater tileset ordinal {} exceeds the supported maximum {}", e.ordinal, e.maximum);
        } else if constexpr (std::is_same_v<T, WrappedMapWorkLimit>) {
          return "MIX map selection exceeds its parsing budget";
        } else if constexpr (std::is_same_v<T, InvalidTransferContent>) {
          return fmt::format("Invalid transferred map: {}", e.reason);
        } else if constexpr (std::is_same_v<T, Io>) {
          return fmt::format("IO error: {}", e.message);
        } else {
          // Takes IncludeRefused, the one alternative without its own test. A new alternative
          // needs a branch above, or one with a `message` would be reported as a refused include.
          return fmt::format("Map include refused: {}", e.message);
        }
      },
      value);
}

// The kind is lost here, so a caller that must tell alternatives apart has to do so before
// converting.
util::Error to_error(const MapError& error) { return util::Error(error.message()); }

}  // namespace map::map_error
