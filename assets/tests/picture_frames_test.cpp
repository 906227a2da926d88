/*
 * Pins the canvases, delays and errors that come out of still pictures, APNGs and animated WebPs.
 * FrameStream::open may refuse a file at once; after that, next_frame gives an empty optional at
 * the end of the stream, or else a result holding a canvas or an error. delay_ms belongs to the
 * frame returned last, so the order of calls matters. PictureFrames::decode runs through a whole
 * file and yields either the copied canvases or one error. Most files come from the fixture
 * builders, and canvases are compared as RGBA bytes.
 */
#include "assets/picture_frames.h"

#include <webp/decode.h>

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "assets/picture_warmup.h"
#include "picture_fixtures.h"

namespace {

using assets::picture_file::PictureError;
using assets::picture_frames::FrameStream;
using assets::picture_frames::PictureFrames;
using namespace picture_fixtures;

// `width` is the canvas width in pixels. Pixel (3, 1) of a canvas 4 wide starts at (1 * 4 + 3) * 4
// = 28.
Bytes pixel(const Bytes& canvas, std::uint32_t width, std::uint32_t x, std::uint32_t y) {
  const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
  return Bytes(canvas.begin() + static_cast<std::ptrdiff_t>(at), canvas.begin() + static_cast<std::ptrdiff_t>(at + 4));
}

// Every frame of a stream, copied.
std::vector<Bytes> all_frames(FrameStream& stream) {
  std::vector<Bytes> out;
  // The loop ends on the empty optional. A frame that failed is a filled optional holding an
  // error, so it needs its own check and break.
  while (auto frame = stream.next_frame()) {
    EXPECT_TRUE(*frame) << frame->error().message();
    if (!*frame) break;
    out.emplace_back((*frame)->begin(), (*frame)->end());
  }
  return out;
}

TEST(BlendOver, IntegerRule) {
  std::uint8_t canvas[4] = {0, 0, 255, 255};
  const std::uint8_t source[4] = {255, 0, 0, 128};
  assets::picture_frames::blend_over(canvas, source);
  // Source alpha 128 leaves the opaque canvas a weight of 255 - 128 = 127. Red is 255 * 128 / 255
  // = 128, blue 255 * 127 / 255 = 127, and alpha 128 + 127 = 255.
  EXPECT_EQ(Bytes(canvas, canvas + 4), (Bytes{128, 0, 127, 255}));
  std::uint8_t clear[4] = {9, 9, 9, 0};
  const std::uint8_t half[4] = {10, 20, 30, 77};
  assets::picture_frames::blend_over(clear, half);
  // A fully transparent canvas pixel has no weight, so the source comes through unchanged with its
  // alpha of 77, and the old 9s leave no trace.
  EXPECT_EQ(Bytes(clear, clear + 4), (Bytes{10, 20, 30, 77}));
  // The multiply-shift form of floor(da × (255 − sa) / 255) is exact.
  for (std::uint32_t da = 0; da < 256; ++da) {
    for (std::uint32_t sa = 1; sa < 255; ++sa) {
      // The largest product, 255 * 254 * 32897 = 2,130,738,690, still fits in 32 unsigned bits.
      ASSERT_EQ((da * (255 - sa) * 32897u) >> 23, da * (255 - sa) / 255) << da << " " << sa;
    }
  }
}

TEST(FrameStreamPng, StillPicturesInEveryColourType) {
  struct Case {
    const char* name;
    PngLayout layout;
    Bytes pixels;
    // The expected top-left pixel; the others are not compared.
    Bytes first_rgba;
  };
  // In the 1-bit row 0x80 the top bit is the leftmost pixel, and its value 1 scales to 255. The
  // palette case has one tRNS entry, which makes index 0 transparent. Of 16-bit samples the high
  // byte is kept, so 0xABCD becomes 0xAB.
  const Case cases[] = {
      {"rgb", {.width = 2, .height = 1, .color_type = 2}, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 255}},
      {"rgba", {.width = 1, .height = 1, .color_type = 6}, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {"grey 1-bit", {.width = 8, .height = 1, .bit_depth = 1, .color_type = 0}, {0x80}, {255, 255, 255, 255}},
      {"grey alpha", {.width = 1, .height = 1, .color_type = 4}, {50, 60}, {50, 50, 50, 60}},
      {"palette with tRNS",
       {.width = 2, .height = 1, .color_type = 3, .palette = Bytes{10, 20, 30, 40, 50, 60}, .trns = Bytes{0}},
       {0, 1},
       {10, 20, 30, 0}},
      {"rgb 16-bit",
       {.width = 1, .height = 1, .bit_depth = 16, .color_type = 2},
       {0xAB, 0xCD, 0x12, 0x34, 0x56, 0x78},
       {0xAB, 0x12, 0x56, 255}},
  };
  for (const Case& c : cases) {
    const Bytes file = png_file(c.layout, c.pixels);
    auto stream = FrameStream::open(file);
    ASSERT_TRUE(stream) << c.name << ": " << stream.error().message();
    EXPECT_EQ(stream->frame_count(), 1u);
    // A still picture has no delay, which is an empty value and not 0; it stays so after the frame
    // has been read.
    EXPECT_FALSE(stream->delay_ms());
    auto frames = all_frames(*stream);
    ASSERT_EQ(frames.size(), 1u) << c.name;
    EXPECT_EQ(pixel(frames[0], c.layout.width, 0, 0), c.first_rgba) << c.name;
    EXPECT_FALSE(stream->delay_ms());
    // Asking again after the end is allowed and still gives nothing.
    EXPECT_FALSE(stream->next_frame());
  }
}

TEST(FrameStreamPng, ApngDisposalBlendingAndDelays) {
  const PngLayout rgba{.width = 2, .height = 2, .color_type = 6};
  const Bytes red = solid(2, 2, 255, 0, 0, 255);
  // Frame 0 (the IDAT image) asks for "previous": on the first frame that
  // means the background, so frame 1 finds a transparent canvas and blends a
  // half-transparent pixel over it. Frame 1 asks for "previous" too, so
  // frame 2 finds that pixel transparent again and draws with the source
  // operation.
  const std::vector<ApngFrame> frames = {
      {.width = 2, .height = 2, .delay_num = 1, .delay_den = 10, .dispose = 2},
      {.x = 1,
       .y = 1,
       .width = 1,
       .height = 1,
       .delay_num = 7,
       .delay_den = 0,
       .dispose = 2,
       .blend = 1,
       .pixels = {0, 255, 0, 128}},
      {.width = 1, .height = 1, .dispose = 0, .blend = 0, .pixels = {1, 2, 3, 4}},
  };
  const Bytes file = apng_file(rgba, 3, red, true, frames);
  auto stream = FrameStream::open(file).value();
  // There is no delay to report until a frame has been returned.
  EXPECT_FALSE(stream.delay_ms());
  auto f0 = stream.next_frame().value().value();
  EXPECT_EQ(pixel(Bytes(f0.begin(), f0.end()), 2, 1, 1), (Bytes{255, 0, 0, 255}));
  // 1/10 of a second.
  EXPECT_EQ(stream.delay_ms(), 100u);
  auto f1v = stream.next_frame().value().value();
  const Bytes f1(f1v.begin(), f1v.end());
  EXPECT_EQ(pixel(f1, 2, 0, 0), (Bytes{0, 0, 0, 0}));      // disposed to background
  EXPECT_EQ(pixel(f1, 2, 1, 1), (Bytes{0, 255, 0, 128}));  // over a transparent pixel
  EXPECT_EQ(stream.delay_ms(), 70u);                       // denominator 0 counts as 100
  auto f2v = stream.next_frame().value().value();
  const Bytes f2(f2v.begin(), f2v.end());
  EXPECT_EQ(pixel(f2, 2, 1, 1), (Bytes{0, 0, 0, 0}));  // frame 1's region restored
  EXPECT_EQ(pixel(f2, 2, 0, 0), (Bytes{1, 2, 3, 4}));
  // Frame 2 leaves both delay fields at 0, which gives a delay of 0 ms rather than none.
  EXPECT_EQ(stream.delay_ms(), 0u);
  EXPECT_FALSE(stream.next_frame());
}

TEST(FrameStreamPng, DefaultImageWithoutFctlIsSkipped) {
  const PngLayout rgb{.width = 1, .height = 1, .color_type = 2};
  // The IDAT image of 9s has no fcTL, so it is not a frame. The single declared frame is the fdAT
  // one, and RGB input gets alpha 255.
  const Bytes file = apng_file(rgb, 1, {9, 9, 9}, false, {ApngFrame{.pixels = {4, 5, 6}}});
  auto frames = PictureFrames::decode(file).value();
  ASSERT_EQ(frames.frames.size(), 1u);
  EXPECT_EQ(frames.frames[0], (Bytes{4, 5, 6, 255}));
}

TEST(FrameStreamPng, FramesOutsideTheCanvasAndMissingFrames) {
  const PngLayout rgb{.width = 2, .height = 2, .color_type = 2};
  // The second frame starts at x = 1 and is 2 wide, so it would reach column 3 of a canvas 2 wide.
  // The file still opens and its first frame is good; the region error comes when that frame's
  // turn arrives.
  const Bytes outside =
      apng_file(rgb, 2, Bytes(12, 1), false,
                {ApngFrame{.pixels = {1, 1, 1}}, ApngFrame{.x = 1, .width = 2, .height = 1, .pixels = Bytes(6, 2)}});
  auto stream = FrameStream::open(outside).value();
  EXPECT_TRUE(stream.next_frame().value());
  auto failed = stream.next_frame().value();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "a frame region outside the canvas");
  // An error ends the stream: the next call gives no frame and no second error.
  EXPECT_FALSE(stream.next_frame());

