// Screen shake by texture copies, read back.

#include <gtest/gtest.h>

#include <vector>

#include "offscreen_fixture.h"
#include "render/screen_presentation.h"

namespace render {
namespace {

using ScreenShake = Offscreen;

// The start pixels are uploaded into this texture, which needs the copy destination bit, and the
// result is copied out for reading, which needs the copy source bit.
constexpr gpu::TextureUsages kOutputUsage =
    gpu::texture_usage::kRenderAttachment | gpu::texture_usage::kCopySrc | gpu::texture_usage::kCopyDst;

// Pixel (x, y) starts with red x * 10 + 1 and green y * 10 + 1.
gpu::Texture numbered(const gpu::Device& device, std::uint32_t w, std::uint32_t h) {
  auto texture = device.create_texture({"Output", w, h, gpu::TextureFormat::Rgba8Unorm, kOutputUsage});
  EXPECT_TRUE(texture);
  std::vector<std::uint8_t> rgba;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      // Adding 1 keeps a start pixel from ever matching the black {0, 0} that a shake leaves
      // behind. The cast holds up to coordinate 25 (251); 26 would give 261 and wrap to 5.
      rgba.insert(rgba.end(), {static_cast<std::uint8_t>(x * 10 + 1), static_cast<std::uint8_t>(y * 10 + 1), 0, 255});
    }
  }
  EXPECT_TRUE(device.write_texture(*texture, 0, 0, w, h, rgba, w * 4));
  return *texture;
}

// Blue and alpha are left out, so the tests compare position codes and say nothing about those two
// channels.
struct Pixel {
  std::uint8_t r, g;
  friend bool operator==(const Pixel&, const Pixel&) = default;
};

// Uploads a numbered picture, records one shake on it, submits and reads the result back as
// row-major pixels, so pixel (x, y) sits at index y * w + x. Since the start value names its own
// coordinates, a moved pixel tells where it came from.
class Shaken : public ScreenShake {
 protected:
  std::vector<Pixel> shake(PixelRect rect, std::int32_t dx, std::int32_t dy, std::uint32_t w = 8, std::uint32_t h = 6) {
    gpu::Texture output = numbered(device(), w, h);
    auto encoder = device().create_command_encoder("Frame");
    EXPECT_TRUE(encoder);
    auto applied = pass_.apply_offset_px(device(), *encoder, output, rect, dx, dy);
    EXPECT_TRUE(applied) << applied.error().message();
    std::vector<std::uint8_t> bgra = submit_and_read(std::move(*encoder), output);
    std::vector<Pixel> pixels;
    // The readback is in BGRA order, so red is at byte 2 of a pixel and green at byte 1, although
    // the upload was RGBA.
    for (std::size_t i = 0; i + 3 < bgra.size(); i += 4) pixels.push_back({bgra[i + 2], bgra[i + 1]});
    return pixels;
  }
  // Must use the same formula as numbered, or the expected values stop matching the upload.
  static Pixel original(std::uint32_t x, std::uint32_t y) {
    return {static_cast<std::uint8_t>(x * 10 + 1), static_cast<std::uint8_t>(y * 10 + 1)};
  }
  ScreenPresentationPass pass_;
};

TEST_F(Shaken, TheRectMovesAndLeavesBlack) {
  // Rect (1, 1) 4 x 3 on an 8 x 6 output, offset (2, -1).
  auto pixels = shake({1, 1, 4, 3}, 2, -1);
  for (std::uint32_t y = 0; y < 6; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) {
      Pixel want = original(x, y);
      if (x >= 1 && x < 5 && y >= 1 && y < 4) {
        // Inside: the source pixel (x - 2, y + 1) when it lies in the rect, else black.
        std::int32_t sx = static_cast<std::int32_t>(x) - 2;
        std::int32_t sy = static_cast<std::int32_t>(y) + 1;
        // Pixel (3, 1) takes source (1, 2), red 11 and green 21. Pixel (4, 3) would need row 4,
        // which is outside the rect, so it turns black although the output has a pixel there.
        want = sx >= 1 && sx < 5 && sy >= 1 && sy < 4 ? original(sx, sy) : Pixel{0, 0};
      }
      EXPECT_EQ(pixels[y * 8 + x], want) << x << "," << y;
    }
  }
}

TEST_F(Shaken, LargeOffsetsBlackenAndOutsideRectsDoNothing) {
  // An offset of 9 exceeds the rect's width of 4, so no source pixel stays inside it. Index 4 is
  // the first pixel right of the rect and must keep its value.
  auto black = shake({0, 0, 4, 4}, 9, 0);
  EXPECT_EQ(black[0], (Pixel{0, 0}));
  EXPECT_EQ(black[3 * 8 + 3], (Pixel{0, 0}));
  EXPECT_EQ(black[4], original(4, 0));
  // The rect starts at x 20 on an output 8 wide; shake still expects success, so an empty overlap
  // is not an error.
  auto untouched = shake({20, 0, 4, 4}, 1, 1);
  EXPECT_EQ(untouched[0], original(0, 0));
  auto clipped = shake({6, 4, 10, 10}, -1, 0);  // clipped to (6, 4) 2 x 2
  // Moving left by 1, pixel (6, 4) takes (7, 4), while (7, 4) would take x 8, past the output, and
  // goes black.
  EXPECT_EQ(clipped[4 * 8 + 6], original(7, 4));
  EXPECT_EQ(clipped[4 * 8 + 7], (Pixel{0, 0}));
  EXPECT_EQ(clipped[3 * 8 + 7], original(7, 3));
}

}  // namespace
}  // namespace render
