/*
 * Checks the AV1 decoder on short WebM clips: picture sizes, decoding, refused formats and
 * recovery from bad packets. A decoder is created for the track's size, is fed the packets in
 * order and keeps one current frame, black at first. A failed packet returns an error and leaves
 * that frame as it was, and flush lets decoding begin again from the first packet.
 */
#include "assets/av1_decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "assets/webm_file.h"
#include "media_test_data.h"

namespace {

using assets::av1_decode::Av1Decoder;
using assets::shared_bytes::SharedBytes;
using assets::webm_file::WebmMovie;
using media_test_data::Bytes;
using media_test_data::read_fixture;

// Reads and parses a fixture; a parse error is recorded under the clip's name.
WebmMovie clip(const char* name) {
  auto movie = WebmMovie::parse(SharedBytes::from_vector(read_fixture(name)));
  if (!movie) ADD_FAILURE() << name << ": " << movie.error().message();
  return std::move(*movie);
}

TEST(Av1Decoder, SizesAndTheBlackFrame) {
  struct Case {
    std::uint32_t width, height;
    std::size_t luma, chroma_width, chroma;
  };
  // Chroma is halved in both directions and rounded up: 5x3 has 15 luma bytes and a 3x2 chroma
  // plane, which makes 6.
  const Case cases[] = {{1, 1, 1, 1, 1}, {5, 3, 15, 3, 6}, {64, 48, 3072, 32, 768}};
  for (const Case& c : cases) {
    auto decoder = Av1Decoder::create(c.width, c.height);
    ASSERT_TRUE(decoder) << decoder.error().message();
    const auto& f = decoder->frame();
    EXPECT_EQ(f.luma.size(), c.luma);
    EXPECT_EQ(f.chroma1.size(), c.chroma);
    EXPECT_EQ(f.chroma2.size(), c.chroma);
    EXPECT_EQ(f.luma_stride, c.width);
    EXPECT_EQ(f.chroma_stride, c.chroma_width);
    // Luma 16 with chroma 128 is black in limited-range video; zeroed planes would show as green.
    EXPECT_TRUE(std::all_of(f.luma.begin(), f.luma.end(), [](auto v) { return v == 16; }));
    EXPECT_TRUE(std::all_of(f.chroma2.begin(), f.chroma2.end(), [](auto v) { return v == 128; }));
    EXPECT_FALSE(f.version_k);
  }
  // A zero side and one pixel past each limit are refused; the limits themselves, 7680x4800, are
  // accepted below.
  for (auto [w, h] : {std::pair{0u, 1u}, {7681u, 1u}, {1u, 4801u}}) {
    EXPECT_EQ(Av1Decoder::create(w, h).error().message(),
              "WebM movie error: unusable picture size " + std::to_string(w) + "x" + std::to_string(h));
  }
  EXPECT_TRUE(Av1Decoder::create(7680, 4800));
}

TEST(Av1Decoder, DecodesEveryFrameAndStartsOverAfterFlush) {
  const WebmMovie movie = clip("movie_av1_opus.webm");
  auto decoder = Av1Decoder::create(movie.width(), movie.height());
  ASSERT_TRUE(decoder);
  Bytes first_y;
  for (std::size_t i = 0; i < movie.frame_count(); ++i) {
    auto frame = decoder->decode_frame(*movie.video_packet(i));
    ASSERT_TRUE(frame) << i << ": " << frame.error().message();
    // Copied, because the decoder's current frame changes with later packets.
    if (i == 0) first_y = (*frame)->luma;
  }
  // The test source is not flat: the picture was copied, not left black.
  EXPECT_NE(std::count(first_y.begin(), first_y.end(), 16), static_cast<std::ptrdiff_t>(first_y.size()));
  EXPECT_FALSE(decoder->frame().version_k);
  // The last picture differs from the first, so the equality after the flush cannot come from a
  // frame that never changed.
  EXPECT_NE(decoder->frame().luma, first_y);
  // Drops what earlier packets left behind, so packet 0 decodes to the same luma as the first
  // time.
  decoder->flush();
  auto again = decoder->decode_frame(*movie.video_packet(0));
  ASSERT_TRUE(again) << again.error().message();
  EXPECT_EQ((*again)->luma, first_y);
}

TEST(Av1Decoder, PicturesThatAreNotPlayed) {
  {
    const WebmMovie ten_bit = clip("movie_av1_10bit.webm");
    auto decoder = Av1Decoder::create(ten_bit.width(), ten_bit.height());
    ASSERT_TRUE(decoder);
    // The size matches the track here, so it is the bit depth that causes the refusal.
    EXPECT_EQ(decoder->decode_frame(*ten_bit.video_packet(0)).error().message(),
              "WebM movie error: only 8-bit 4:2:0 AV1 is played");
  }
  const WebmMovie movie = clip("movie_av1_opus.webm");
  // Deliberately not the clip's 64x48. The mismatch can only be seen once a picture has been
  // decoded, so creating the decoder succeeds.
  auto larger = Av1Decoder::create(128, 96);
  ASSERT_TRUE(larger);
  EXPECT_EQ(larger->decode_frame(*movie.video_packet(0)).error().message(),
            "WebM movie error: AV1 picture 64x48 differs from the track's 128x96");
  // The frame keeps the black picture.
  EXPECT_EQ(larger->frame().luma.front(), 16);
}

TEST(Av1Decoder, FullRangeFromTheSequenceHeader) {
  const WebmMovie movie = clip("movie_av1_full_range.webm");
  auto decoder = Av1Decoder::create(movie.width(), movie.height());
  ASSERT_TRUE(decoder);
  auto frame = decoder->decode_frame(*movie.video_packet(0));
  ASSERT_TRUE(frame) << frame.error().message();
  EXPECT_TRUE((*frame)->version_k);
}

TEST(Av1Decoder, BadPacketsFailAndLeaveTheLastPicture) {
  const WebmMovie movie = clip("movie_av1_opus.webm");
  auto decoder = Av1Decoder::create(movie.width(), movie.height());
  ASSERT_TRUE(decoder);
  ASSERT_TRUE(decoder->decode_frame(*movie.video_packet(0)));
  // A copy to compare with after each failure, as the decoder's own frame could change.
  const Bytes shown = decoder->frame().luma;
  EXPECT_EQ(decoder->decode_frame({}).error().message(), "WebM movie error: empty AV1 packet");
  // A temporal delimiter alone: taken whole, no frame shown.
  const Bytes delimiter = {0x12, 0x00};
  EXPECT_EQ(decoder->decode_frame(delimiter).error().message(), "WebM movie error: AV1 packet produced no picture");
  EXPECT_EQ(decoder->frame().luma, shown);
  const Bytes garbage = {0xFF, 0xFF, 0xFF, 0xFF};
  const std::string message = decoder->decode_frame(garbage).error().message();
  // rfind with position 0 tests for a prefix. Only the start is fixed, because the rest depends on
  // how the decoder rejects the bytes.
  EXPECT_EQ(message.rfind("WebM movie error: AV1 ", 0), 0u) << message;
  EXPECT_EQ(decoder->frame().luma, shown);
  // Still usable.
  decoder->flush();
  EXPECT_TRUE(decoder->decode_frame(*movie.video_packet(0)));
}

}  // namespace