  // Three frames are declared and one is present. The stream hands out the good one before it
  // fails, while decode returns just the error.
  const Bytes short_file = apng_file(rgb, 3, Bytes(12, 1), false, {ApngFrame{.pixels = {1, 1, 1}}});
  auto two_missing = FrameStream::open(short_file).value();
  EXPECT_TRUE(two_missing.next_frame().value());
  EXPECT_TRUE(two_missing.next_frame().value().error().is<PictureError::Png>());
  EXPECT_EQ(PictureFrames::decode(short_file).error().is<PictureError::Png>(), true);
}

TEST(FrameStreamPng, StorageLimits) {
  // 2,048 declared frames of 256 × 256 ask for more than the limit before any decoding.
  const PngLayout rgba{.width = 256, .height = 256, .color_type = 6};
  // The pixels alone are 2,048 * 262,144 = 536,870,912 bytes, exactly the limit, which would pass.
  // The total in the message is 49,152 higher, or 24 bytes per frame, and that tips it over.
  const Bytes file = apng_file(rgba, 2048, Bytes(256 * 256 * 4, 0), true, {ApngFrame{.width = 256, .height = 256}});
  EXPECT_EQ(PictureFrames::decode(file).error().message(),
            "536920064 decoded bytes exceeds the picture storage limit of 536870912");
  // A canvas too large for one stream: 9,000 × 9,000 RGBA.
  const PngLayout huge{.width = 9000, .height = 9000, .color_type = 6};
  Bytes head;
  png_head(head, huge);
  // The canvas is 324,000,000 bytes, which is below 536,870,912 by itself, yet open refuses it.
  // Two bytes of image data are also far too few for this size, so the storage check has to come
  // before the check of the data length.
  png_chunk(head, "IDAT", Bytes{0x78, 0x9C});
  png_chunk(head, "IEND", {});
  auto refused = FrameStream::open(head);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().is<PictureError::StorageLimit>());
}

