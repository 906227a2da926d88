// PAL palettes: any size but 768 is an error; a palette's RGBA bytes and its
// house-coloured copy agree with the levels read.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "assets/pal_file.h"

// Parses the input as a palette, then works out from the raw bytes what the palette, its RGBA form
// and a recoloured copy must hold, aborting on any mismatch.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using assets::pal_file::Color;
  using assets::pal_file::Palette;
  auto palette = Palette::from_bytes({data, size});
  if (!palette) {
    if (size == assets::pal_file::kPalFileSize) std::abort();
    (void)palette.error().message();
    return 0;
  }
  const auto rgba = palette->to_rgba_bytes();
  assets::pal_file::HouseColorRamp ramp;
  // Takes the 16 replacement colours from bytes 0 to 47 of the palette itself.
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = Color::rgb(data[i], data[i + 16], data[i + 32]);
  const Palette housed = palette->with_house_colors(ramp);
  for (std::size_t i = 0; i < 256; ++i) {
    const Color c = palette->color(static_cast<std::uint8_t>(i));
    // Levels are scaled by four and cut to a byte: 63 gives 252, 64 wraps to 0.
    if (c.r != static_cast<std::uint8_t>(data[3 * i] << 2) || c.g != static_cast<std::uint8_t>(data[3 * i + 1] << 2) ||
        c.b != static_cast<std::uint8_t>(data[3 * i + 2] << 2))
      std::abort();
    if (rgba[4 * i] != c.r || rgba[4 * i + 1] != c.g || rgba[4 * i + 2] != c.b || rgba[4 * i + 3] != c.a) std::abort();
    const Color h = housed.color(static_cast<std::uint8_t>(i));
    // Index 16 must match ramp[0]; indices outside 16 to 31 stay unchanged.
    if (i >= 16 && i < 32 ? (h.r != ramp[i - 16].r || h.a != 255) : h != c) std::abort();
  }
  return 0;
}
