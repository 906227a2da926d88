#pragma once

// Retail 256-colour palettes (PAL files): 768 bytes of 6-bit red, green and
// blue levels. Every entry is opaque; which index is see-through is the
// consumer's choice (index 0 for sprites, index 0 outside a tile's diamond).

#include <array>
#include <cstdint>
#include <expected>
#include <span>

#include "assets/error.h"

namespace assets::pal_file {

struct Color {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;

  static constexpr Color rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return Color{red, green, blue, 255};
  }
  // red | green << 8 | blue << 16 | alpha << 24
  constexpr std::uint32_t packed() const {
    return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) |
           (static_cast<std::uint32_t>(b) << 16) | (static_cast<std::uint32_t>(a) << 24);
  }
  friend constexpr bool operator==(const Color&, const Color&) = default;
};

// The 16 colours a house's ramp puts into palette entries 16..31.
using HouseColorRamp = std::array<Color, 16>;

inline constexpr std::size_t kPalFileSize = 768;

class Palette {
 public:
  Palette() = default;

  static std::expected<Palette, AssetError> from_bytes(std::span<const std::uint8_t> bytes);

  // Calls `entry` for index 0, 1, ..., 255 in order.
  template <class F>
  static Palette from_rgb(F&& entry) {
    Palette palette;
    for (std::size_t i = 0; i < 256; ++i) palette.colors_[i] = entry(static_cast<std::uint8_t>(i));
    return palette;
  }

  std::array<std::uint8_t, 1024> to_rgba_bytes() const;
  // A copy with the ramp in entries 16..31, alpha forced to 255.
  Palette with_house_colors(const HouseColorRamp& ramp) const;
  Color color(std::uint8_t index) const { return colors_[index]; }
  const std::array<Color, 256>& colors() const { return colors_; }

  friend bool operator==(const Palette&, const Palette&) = default;

 private:
  std::array<Color, 256> colors_{};
};

}  // namespace assets::pal_file
