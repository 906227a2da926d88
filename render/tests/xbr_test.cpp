// The xBR scaler.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "render/xbr.h"

namespace render {
namespace {

std::vector<std::uint8_t> uniform(std::uint32_t n, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t i = 0; i < n; ++i) out.insert(out.end(), {r, g, b, a});
  return out;
}

TEST(Xbr, UniformPicturesStayUniform) {
  for (std::uint32_t factor : {2u, 3u, 4u}) {
    auto one = xbr::scale(uniform(1, 10, 200, 30, 255), 1, 1, factor);
    EXPECT_EQ(one, uniform(factor * factor, 10, 200, 30, 255));
    auto picture = xbr::scale(uniform(12, 90, 80, 70, 255), 4, 3, factor);
    EXPECT_EQ(picture, uniform(12 * factor * factor, 90, 80, 70, 255));
  }
}

TEST(Xbr, YuvWords) {
  xbr::Pixel p = xbr::pixel(255, 0, 0, 255);
  EXPECT_EQ(p.colour, 0xFF0000u);
  EXPECT_EQ(p.y, 76);   // floor(299 x 255 / 1000)
  EXPECT_EQ(p.u, 85);   // trunc(-169 x 255 / 1000) + 128 = -43 + 128
  EXPECT_EQ(p.v, 255);  // trunc(500 x 255 / 1000) + 128
  EXPECT_EQ(xbr::pixel(255, 255, 255, 0).colour, 0u);
  EXPECT_EQ(xbr::pixel(0, 255, 0, 255).y, 255 + (299 * -255 + 114 * -255 - 999) / 1000);
}

// A diagonal edge is smoothed: the enlarged picture holds colours between the
// two sides, which nearest-neighbour enlargement never makes; alpha stays
// blocky.
TEST(Xbr, DiagonalEdgesAreBlendedWhileAlphaStaysBlocky) {
  // A 4 x 4 picture, white below the anti-diagonal, black above; pixel (0, 0) transparent.
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      std::uint8_t v = x + y >= 3 ? 255 : 0;
      pixels.insert(pixels.end(), {v, v, v, static_cast<std::uint8_t>(x == 0 && y == 0 ? 0 : 255)});
    }
  }
  auto out = xbr::scale(pixels, 4, 4, 2);
  ASSERT_EQ(out.size(), 8u * 8 * 4);
  bool between = false;
  for (std::size_t i = 0; i < out.size(); i += 4) between = between || (out[i] != 0 && out[i] != 255);
  EXPECT_TRUE(between);
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 2; ++c) EXPECT_EQ(out[(r * 8 + c) * 4 + 3], 0);
  }
  EXPECT_EQ(out[(0 * 8 + 2) * 4 + 3], 255);
  EXPECT_DEATH(xbr::scale(pixels, 4, 4, 5), "xBR scales by 2, 3 or 4");
}

}  // namespace
}  // namespace render
