#pragma once

// Screen pixel offsets back to leptons (K / 2^20 with K = 4473959, a little
// above 256 / 60), within the area of the screen the conversion covers.

#include <array>
#include <cstdint>
#include <string_view>

namespace util::pixel_conversion {

struct PixelConversionBounds {
  std::int32_t width = 472;
  std::int32_t height = 448;

  // The leptons of a pixel offset; (0, 0) at or beyond the bounds (there is
  // no lower bound).
  std::array<std::int32_t, 2> offset_to_leptons(std::int32_t px, std::int32_t py) const;
  static std::array<std::int32_t, 2> isometric_pixel_to_leptons(std::int32_t px, std::int32_t py);

  friend bool operator==(const PixelConversionBounds&, const PixelConversionBounds&) = default;

  // Saved as the record "PixelConversionBounds" (width, height); its JSON
  // form skips keys it does not know.
  static constexpr std::string_view kSavedName = "PixelConversionBounds";
  static constexpr bool kJsonSkipUnknownKeys = true;
  template <class V>
  void fields(V& v) {
    v.field("width", width);
    v.field("height", height);
  }
};

}  // namespace util::pixel_conversion
