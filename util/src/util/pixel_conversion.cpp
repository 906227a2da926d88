/*
 * Maps a screen pixel offset to x and y leptons with a fixed-point factor.
 */
#include "util/pixel_conversion.h"

namespace util::pixel_conversion {

namespace {
constexpr std::int64_t kPixelToLepton = 4473959;  // / 2^20
}

std::array<std::int32_t, 2> PixelConversionBounds::isometric_pixel_to_leptons(std::int32_t px, std::int32_t py) {
  // Widening to 64 bits first keeps the product from overflowing, and the division cuts toward
  // zero. For (60, 30), x is 120 * 4473959 / 2^20 = 512 and y is 0.
  std::int64_t x = (2 * static_cast<std::int64_t>(py) + px) * kPixelToLepton / (1 << 20);
  std::int64_t y = (2 * static_cast<std::int64_t>(py) - px) * kPixelToLepton / (1 << 20);
  return {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
}

std::array<std::int32_t, 2> PixelConversionBounds::offset_to_leptons(std::int32_t px, std::int32_t py) const {
  if (py < height && px < width) return isometric_pixel_to_leptons(px, py);
  return {0, 0};
}

}  // namespace util::pixel_conversion
