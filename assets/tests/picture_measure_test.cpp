/*
 * Pins the measurements taken from RGBA pictures: the mean colour, the picture shrunk by whole
 * blocks, the box around its drawn pixels, and the frame with the largest box. The first tests
 * pass raw pixels; the later ones wrap them in PNG or APNG files, so that decoding is part of the
 * path. A pixel counts as drawn from alpha 128 upwards. An empty result means that the request was
 * refused or could not be met, which differs from a size of 0x0 or frame 0 for a picture with
 * nothing drawn.
 */
#include "assets/picture_measure.h"

#include <gtest/gtest.h>

#include "picture_fixtures.h"

namespace {

using assets::picture_measure::drawn_size;
using assets::picture_measure::DrawnSize;
using assets::picture_measure::frame_drawn_size;
using assets::picture_measure::largest_drawn_frame;
using assets::picture_measure::mean_color;
using assets::picture_measure::Rgb;
using assets::picture_measure::shrunk_region;
using picture_fixtures::ApngFrame;
using picture_fixtures::Bytes;
using picture_fixtures::PngLayout;

// Transparent black. The cast makes the product use size_t rather than 32 bits.
Bytes canvas(std::uint32_t w, std::uint32_t h) { return Bytes(static_cast<std::size_t>(w) * h * 4, 0); }

void put(Bytes& rgba, std::uint32_t w, std::uint32_t x, std::uint32_t y, Rgb c, std::uint8_t alpha = 255) {
  std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * w + x) * 4;
  p[0] = c[0];
  p[1] = c[1];
  p[2] = c[2];
  p[3] = alpha;
}

// Opaque pixels in the rectangle [x0, x1) x [y0, y1).
Bytes with_box(std::uint32_t w, std::uint32_t h, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
               std::uint32_t y1) {
  Bytes rgba = canvas(w, h);
  for (std::uint32_t y = y0; y < y1; ++y) {
    for (std::uint32_t x = x0; x < x1; ++x) put(rgba, w, x, y, {9, 9, 9});
  }
  return rgba;
}

TEST(MeanColor, OpaquePixelsRoundedHalfUp) {
  EXPECT_FALSE(mean_color(Bytes{1, 2, 3, 127, 4, 5, 6, 0}));
  EXPECT_EQ(mean_color(Bytes{10, 20, 30, 128}), (Rgb{10, 20, 30}));
  // The two opaque pixels average 0.5, which rounds up to 1; the third has alpha 3 and is left
  // out.
  EXPECT_EQ(mean_color(Bytes{0, 0, 0, 255, 1, 1, 1, 200, 99, 99, 99, 3}), (Rgb{1, 1, 1}));
  EXPECT_EQ(mean_color(Bytes{10, 20, 30, 255, 7}), (Rgb{10, 20, 30}));  // the broken last pixel is not read
  assets::picture_frames::PictureFrames frames{{Bytes{4, 5, 6, 255}}, 1, 1};
  EXPECT_EQ(mean_color(frames, 0), (Rgb{4, 5, 6}));
  // A frame index past the end gives no colour.
  EXPECT_FALSE(mean_color(frames, 1));
}

TEST(ShrunkRegion, HalfOpaqueBlocksAndRefusals) {
  // 4x2 picture, n = 2: the left block has two opaque pixels, the right one.
  Bytes rgba = canvas(4, 2);
  put(rgba, 4, 0, 0, {10, 20, 30});
  put(rgba, 4, 1, 1, {11, 21, 31});
  put(rgba, 4, 2, 0, {50, 50, 50});
  put(rgba, 4, 3, 1, {70, 70, 70}, 127);
  // Two of the four pixels on the left are opaque, and half is enough: (10 + 11) / 2 = 10.5 rounds
  // to 11. On the right the 70s have alpha 127, so one of four counts and the block is cleared.
  EXPECT_EQ(shrunk_region(rgba, 4, 2, 2, 2, 1), (Bytes{11, 21, 31, 255, 0, 0, 0, 0}));
  // n = 1 keeps opaque colours with alpha 255 and clears the rest.
  EXPECT_EQ(shrunk_region(Bytes{1, 2, 3, 128, 4, 5, 6, 127}, 2, 1, 1, 2, 1), (Bytes{1, 2, 3, 255, 0, 0, 0, 0}));
  EXPECT_FALSE(shrunk_region(rgba, 4, 2, 0, 1, 1));
  EXPECT_FALSE(shrunk_region(rgba, 4, 2, 2, 3, 1));  // 6 columns of 4
  EXPECT_FALSE(shrunk_region(rgba, 4, 2, 2, 1, 2));  // 4 rows of 2
  // Two rows of 0x80000000 make 2^32, which would wrap to 0 in 32 bits and seem to fit.
  EXPECT_FALSE(shrunk_region(rgba, 4, 2, 0x80000000u, 0, 2));
  // A 4x2 picture needs 32 bytes, and 8 are given.
  EXPECT_FALSE(shrunk_region(Bytes(8, 0), 4, 2, 1, 1, 1));  // bytes shorter than the picture
}

