/*
 * Turns palette bytes into 256 opaque colours and hands them out as RGBA bytes or as a copy
 * recoloured for one house, which leaves the loaded palette unchanged for the others.
 */
#include "assets/pal_file.h"

namespace assets::pal_file {

std::expected<Palette, AssetError> Palette::from_bytes(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kPalFileSize) {
    return std::unexpected(AssetError(AssetError::InvalidPalSize{kPalFileSize, bytes.size()}));
  }
  // 6-bit levels shift left by two within a byte: 63 becomes 252, and the
  // out-of-range levels a well-formed file never holds wrap.
  auto level = [](std::uint8_t v) { return static_cast<std::uint8_t>(v << 2); };
  Palette palette;
  for (std::size_t i = 0; i < 256; ++i) {
    // Entries lie three bytes apart: entry 16 is read from bytes 48, 49 and 50.
    palette.colors_[i] = Color::rgb(level(bytes[3 * i]), level(bytes[3 * i + 1]), level(bytes[3 * i + 2]));
  }
  return palette;
}

std::array<std::uint8_t, 1024> Palette::to_rgba_bytes() const {
  std::array<std::uint8_t, 1024> out{};
  for (std::size_t i = 0; i < 256; ++i) {
    // Four bytes to an entry, so entry 16 starts at byte 64.
    out[4 * i] = colors_[i].r;
    out[4 * i + 1] = colors_[i].g;
    out[4 * i + 2] = colors_[i].b;
    out[4 * i + 3] = colors_[i].a;
  }
  return out;
}

Palette Palette::with_house_colors(const HouseColorRamp& ramp) const {
  Palette out = *this;
  for (std::size_t k = 0; k < ramp.size(); ++k) out.colors_[16 + k] = Color::rgb(ramp[k].r, ramp[k].g, ramp[k].b);
  return out;
}

}  // namespace assets::pal_file
