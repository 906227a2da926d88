// The upscale pass and scaled surfaces, drawn and read back.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "offscreen_fixture.h"
#include "render/upscale_pass.h"

namespace render {
namespace {

using gpu::TextureFormat;

TEST(ScaleFrameRect, RoundsEdgesAndClampsToTheWindow) {
  // Edges are scaled and then rounded: the right edge 15 * 1.5 = 22.5 becomes 23, and 23 - 15
  // gives a width of 8.
  EXPECT_EQ(scale_frame_rect(100, 100, {10, 10, 5, 5}, 1.5f), (PixelRect{15, 15, 8, 8}));
  // The right edge 60 * 1.5 = 90 is cut to the window's 20, leaving a width of 5.
  EXPECT_EQ(scale_frame_rect(20, 100, {10, 10, 50, 5}, 1.5f), (PixelRect{15, 15, 5, 8}));
  // Start plus width passes 32 bits and would wrap to 0xEF. The expected result is an empty rect
  // at the window's edge, so the sum must not wrap.
  EXPECT_EQ(scale_frame_rect(100, 100, {0xFFFFFFF0u, 0, 0xFFu, 1}, 1.0f), (PixelRect{100, 0, 0, 1}));
}

TEST(ZoomGeometryValues, FrameSizeScaleAndSharpness) {
  ZoomGeometry g{0, 0, 150, 641, 480};
  // 641 * 150 / 100 is 961.5, and the frame width rounds down.
  EXPECT_EQ(g.frame_width(), 961u);
  EXPECT_FALSE(g.sharp());
  // Percent 200 is a whole multiple, so source pixels map to whole blocks; 150 is not and needs
  // blending.
  EXPECT_TRUE((ZoomGeometry{0, 0, 200, 1, 1}.sharp()));
}

// Tests load known red values with fill, record a pass into a small target, and compare the reds
// of the readback. One channel is enough to show which source pixels reached a place and with what
// weight.
class Upscale : public Offscreen {
 protected:
  static UpscalePass pass(ZoomGeometry geometry) {
    auto made = UpscalePass::create(device(), TextureFormat::Rgba8Unorm, geometry);
    EXPECT_TRUE(made) << made.error().message();
    return std::move(*made);
  }
  // Red channel of each pixel (read back as BGRA).
  static std::vector<std::uint8_t> reds(const std::vector<std::uint8_t>& bgra) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 2; i < bgra.size(); i += 4) out.push_back(bgra[i]);
    return out;
  }
  // Takes one value per pixel, row by row, so the list must have width * height entries.
  // ASSERT_TRUE needs a void function and leaves only fill when it fails; the calling test goes
  // on.
  static void fill(const gpu::Texture& texture, const std::vector<std::uint8_t>& red) {
    std::vector<std::uint8_t> rgba;
    for (std::uint8_t r : red) rgba.insert(rgba.end(), {r, 0, 0, 255});
    ASSERT_TRUE(device().write_texture(texture, 0, 0, texture.width(), texture.height(), rgba, texture.width() * 4));
  }
};

// Percent 200: every native pixel a 2 x 2 block at the frame's place, black bars.
TEST_F(Upscale, WholeScalesCopyBlocks) {
  // The 3 x 1 picture becomes 6 x 2 at (2, 1). In the 9 x 4 window that leaves bars of 2 pixels on
  // the left and 1 on the right, top and bottom.
  UpscalePass up = pass({2, 1, 200, 3, 1});
  fill(up.color_texture(), {10, 20, 30});
  gpu::Texture window = target(TextureFormat::Rgba8Unorm, 9, 4);
  auto encoder = device().create_command_encoder("Frame");
  ASSERT_TRUE(encoder);
  ASSERT_TRUE(up.draw(*encoder, window));
  auto red = reds(submit_and_read(std::move(*encoder), window));
  const std::vector<std::uint8_t> row1{0, 0, 10, 10, 20, 20, 30, 30, 0};
  // Row r starts at index r * 9, so this slice is row 1. Row 2 must equal it, as both come from
  // the single source row.
  EXPECT_EQ(std::vector<std::uint8_t>(red.begin() + 9, red.begin() + 18), row1);
  EXPECT_EQ(std::vector<std::uint8_t>(red.begin() + 18, red.begin() + 27), row1);
  EXPECT_EQ(std::vector<std::uint8_t>(red.begin(), red.begin() + 9), std::vector<std::uint8_t>(9, 0));
}

// Percent 150: a pixel over a seam blends by coverage; pixels inside one
// source pixel keep it.
TEST_F(Upscale, InBetweenScalesBlendOnlySeams) {
  // Two source pixels spread over three window pixels, so a window pixel covers 2/3 of a source
  // pixel.
  UpscalePass up = pass({0, 0, 150, 2, 1});
  fill(up.color_texture(), {0, 255});
  gpu::Texture window = target(TextureFormat::Rgba8Unorm, 3, 1);
  auto encoder = device().create_command_encoder("Frame");
  ASSERT_TRUE(encoder);
  ASSERT_TRUE(up.draw(*encoder, window));
  auto red = reds(submit_and_read(std::move(*encoder), window));
  EXPECT_EQ(red[0], 0);
  // The middle pixel spans 2/3 to 4/3 in source units, half on either side of the seam: (0 + 255)
  // / 2 = 127.5. The tolerance allows for rounding.
  EXPECT_NEAR(red[1], 128, 1);
  EXPECT_EQ(red[2], 255);
}