TEST(FrameStreamPng, ImageDataTooShortForTheHeaderIsRefusedBeforeAllocating) {
  // 4,096 × 4,096 RGBA needs at least 64 MiB / 1,032 bytes of deflate data.
  const PngLayout rgba{.width = 4096, .height = 4096, .color_type = 6};
  Bytes head;
  png_head(head, rgba);
  // 1,032 to 1 is the best that deflate can do, so 67,108,864 bytes need about 65,028 bytes of
  // data, and 32,000 cannot be enough.
  png_chunk(head, "IDAT", Bytes(32'000, 0));
  png_chunk(head, "IEND", {});
  auto refused = FrameStream::open(head);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message().find("32000 bytes of image data cannot hold a 4096x4096 picture"),
            std::string::npos)
      << refused.error().message();
  // A picture that deflate packs near its best still opens.
  const PngLayout gray{.width = 2048, .height = 2048, .color_type = 0};
  // Grey rows take one byte per pixel, so about 4,065 bytes of deflate data can hold this picture,
  // and zlib gets close to that. A bound worked out from the RGBA canvas would ask for four times
  // as much and refuse a good file.
  auto packed = PictureFrames::decode(png_file(gray, Bytes(2048 * 2048, 0)));
  ASSERT_TRUE(packed) << packed.error().message();
  EXPECT_EQ(packed->frames.size(), 1u);
}

TEST(FrameStreamWebp, StillPictures) {
  const Bytes pixels = solid(3, 2, 10, 20, 30, 200);
  auto stream = FrameStream::open(webp_lossless(3, 2, pixels)).value();
  EXPECT_EQ(stream.size(), (std::pair<std::uint32_t, std::uint32_t>{3, 2}));
  auto frames = all_frames(stream);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0], pixels);
  EXPECT_FALSE(stream.delay_ms());
  auto lossy = FrameStream::open(webp_lossy_alpha(4, 4, solid(4, 4, 200, 100, 50, 128))).value();
  auto lossy_frames = all_frames(lossy);
  ASSERT_EQ(lossy_frames.size(), 1u);
  // Only the alpha is compared, because lossy coding may shift the colours.
  EXPECT_EQ(lossy_frames[0][3], 128);
}

