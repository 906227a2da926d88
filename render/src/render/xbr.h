#pragma once

// Enlarges RGBA8 pixel art by 2, 3 or 4 with the xBR edge-directed rules:
// diagonal edges come out smooth, while each output block keeps its source
// pixel's alpha so transparency keeps the source's outline. Pure.

#include <cstdint>
#include <span>
#include <vector>

namespace render::xbr {

// A source pixel's colour word 0x00RRGGBB (0 when transparent) and its YUV word.
struct Pixel {
  std::uint32_t colour = 0;
  std::int32_t y = 0, u = 0, v = 0;
};
Pixel pixel(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);

// The factor must be 2, 3 or 4 and the byte count width x height x 4.
std::vector<std::uint8_t> scale(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height,
                                std::uint32_t factor);

}  // namespace render::xbr
