#include "map/map_error.h"

#include <type_traits>

#include <fmt/format.h>

namespace map::map_error {

std::string MapError::message() const {
  return std::visit(
      [](const auto& e) -> std::string {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, MissingIsoMapPack>) {
          return "No [IsoMapPack5] data in map";
        } else if constexpr (std::is_same_v<T, Lzo>) {
          return fmt::format("LZO decompress error: {}", e.error.message());
        } else {
          return fmt::format("Cell data truncated: need {} bytes, got {}", e.expected, e.actual);
        }
      },
      value);
}

}  // namespace map::map_error