TEST_F(Upscale, PresentCopiesWhatFits) {
  // At x 4 the frame would fill columns 4 to 7 of a window 6 wide, so two pixels fit. At 7 it
  // starts past the window, and present must succeed without copying.
  for (std::uint32_t x : {4u, 7u}) {
    UpscalePass up = pass({x, 0, 100, 4, 1});
    auto frame = device().create_texture(
        {"Frame", 4, 1, TextureFormat::Rgba8Unorm, gpu::texture_usage::kCopySrc | gpu::texture_usage::kCopyDst});
    ASSERT_TRUE(frame);
    fill(*frame, {50, 60, 70, 80});
    // This target asks for the copy destination bit because present copies into it.
    gpu::Texture window =
        target(TextureFormat::Rgba8Unorm, 6, 1,
               gpu::texture_usage::kRenderAttachment | gpu::texture_usage::kCopySrc | gpu::texture_usage::kCopyDst);
    auto encoder = device().create_command_encoder("Frame");
    ASSERT_TRUE(encoder);
    ASSERT_TRUE(up.present(*encoder, *frame, window));
    auto red = reds(submit_and_read(std::move(*encoder), window));
    EXPECT_EQ(red, x == 4 ? (std::vector<std::uint8_t>{0, 0, 0, 0, 50, 60}) : std::vector<std::uint8_t>(6, 0));
  }
}

// A zoomed frame at percent 200 shrinks to native size by area: each native
// pixel is the mean of its 2 x 2 block.
TEST_F(Upscale, ShrinkAveragesByArea) {
  UpscalePass up = pass({0, 0, 200, 2, 1});
  // The binding usage lets shrink read the texture in a shader; the copy destination bit is for
  // fill.
  auto zoomed = device().create_texture(
      {"Zoomed", 4, 2, TextureFormat::Rgba8Unorm, gpu::texture_usage::kTextureBinding | gpu::texture_usage::kCopyDst});
  ASSERT_TRUE(zoomed);
  // The left block holds 0, 200 over 200, 0, with a mean of 100. Sampling one pixel would give 0
  // or 200, so the left result tells averaging from picking; the right block is 100 throughout.
  fill(*zoomed, {0, 200, 100, 100, 200, 0, 100, 100});
  gpu::Texture native = target(TextureFormat::Rgba8Unorm, 2, 1);
  auto encoder = device().create_command_encoder("Frame");
  ASSERT_TRUE(encoder);
  // Starts the target at 0, so a shrink that draws nothing cannot pass for the expected 100.
  ASSERT_TRUE(encoder->clear_pass("Clear", native, {0, 0, 0, 1}));
  auto shrunk = up.shrink(*encoder, *zoomed, native);
  ASSERT_TRUE(shrunk) << shrunk.error().message();
  auto red = reds(submit_and_read(std::move(*encoder), native));
  EXPECT_NEAR(red[0], 100, 1);
  EXPECT_NEAR(red[1], 100, 1);
}

TEST_F(Upscale, GeometryChangesResizeTheTargets) {
  UpscalePass up = pass({0, 0, 100, 4, 4});
  // Setting the geometry already in use is allowed and succeeds.
  ASSERT_TRUE(up.set_geometry({0, 0, 100, 4, 4}));
  ASSERT_TRUE(up.set_geometry({0, 0, 300, 8, 2}));
  EXPECT_EQ(up.color_texture().width(), 8u);
  // The colour texture keeps the native size, while the depth texture has the zoomed one: 8 * 3 =
  // 24 by 2 * 3 = 6.
  EXPECT_EQ(up.depth_texture().width(), 24u);
  EXPECT_EQ(up.depth_texture().height(), 6u);
  EXPECT_EQ(up.src_height(), 2u);
}

// The framed variant clips to its rounded rectangle and blends the border.
TEST_F(Upscale, FramedCopiesClipToTheirRectangle) {
  auto surface = ScaledSurface::create(device(), "Panel", TextureFormat::Rgba8Unorm, 8, 8, std::nullopt);
  ASSERT_TRUE(surface) << surface.error().message();
  // The framed variant is added separately, before draw_framed is used.
  ASSERT_TRUE(surface->add_framed(std::nullopt));
  fill(surface->color_texture(), std::vector<std::uint8_t>(64, 200));
  ASSERT_TRUE(surface->place(true, 0, 0, 1));
  gpu::Texture window = target(TextureFormat::Rgba8Unorm, 8, 8);
  auto encoder = device().create_command_encoder("Frame");
  ASSERT_TRUE(encoder);
  {
    auto pass = encoder->begin_render_pass("Main Pass", {&window, gpu::Color{0, 0, 0, 1}});
    ASSERT_TRUE(pass);
    FrameStyle style{4, 0, {0, 0, 0}, 0, 1.7f};
    auto drawn = surface->draw_framed(*pass, {0, 0, 8, 8}, style);
    ASSERT_TRUE(drawn) << drawn.error().message();
  }
  auto red = reds(submit_and_read(std::move(*encoder), window));
  // The corner keeps the pass's black clear colour, where an unclipped copy would give 200.
  EXPECT_EQ(red[0], 0);            // the rounded corner is cut
  EXPECT_EQ(red[4 * 8 + 4], 200);  // the middle is copied at full opacity
}

}  // namespace
}  // namespace render