TEST(FrameStreamWebp, AnimationRegionsBlendAndDispose) {
  const Bytes background = image_chunks(webp_lossless(4, 2, solid(4, 2, 0, 0, 255, 255)));
  const Bytes half_red = image_chunks(webp_lossless(2, 2, solid(2, 2, 255, 0, 0, 128)));
  const Bytes alpha_frame = image_chunks(webp_lossy_alpha(2, 2, solid(2, 2, 0, 255, 0, 255)));
  // Frame 0 paints the canvas blue without blending. Frame 1 blends half-transparent red over the
  // right half and asks to be cleared afterwards. Frame 2 draws on the left half alone, so the
  // right half then shows the result of that clearing.
  const Bytes file = animated_webp(4, 2,
                                   {{.width = 4, .height = 2, .duration = 40, .flags = 2, .data = background},
                                    {.x = 2, .width = 2, .height = 2, .duration = 50, .flags = 1, .data = half_red},
                                    {.width = 2, .height = 2, .duration = 60, .flags = 2, .data = alpha_frame}},
                                   {{"XTRA", Bytes{1, 2, 3}}});  // an odd chunk: one pad byte follows
  auto stream = FrameStream::open(file).value();
  EXPECT_EQ(stream.frame_count(), 3u);
  auto frames = all_frames(stream);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(pixel(frames[0], 4, 3, 1), (Bytes{0, 0, 255, 255}));
  EXPECT_EQ(pixel(frames[1], 4, 3, 1), (Bytes{128, 0, 127, 255}));  // blended over blue
  EXPECT_EQ(pixel(frames[1], 4, 0, 0), (Bytes{0, 0, 255, 255}));
  // Clearing gives transparent black, although the fixture's ANIM chunk names a white background.
  EXPECT_EQ(pixel(frames[2], 4, 3, 1), (Bytes{0, 0, 0, 0}));  // frame 1 disposed to background
  EXPECT_EQ(pixel(frames[2], 4, 0, 0)[3], 255);
  // The last frame's delay can still be read after the stream has ended.
  EXPECT_EQ(stream.delay_ms(), 60u);
}