TEST(FrameDrawnSize, BoundingBoxOfOpaqueShrunkPixels) {
  EXPECT_EQ(frame_drawn_size(canvas(4, 4), 4, 4, 2, 2, 2), (DrawnSize{0, 0}));
  // Columns 2 to 5 shrink to 1 and 2, and rows 2 and 3 to row 1, so the box is 2x1.
  EXPECT_EQ(frame_drawn_size(with_box(8, 6, 2, 2, 6, 4), 8, 6, 4, 3, 2), (DrawnSize{2, 1}));
  EXPECT_EQ(frame_drawn_size(with_box(8, 6, 0, 0, 2, 6), 8, 6, 4, 3, 2), (DrawnSize{1, 3}));
  EXPECT_FALSE(frame_drawn_size(canvas(4, 4), 4, 4, 3, 3, 2));
}

Bytes png_rgba(std::uint32_t w, std::uint32_t h, const Bytes& rgba) {
  return picture_fixtures::png_file({.width = w, .height = h, .color_type = 6}, rgba);
}

TEST(DrawnSize, TargetMustDivideTheCanvas) {
  const Bytes file = png_rgba(120, 96, with_box(120, 96, 10, 10, 30, 20));
  // 120 / 60 and 96 / 48 are both 2, so the 20x10 box measures 10x5.
  EXPECT_EQ(drawn_size(file, 0, 60, 48), (DrawnSize{10, 5}));
  EXPECT_FALSE(drawn_size(file, 0, 50, 48));
  EXPECT_FALSE(drawn_size(file, 0, 60, 40));
  EXPECT_FALSE(drawn_size(file, 0, 0, 48));
  EXPECT_FALSE(drawn_size(file, 0, -60, 48));
  EXPECT_FALSE(drawn_size(file, 0, 121, 96));
  EXPECT_FALSE(drawn_size(file, 1, 60, 48));
  // The largest 64-bit index must simply run out of frames, without wrapping round to a real one.
  EXPECT_FALSE(drawn_size(file, ~std::uint64_t{0}, 60, 48));
  EXPECT_FALSE(drawn_size(Bytes{1, 2, 3}, 0, 60, 48));
}

// An APNG of 4x4 frames, each replacing the canvas with `boxes[i]`.
Bytes animation(const std::vector<Bytes>& boxes, std::uint32_t declared) {
  const PngLayout layout{.width = 4, .height = 4, .color_type = 6};
  std::vector<ApngFrame> frames;
  // `blend` stays 0, so a frame overwrites the canvas, transparent pixels included. The first box
  // is written as the IDAT image, so `boxes` must not be empty.
  for (const Bytes& b : boxes) frames.push_back({.width = 4, .height = 4, .pixels = b});
  return picture_fixtures::apng_file(layout, declared, boxes[0], true, frames);
}

TEST(LargestDrawnFrame, FirstLargestAndEarlyStop) {
  const Bytes empty = canvas(4, 4);
  EXPECT_EQ(largest_drawn_frame(animation({empty, empty, empty}, 3), 4, 4), 0u);
  // Areas 4, 9, 9: ties keep the earlier frame.
  const Bytes a4 = with_box(4, 4, 0, 0, 2, 2);
  const Bytes a9 = with_box(4, 4, 0, 0, 3, 3);
  EXPECT_EQ(largest_drawn_frame(animation({a4, a9, a9}, 3), 4, 4), 1u);
  // Frame 2 fills the target: frame 3 is never decoded, so a missing frame 3
  // does not matter.
  const Bytes full = with_box(4, 4, 0, 0, 4, 4);
  EXPECT_EQ(largest_drawn_frame(animation({a4, a9, full}, 4), 4, 4), 2u);
  // An early end gives no answer, not the best frame so far.
  EXPECT_FALSE(largest_drawn_frame(animation({a4, a9}, 3), 4, 4));  // the stream ends early
  // Halved, the 2x2 box becomes 1x1. In the 3x3 box the top right and bottom left blocks are
  // exactly half opaque and count, so its box is 2x2 and wins.
  EXPECT_EQ(largest_drawn_frame(animation({a4, a9}, 2), 2, 2), 1u);
  EXPECT_FALSE(largest_drawn_frame(animation({a4}, 1), 3, 3));
}

}  // namespace
