#pragma once

// Screen pixel offsets back to leptons (K / 2^20 with K = 4473959, a little
// above 256 / 60), within the area of the screen the conversion covers.

#include <array>
#include <cstdint>

namespace util::pixel_conversion {

struct PixelConversionBounds {
  std::int32_t width = 472;
  std::int32_t height = 448;

  // The leptons of a pixel offset; (0, 0) at or beyond the bounds (there is
  // no lower bound).
  std::array<std::int32_t, 2> offset_to_leptons(std::int32_t px, std::int32_t py) const;
  static std::array<std::int32_t, 2> isometric_pixel_to_leptons(std::int32_t px, std::int32_t py);

  friend bool operator==(const PixelConversionBounds&, const PixelConversionBounds&) = default;
};

}  // namespace util::pixel_conversion
