#pragma once

// One decoded movie picture: an 8-bit luma plane and two half-resolution
// chroma planes (rounded up), the output of both the Bink and the AV1
// decoders.

#include <cstdint>
#include <vector>

namespace assets::movie_frame {

struct BinkFrame {
  std::vector<std::uint8_t> y;
  std::vector<std::uint8_t> cb;
  std::vector<std::uint8_t> cr;
  std::uint32_t luma_stride = 0;
  std::uint32_t chroma_stride = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool full_range = false;

  // Black in limited-range YCbCr: Y 16, Cb and Cr 128.
  static BinkFrame black(std::uint32_t width, std::uint32_t height) {
    const std::uint32_t cw = (width + 1) / 2;
    const std::uint32_t ch = (height + 1) / 2;
    BinkFrame f;
    f.y.assign(static_cast<std::size_t>(width) * height, 16);
    f.cb.assign(static_cast<std::size_t>(cw) * ch, 128);
    f.cr.assign(static_cast<std::size_t>(cw) * ch, 128);
    f.luma_stride = width;
    f.chroma_stride = cw;
    f.width = width;
    f.height = height;
    return f;
  }
};

}  // namespace assets::movie_frame
