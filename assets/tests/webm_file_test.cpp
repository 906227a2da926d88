/*
 * These tests build WebM files element by element, parse them through WebmMovie and check either
 * the resulting movie or the exact error text. A movie that parses is then asked for video packets
 * by index and for its optional Opus soundtrack, from which an OpusPacketDecoder is created to
 * turn packets into samples. The decoder takes the movie again on each decode call, since the
 * packets are read from there. A committed clip covers real encoder output, while the built files
 * reach limits and damage that such a clip does not show.
 */
#include "assets/webm_file.h"

#include <gtest/gtest.h>

#include <string>

#include "media_test_data.h"
#include "test_support/capture_log.h"

namespace {

using assets::shared_bytes::SharedBytes;
using assets::webm_file::frame_rate;
using assets::webm_file::OpusPacketDecoder;
using assets::webm_file::OpusTrack;
using assets::webm_file::replacement_name;
using assets::webm_file::WebmMovie;
using namespace media_test_data;

// The EBML id of a Cluster, named because several cases build clusters by hand to give them odd
// sizes or children.
constexpr std::uint32_t kCluster = 0x1F43B675;

auto parse(const Bytes& bytes) { return WebmMovie::parse(SharedBytes::from_vector(bytes)); }

// Success gives the text "parsed", so a case that wrongly parses fails as a plain mismatch and
// error() is not called on a good result.
std::string error_of(const Bytes& bytes) {
  auto movie = parse(bytes);
  if (movie) return "parsed";
  return movie.error().message();
}

Bytes movie_with(std::initializer_list<Bytes> segment_children) {
  return cat({ebml_header(), segment(segment_children)});
}

// Track 1 at 33,333,333 ns per frame, which is 30 frames per second, for cases where the track
// itself is not under test.
Bytes plain_track() { return tracks({video_track(1, 33'333'333, 64, 48)}); }

TEST(WebmMovie, CommittedClipGivesFramesSizeRateAndSoundtrack) {
  auto movie = parse(read_fixture("movie_av1_opus.webm"));
  ASSERT_TRUE(movie) << movie.error().message();
  EXPECT_EQ(movie->frame_count(), 3u);
  EXPECT_EQ(movie->width(), 64u);
  EXPECT_EQ(movie->height(), 48u);
  EXPECT_EQ(movie->fps_num(), 30u);
  EXPECT_EQ(movie->fps_den(), 1u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_FALSE(movie->video_packet(i)->empty());
  // Indexes run from 0 to 2 here, so 3 is the first one past the end; the packet times below are
  // checked at the same edge.
  EXPECT_EQ(movie->video_packet(3).error().message(), "WebM movie error: video frame 3 out of range");
  ASSERT_TRUE(movie->soundtrack());
  EXPECT_EQ(movie->soundtrack()->channels, 2u);
  ASSERT_GE(movie->soundtrack()->packet_count(), 1u);
  EXPECT_EQ(movie->soundtrack()->packet_time_ns(0), 0);
  EXPECT_FALSE(movie->soundtrack()->packet_time_ns(movie->soundtrack()->packet_count()));
}

TEST(WebmMovie, StructureErrors) {
  const Bytes track = plain_track();
  // Cases about track fields or the timestamp scale include this frame, so that a lack of frames
  // can't be the reason they are refused.
  const Bytes frame = simple_block(1, 0, {1, 2});
  struct Case {
    const char* name;
    Bytes bytes;
    // Stored without the common "WebM movie error: " prefix, which the loop adds.
    std::string message;
  };
  // The position of the first set bit gives an EBML number's length: 0x08 starts a five-byte id
  // where four is the limit, and 0x00 has no set bit, so its size would need nine bytes. In
  // "cluster past segment" the 12 bytes hold just the cluster's id and size, so its 40 bytes of
  // content lie outside. Lacing sits in flag bits 0x06: 0x02 is Xiph and 0x06 is EBML. The message
  // "0x48" means width 0 by height 48, not a hexadecimal number.
  const Case cases[] = {
      {"empty", {}, "not an EBML file"},
      {"segment first", segment({plain_track()}), "not an EBML file"},
      {"truncated id", {0x1A, 0x45}, "truncated EBML number"},
      {"id longer than 4", {0x08, 1, 2, 3, 4}, "EBML number too long"},
      {"size of nine bytes", cat({id_bytes(0x1A45DFA3), {0x00}}), "EBML number too long"},
      {"cluster past segment", cat({ebml_header(), id_bytes(0x18538067), size8(12), id_bytes(kCluster), size8(40)}),
       "element 0x1F43B675 runs past its parent"},
      {"info child without size", movie_with({el(0x1549A966, unknown_el(0x2AD7B1, {})), track}),
       "element 0x2AD7B1 has no size"},
      {"unknown-size tracks", movie_with({unknown_el(0x1654AE6B, {})}), "unknown-size segment child"},
      {"unknown child in a sized cluster", movie_with({track, el(kCluster, unknown_el(0xA3, {}))}),
       "unknown-size element inside a cluster"},
      {"long integer", movie_with({track, el(kCluster, el(0xE7, Bytes(9, 0)))}), "integer element longer than 8 bytes"},
      {"timestamp 2^63", movie_with({track, el(kCluster, uint_el(0xE7, 1ull << 63))}),
       "cluster timestamp out of range"},
      {"short block", movie_with({track, el(kCluster, el(0xA3, {0x81, 0}))}), "truncated block header"},
      {"xiph lacing", movie_with({track, cluster(0, {simple_block(1, 0, {1}, 0x82)})}),
       "laced blocks are not supported"},
      {"ebml lacing in a group", movie_with({track, el(kCluster, el(0xA0, el(0xA1, {0x81, 0, 0, 0x06, 1})))}),
       "laced blocks are not supported"},
      {"no video", movie_with({tracks({opus_track(2, opus_head(2, 312))})}), "no AV1 video track"},
      {"other video codec", movie_with({tracks({el(0xAE, cat({uint_el(0x83, 1), str_el(0x86, "V_VP9")}))})}),
       "no AV1 video track"},
      {"no duration", movie_with({tracks({video_track(1, 0, 64, 48)}), cluster(0, {frame})}),
       "video track has no frame duration"},
      {"too wide", movie_with({tracks({video_track(1, 40'000'000, 7681, 4800)}), cluster(0, {frame})}),
       "unusable picture size 7681x4800"},
      {"width of 2^32", movie_with({tracks({video_track(1, 40'000'000, 1ull << 32, 48)}), cluster(0, {frame})}),
       "unusable picture size 0x48"},
      {"zero scale", movie_with({el(0x1549A966, uint_el(0x2AD7B1, 0)), track, cluster(0, {frame})}),
       "zero timestamp scale"},
      {"no frames", movie_with({track, cluster(0, {simple_block(2, 0, {1})})}), "no video frames"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.bytes), "WebM movie error: " + c.message) << c.name;
}

TEST(WebmMovie, LargestPictureAndVoidAfterHeader) {
  // The Void element (0xEC) between header and segment must be skipped. 7680 is the widest picture
  // accepted here; the structure cases refuse 7681.
  const Bytes bytes =
      cat({ebml_header(), el(0xEC, {0, 0, 0}),
           segment({tracks({video_track(1, 40'000'000, 7680, 4800)}), cluster(0, {simple_block(1, 0, {7})})})});
  auto movie = parse(bytes);
  ASSERT_TRUE(movie) << movie.error().message();
  EXPECT_EQ(movie->width(), 7680u);
  EXPECT_EQ(movie->height(), 4800u);
  EXPECT_EQ(movie->fps_num(), 25u);
}

TEST(WebmMovie, LiveStyleUnknownSizesEndAtTheNextCluster) {
  // Segment and clusters of unknown size; blocks in group and simple form,
  // one before its cluster's Timestamp; Cues end the last cluster.
  const Bytes bytes =
      cat({ebml_header(),
           unknown_el(0x18538067,
                      cat({tracks({video_track(1, 33'333'333, 64, 48), opus_track(2, opus_head(1, 0))}),
                           unknown_el(kCluster, cat({simple_block(2, 1500, {9}), uint_el(0xE7, 100),
                                                     simple_block(1, 0, {1}), el(0xA0, el(0xA1, {0x81, 0, 5, 0, 2}))})),
                           unknown_el(kCluster, cat({uint_el(0xE7, 200), simple_block(1, -1, {3})})),
                           el(0x1C53BB6B, {}), simple_block(1, 0, {4})}))});
  auto movie = parse(bytes);
  ASSERT_TRUE(movie) << movie.error().message();
  ASSERT_EQ(movie->frame_count(), 3u);  // the block after the Cues is no cluster's
  // The payload bytes 1, 2 and 3 act as labels, showing that frames keep file order across both
  // clusters and both block forms.
  EXPECT_EQ((*movie->video_packet(0))[0], 1);
  EXPECT_EQ((*movie->video_packet(1))[0], 2);
  EXPECT_EQ((*movie->video_packet(2))[0], 3);
  ASSERT_TRUE(movie->soundtrack());
  // No TimestampScale: 1,000,000 ns per unit; cluster time 0 before its Timestamp.
  EXPECT_EQ(movie->soundtrack()->packet_time_ns(0), 1'500'000'000);
}

TEST(WebmMovie, TrackAndFrameCountsAreBounded) {
  // Empty track entries past the 256th are refused as they are read.
  Bytes entries;
  // 0xAE opens a track entry and 0x80 is a one-byte size of zero, so an entry takes two bytes and
  // needs no valid content to be counted.
  for (int i = 0; i < 257; ++i) entries.insert(entries.end(), {0xAE, 0x80});
  EXPECT_EQ(error_of(movie_with({el(0x1654AE6B, entries)})), "WebM movie error: more than 256 tracks");

  // One unknown-size cluster of six-byte blocks: the played track's are
  // refused past the millionth, those of a track the movie lacks are not kept.
  const auto blocks_of = [](std::uint8_t track, std::size_t count) {
    const Bytes one = simple_block(track, 0, {});
    // With an unknown size the cluster header needs no length, so blocks can simply be appended
    // behind it as its children.
    Bytes out = cat({unknown_el(kCluster, {})});
    out.reserve(out.size() + count * one.size());
    for (std::size_t i = 0; i < count; ++i) out.insert(out.end(), one.begin(), one.end());
    return out;
  };
  const Bytes frame = simple_block(1, 0, {5});
  EXPECT_EQ(error_of(movie_with({plain_track(), blocks_of(1, 1'000'001)})),
            "WebM movie error: more than 1000000 video frames");
  // The one frame on track 1 is needed, since a movie without video frames is refused; the count
  // of 1 then shows that track 9's blocks were left out.
  auto movie = parse(movie_with({plain_track(), cluster(0, {frame}), blocks_of(9, 1'000'001)}));
  ASSERT_TRUE(movie) << movie.error().message();
  EXPECT_EQ(movie->frame_count(), 1u);
}

TEST(WebmMovie, FrameRatesFromDurations) {
  struct Case {
    std::uint64_t duration;
    std::uint32_t num;
    std::uint32_t den;
  };
  // The rate is 1,000,000,000 over the duration, brought to a simple fraction where one lies
  // close: 33,333,333 gives 30/1 although the exact quotient is slightly more. 16,683,333 gives
  // 19001/317, about 59.94006, and not the customary 60000/1001. The last duration shares no
  // factor with 1,000,000,000 and keeps its exact fraction.
  const Case cases[] = {{33'333'333, 30, 1},       {40'000'000, 25, 1},
                        {41'708'333, 24000, 1001}, {33'366'667, 30000, 1001},
                        {16'683'333, 19001, 317},  {3'000'000'007, 1'000'000'000, 3'000'000'007u}};
  for (const Case& c : cases) {
    auto rate = frame_rate(c.duration);
    ASSERT_TRUE(rate) << c.duration;
    EXPECT_EQ(rate->first, c.num) << c.duration;
    EXPECT_EQ(rate->second, c.den) << c.duration;
  }
  EXPECT_FALSE(frame_rate(0));
  EXPECT_EQ(frame_rate(1)->first, 1'000'000'000u);
  // The value is 2^32 + 1, which is too large for a 32-bit denominator and has no common factor
  // with 1,000,000,000 to reduce it. 2^32 itself would be a poor test, because it can be divided
  // by 512.
  EXPECT_FALSE(frame_rate(1ull << 32 | 1));
}

// A bad soundtrack must not cost the picture: the movie still parses, has no soundtrack and logs
// one line saying why.
TEST(WebmMovie, SoundtracksThatCannotPlayAreDropped) {
  const Bytes frame = simple_block(1, 0, {1});
  struct Case {
    const char* name;
    Bytes head;
  };
  const Case cases[] = {{"surround family", opus_head(2, 312, 1)},
                        {"six channels", opus_head(6, 312)},
                        {"short head", Bytes{'O', 'p', 'u', 's', 'H', 'e', 'a', 'd'}}};
  auto& log = test_log::capture();
  for (const Case& c : cases) {
    // Empties the log first, so the single line expected below belongs to this case alone.
    log.take_messages();
    auto movie = parse(movie_with({tracks({video_track(1, 40'000'000, 8, 8), opus_track(2, c.head)}),
                                   cluster(0, {frame, simple_block(2, 0, opus_silence(2))})}));
    ASSERT_TRUE(movie) << c.name;
    EXPECT_FALSE(movie->soundtrack()) << c.name;
    const auto lines = log.take_messages();
    ASSERT_EQ(lines.size(), 1u) << c.name;
    EXPECT_EQ(lines[0].rfind("WebM movie soundtrack ignored: ", 0), 0u) << lines[0];
  }
  EXPECT_EQ(OpusTrack::from_head(opus_head(2, 312, 1)).error().message(),
            "WebM movie error: only mono and stereo Opus soundtracks are played");
  // 19 bytes is the length of a full OpusHead, so the missing signature is what fails and not the
  // size.
  EXPECT_EQ(OpusTrack::from_head(Bytes(19, 0)).error().message(), "WebM movie error: Opus track without an OpusHead");
}

TEST(OpusPacketDecoder, PreSkipIsDroppedFromTheFirstPackets) {
  const Bytes bytes = movie_with({tracks({video_track(1, 40'000'000, 8, 8), opus_track(2, opus_head(2, 312, 0, 256))}),
                                  cluster(0, {simple_block(1, 0, {1}), simple_block(2, 0, opus_silence(2)),
                                              simple_block(2, 20, opus_silence(2))})});
  auto movie = parse(bytes);
  ASSERT_TRUE(movie && movie->soundtrack());
  EXPECT_EQ(movie->soundtrack()->output_gain, 256);
  auto decoder = OpusPacketDecoder::create(*movie->soundtrack());
  ASSERT_TRUE(decoder) << decoder.error().message();
  EXPECT_EQ(decoder->channels(), 2u);
  // A 20 ms packet at 48 kHz holds 960 frames. The pre-skip of 312 leaves 960 - 312 = 648 in the
  // first, times two channels; it is used up there, so the next packet is whole.
  EXPECT_EQ(decoder->decode(*movie, 0)->size(), 648u * 2);
  EXPECT_EQ(decoder->decode(*movie, 1)->size(), 960u * 2);
  EXPECT_EQ(decoder->decode(*movie, 2).error().message(), "WebM movie error: audio packet 2 out of range");
}

TEST(OpusPacketDecoder, CommittedClipDecodesAndBadPacketsFail) {
  auto movie = parse(read_fixture("movie_av1_opus.webm"));
  ASSERT_TRUE(movie && movie->soundtrack());
  auto decoder = OpusPacketDecoder::create(*movie->soundtrack());
  ASSERT_TRUE(decoder);
  const auto& track = *movie->soundtrack();
  std::size_t samples = 0;
  // Packets are decoded in order with one decoder, because Opus carries state from one packet to
  // the next.
  for (std::size_t i = 0; i < track.packet_count(); ++i) {
    auto pcm = decoder->decode(*movie, i);
    ASSERT_TRUE(pcm) << pcm.error().message();
    samples += pcm->size();
  }
  EXPECT_GT(samples, 0u);

  // A packet whose frame count code asks for more frames than 120 ms holds.
  const Bytes bad = movie_with({tracks({video_track(1, 40'000'000, 8, 8), opus_track(2, opus_head(1, 0))}),
                                cluster(0, {simple_block(1, 0, {1}), simple_block(2, 0, {0xFB, 0x3F})})});
  // Parsing succeeds because the packet's content is first examined when it is decoded. In 0xFB
  // the low two bits select a stated frame count and the upper bits 20 ms frames; 0x3F then asks
  // for 63 frames, or 1260 ms.
  auto broken = parse(bad);
  ASSERT_TRUE(broken && broken->soundtrack());
  auto d = OpusPacketDecoder::create(*broken->soundtrack());
  ASSERT_TRUE(d);
  const std::string message = d->decode(*broken, 0).error().message();
  // Just the start of the message is compared, leaving the wording of the cause open.
  EXPECT_EQ(message.rfind("WebM movie error: Opus packet 0: ", 0), 0u) << message;
}

// A final ".bik" in any mix of case is replaced and the stem keeps its case. Any other ending
// stays, with ".webm" added after it.
TEST(WebmMovie, ReplacementNames) {
  EXPECT_EQ(replacement_name("INTRO.BIK"), "INTRO.webm");
  EXPECT_EQ(replacement_name("intro.bik"), "intro.webm");
  EXPECT_EQ(replacement_name("intro.BiK"), "intro.webm");
  EXPECT_EQ(replacement_name("intro"), "intro.webm");
  EXPECT_EQ(replacement_name("intro.bik.txt"), "intro.bik.txt.webm");
}

}  // namespace