TEST(FrameStreamWebp, AnimationErrors) {
  const Bytes frame = image_chunks(webp_lossless(2, 2, solid(2, 2, 1, 1, 1, 255)));
  // The right edge is 2 + 2 = 4 on a canvas 3 wide. For WebP the region is refused on opening,
  // whereas the APNG above fails at the frame itself.
  auto outside = FrameStream::open(animated_webp(3, 3, {{.x = 2, .width = 2, .height = 2, .data = frame}}));
  EXPECT_EQ(outside.error().message(), "a frame region outside the canvas");

  Bytes short_anmf = animated_webp(3, 3, {});
  // An ANMF payload starts with 16 fixed bytes, so 15 is one too few.
  riff_chunk(short_anmf, "ANMF", Bytes(15, 0));
  // The chunk was added after the RIFF size had been written, so the size is set again. One byte
  // is enough, as the file is 68 bytes long and the new size is 60.
  short_anmf[4] = static_cast<std::uint8_t>(short_anmf.size() - 8);
  EXPECT_EQ(FrameStream::open(short_anmf).error().message(), "not a readable WebP: Invalid chunk size");
  EXPECT_EQ(FrameStream::open(animated_webp(3, 3, {})).error().message(), "an APNG with no frames");

  // Data that decodes to another size than the ANMF frame states.
  auto mismatch =
      FrameStream::open(
          animated_webp(4, 4, {{.width = 3, .height = 2, .data = frame}, {.width = 2, .height = 2, .data = frame}}))
          .value();
  // The frame data is 2x2 under a stated 3x2. This shows when the frame is decoded, not on
  // opening, and the good second frame is not reached.
  auto failed = mismatch.next_frame().value();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "a WebP animation frame that is not its ANMF size");
  EXPECT_FALSE(mismatch.next_frame());

  auto broken =
      FrameStream::open(
          animated_webp(4, 4, {{.width = 2, .height = 2, .data = Bytes{'V', 'P', '8', 'L', 2, 0, 0, 0, 1, 2}}}))
          .value();
  // The VP8L chunk states 2 bytes and has 2, so the framing is valid and open succeeds. The
  // contents fail once libwebp gets them.
  EXPECT_EQ(broken.next_frame().value().error().message(), "not a readable WebP: libwebp could not decode it");
}

TEST(FrameStreamWebp, WarmUpPicturesHaveTheirForm) {
  using assets::picture_warmup::kLosslessWebp;
  using assets::picture_warmup::kLossyAlphaWebp;
  int w = 0;
  int h = 0;
  ASSERT_NE(WebPGetInfo(kLossyAlphaWebp.data(), kLossyAlphaWebp.size(), &w, &h), 0);
  EXPECT_EQ(w, 16);
  EXPECT_EQ(h, 16);
  ASSERT_NE(WebPGetInfo(kLosslessWebp.data(), kLosslessWebp.size(), &w, &h), 0);
  EXPECT_EQ(w, 16);
  EXPECT_EQ(std::memcmp(kLossyAlphaWebp.data() + 12, "VP8X", 4), 0);
  // The second chunk starts at 30: 12 bytes of RIFF header plus 18 of VP8X.
  EXPECT_EQ(std::memcmp(kLossyAlphaWebp.data() + 30, "ALPH", 4), 0);
  EXPECT_EQ(std::memcmp(kLosslessWebp.data() + 12, "VP8L", 4), 0);
  assets::picture_frames::warm_libwebp();
  // Called twice because a repeated warm-up has to be harmless.
  assets::picture_frames::warm_libwebp();
}

TEST(PictureFrames, DecodeCopiesEveryCanvas) {
  const PngLayout rgb{.width = 1, .height = 1, .color_type = 2};
  const Bytes file =
      apng_file(rgb, 3, {9, 9, 9}, true, {ApngFrame{}, ApngFrame{.pixels = {1, 2, 3}}, ApngFrame{.pixels = {4, 5, 6}}});
  const PictureFrames frames = PictureFrames::decode(file).value();
  EXPECT_EQ(frames.width, 1u);
  ASSERT_EQ(frames.frames.size(), 3u);
  // Frame 0 still holds its 9s after two later frames have replaced the canvas, so the stored
  // frames do not share one buffer.
  EXPECT_EQ(frames.frames[0], (Bytes{9, 9, 9, 255}));
  EXPECT_EQ(frames.frames[2], (Bytes{4, 5, 6, 255}));
}

}  // namespace
