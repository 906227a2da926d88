/*
 * Checks the Bink container parser on movies that write_movie builds in memory. Tests either read
 * a well-formed movie back field by field or overwrite single header or index words with set_u32
 * and compare the exact error text. The checks fall in two stages, and the tests keep them apart:
 * parse refuses bad headers, truncated tables, oversized pictures and an index that does not rise,
 * while damage inside a frame is reported only when its audio or video packet is asked for.
 * BinkHeader::probe is used where the header alone should be judged.
 */
#include "assets/bink_file.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "bink_test_writer.h"

namespace {

using assets::bink_file::BinkFile;
using assets::bink_file::BinkHeader;
using assets::bink_file::BinkVersion;
using assets::shared_bytes::SharedBytes;
using bink_test::Bytes;

// Frame 0 has data in every packet; frame 1 has an empty first track and no video, and takes 4 + 0
// + 4 + 4 = 12 bytes. The whole movie is 76 + 18 + 12 = 106 bytes at the default size.
bink_test::Movie two_frame_movie() {
  bink_test::Movie m;
  m.tracks = {{22050, 0x2000}, {44100, 0x1000}};
  m.frames = {{{Bytes{1, 2, 3, 4, 5, 6}, Bytes{9, 9}}, Bytes{0xAA, 0xBB}, true},
              {{Bytes{}, Bytes{6, 7, 8, 9}}, Bytes{}, false}};
  return m;
}

// Gives "parsed" on success, so a test that expects an error fails with readable text instead of
// asking a parsed file for its error.
std::string parse_error(const Bytes& bytes) {
  auto file = BinkFile::parse(SharedBytes::from_vector(bytes));
  return file ? "parsed" : file.error().message();
}

TEST(BinkFile, ParsesHeaderTracksAndIndex) {
  auto movie = two_frame_movie();
  movie.width = 640;
  movie.height = 400;
  movie.video_flags = 0x5;
  const Bytes bytes = bink_test::write_movie(movie);
  auto file = BinkFile::parse(SharedBytes::from_vector(bytes));
  ASSERT_TRUE(file) << file.error().message();
  const BinkHeader& h = file->header();
  // The writer stores the length less 8 at offset 4, here 98, while the header reports all 106
  // bytes.
  EXPECT_EQ(h.file_size, bytes.size());
  EXPECT_EQ(h.frame_count, 2u);
  EXPECT_EQ(h.width, 640u);
  EXPECT_EQ(h.height, 400u);
  EXPECT_EQ(h.fps_numerator, 15u);
  EXPECT_EQ(h.video_flags, 0x5u);
  EXPECT_EQ(h.version, BinkVersion::I);
  EXPECT_EQ(h.header_length, 44u);
  ASSERT_EQ(h.audio_tracks.size(), 2u);
  // Rate and flags share one word of the second track table, rate in the low 16 bits. Track 1's
  // word is at 44 + 8 + 4 = 56.
  EXPECT_EQ(h.audio_tracks[1].sample_rate, 44100);
  EXPECT_EQ(h.audio_tracks[1].flags, 0x1000);

  // Header, 3 words per track, 2 index words: frame 0 at 44 + 24 + 8 = 76,
  // 4 + 6 + 4 + 2 + 2 bytes long.
  ASSERT_EQ(file->frame_count(), 2u);
  EXPECT_EQ(file->frames()[0].offset, 76u);
  EXPECT_EQ(file->frames()[0].size, 18u);
  EXPECT_TRUE(file->frames()[0].keyframe);
  EXPECT_FALSE(file->frames()[1].keyframe);
  // No index word follows the last frame, so it must end with the file: 94 + 12 = 106.
  EXPECT_EQ(file->frames()[1].offset + file->frames()[1].size, bytes.size());

  // A probe leaves the track list empty even though this file has two tracks.
  auto probe = BinkHeader::probe(bytes);
  ASSERT_TRUE(probe);
  EXPECT_TRUE(probe->audio_tracks.empty());
}

TEST(BinkFile, CutsFramesIntoAudioAndVideoPackets) {
  const Bytes bytes = bink_test::write_movie(two_frame_movie());
  auto file = BinkFile::parse(SharedBytes::from_vector(bytes));
  ASSERT_TRUE(file);
  // A 2-byte audio packet is skipped, not handed out.
  auto audio = file->audio_packets(0);
  ASSERT_TRUE(audio);
  ASSERT_EQ(audio->size(), 1u);
  EXPECT_EQ(Bytes((*audio)[0].data.begin(), (*audio)[0].data.end()), (Bytes{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ((*audio)[0].track, 0u);
  // The video follows both count words and both audio packets, 4 + 6 + 4 + 2 = 16 bytes into the
  // frame, so the track left out above must still be stepped over.
  auto video = file->video_packet(0);
  ASSERT_TRUE(video);
  EXPECT_EQ(Bytes(video->begin(), video->end()), (Bytes{0xAA, 0xBB}));
  // Packets are views of the file's bytes.
  EXPECT_EQ(video->data(), file->bytes().data() + 76 + 16);

  // A frame of audio alone has an empty video packet.
  auto audio1 = file->audio_packets(1);
  ASSERT_TRUE(audio1);
  ASSERT_EQ(audio1->size(), 1u);
  // The list holds only the packets handed out, so an entry's position is not its track number:
  // entry 0 is track 1 here.
  EXPECT_EQ((*audio1)[0].track, 1u);
  auto video1 = file->video_packet(1);
  ASSERT_TRUE(video1);
  EXPECT_TRUE(video1->empty());

  EXPECT_EQ(file->video_packet(2).error().message(), "Bink frame index 2 out of range (file has 2 frames)");
}

TEST(BinkFile, RefusesBadHeaders) {
  const Bytes good = bink_test::write_movie(two_frame_movie());
  struct Case {
    const char* name;
    // Byte offset of the 32-bit little-endian word to replace.
    std::size_t at;
    std::uint32_t value;
    const char* message;
  };
  // Most values lie just past a limit. The last two are within the limits and fail on the file's
  // length instead: 200 tracks need 200 * 12 = 2400 bytes of tables, and 1,000,000 frames need
  // 4,000,000 bytes of index.
  const Case cases[] = {
      {"signature", 0, 0x58585858, "unsupported Bink signature 0x58585858 (not BIKi or BIKk)"},
      {"no frames", 8, 0, "invalid num_frames 0"},
      {"too many frames", 8, 1'000'001, "invalid num_frames 1000001"},
      {"width 0", 20, 0, "invalid width 0"},
      {"width 7681", 20, 7681, "invalid width 7681"},
      {"height 4801", 24, 4801, "invalid height 4801"},
      {"fps", 32, 0, "invalid fps 15/0"},
      {"tracks", 40, 257, "too many audio tracks: 257"},
      {"largest frame", 12, 0xFFFFFFFF, "largest_frame greater than file_size"},
      {"track tables", 40, 200, "audio track descriptors truncated"},
      {"index", 8, 1'000'000, "frame index table truncated"},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps one broken field from hiding the next.
    Bytes bytes = good;
    bink_test::set_u32(bytes, c.at, c.value);
    EXPECT_EQ(parse_error(bytes), std::string("Bink error: ") + c.message) << c.name;
  }

  // The largest sizes and counts are accepted by the header checks.
  Bytes limits = good;
  bink_test::set_u32(limits, 20, 7680);
  bink_test::set_u32(limits, 24, 4800);
  bink_test::set_u32(limits, 40, 256);
  bink_test::set_u32(limits, 8, 1'000'000);
  // Probed rather than parsed, because tables for 256 tracks and 1,000,000 frames would not fit in
  // 106 bytes.
  EXPECT_TRUE(BinkHeader::probe(limits));

  EXPECT_EQ(parse_error(Bytes(good.begin(), good.begin() + 43)),
            "Bink error: Bink header truncated: 43 bytes, need at least 0x2C");
  // Every other field is zero too, so this message shows that the signature is checked before the
  // counts and sizes.
  Bytes wrong(44, 0);
  EXPECT_EQ(parse_error(wrong), "Bink error: unsupported Bink signature 0x00000000 (not BIKi or BIKk)");
  // One byte short of the 48-byte BIKk header; byte 3 is the last letter of the tag.
  Bytes short_k(good.begin(), good.begin() + 47);
  short_k[3] = 'k';
  EXPECT_EQ(parse_error(short_k), "Bink error: BIKk header truncated: missing extra 4-byte field");
  // A probe needs just the 44 header bytes, although the size field still says 106.
  EXPECT_TRUE(BinkHeader::probe(Bytes(good.begin(), good.begin() + 44)));
}

TEST(BinkFile, PictureBuffersStayInProportionToTheFile) {
  // The largest picture asks some 106 MiB of its decoder: a file of a few
  // dozen bytes cannot, one of 1.7 MB can; below 32 MiB any file may.
  bink_test::Movie largest = two_frame_movie();
  largest.width = 7680;
  largest.height = 4800;
  const Bytes small = bink_test::write_movie(largest);
  EXPECT_EQ(parse_error(small),
            fmt::format("Bink error: 7680x4800 pictures are too large for a file of {} bytes", small.size()));
  // The added bytes are zeros; nothing here decodes them, only the file's length counts.
  largest.frames.back().video.resize(1'800'000);
  EXPECT_TRUE(BinkFile::parse(SharedBytes::from_vector(bink_test::write_movie(largest))));
  bink_test::Movie wide = two_frame_movie();
  // 3840 by 2160 has under a quarter of the largest picture's samples, about 24 MiB at the same
  // rate, so the tiny file passes.
  wide.width = 3840;
  wide.height = 2160;
  EXPECT_TRUE(BinkFile::parse(SharedBytes::from_vector(bink_test::write_movie(wide))));
}

TEST(BinkFile, ChecksFramesWhenCut) {
  auto movie = two_frame_movie();
  movie.tracks.clear();
  movie.frames = {{{}, Bytes{1, 2, 3, 4}, true}, {{}, Bytes{5, 6, 7, 8}, false}};
  movie.version_k = true;
  Bytes bytes = bink_test::write_movie(movie);
  auto file = BinkFile::parse(SharedBytes::from_vector(bytes));
  ASSERT_TRUE(file) << file.error().message();
  EXPECT_EQ(file->header().header_length, 48u);
  // No tracks: the index follows the header; the frame starts at 48 + 8.
  EXPECT_EQ(file->frames()[0].offset, 56u);

  // Index words 0x101 and 0x200 make frame 0 start at 0x100; it lies past
  // the end of the data.
  Bytes moved = bytes;
  bink_test::set_u32(moved, 48, 0x101);
  bink_test::set_u32(moved, 52, 0x200);
  // The size field now claims 0x300 bytes while the data still ends at 64, so parsing succeeds and
  // only cutting the frame fails.
  bink_test::set_u32(moved, 4, 0x300 - 8);
  auto far = BinkFile::parse(SharedBytes::from_vector(moved));
  ASSERT_TRUE(far);
  EXPECT_EQ(far->frames()[0].offset, 0x100u);
  EXPECT_EQ(far->frames()[0].size, 0x100u);
  EXPECT_FALSE(far->frames()[1].keyframe);
  EXPECT_EQ(far->video_packet(0).error().message(), "Bink error: frame 0 packet extends past EOF");

  Bytes same = bytes;
  // Frame 0 also starts at 56, so it would be 0 bytes long; equal offsets are refused, not just
  // falling ones.
  bink_test::set_u32(same, 52, 56);
  EXPECT_EQ(parse_error(same), "Bink error: invalid frame index at 0: next <= current");

  // One track: a count word missing, and a count larger than the packet.
  auto with_audio = two_frame_movie();
  with_audio.tracks = {{22050, 0}};
  with_audio.frames = {{{Bytes{1, 2, 3, 4}}, Bytes{}, true}};
  Bytes audio_bytes = bink_test::write_movie(with_audio);
  // Header, one track's 12 bytes of tables and one index word: the frame's audio count is at 60.
  const std::size_t frame_at = 44 + 12 + 4;
  Bytes overflow = audio_bytes;
  // Only 4 bytes follow the count word, so 5 is one too many.
  bink_test::set_u32(overflow, frame_at, 5);
  auto over = BinkFile::parse(SharedBytes::from_vector(overflow));
  ASSERT_TRUE(over);
  EXPECT_EQ(over->audio_packets(0).error().message(), "Bink error: frame 0 audio size 5 overflows packet");
  Bytes truncated(audio_bytes.begin(), audio_bytes.begin() + frame_at + 3);
  // With the size field lowered to match, the frame is exactly 3 bytes and ends inside its count
  // word rather than past the data.
  bink_test::set_u32(truncated, 4, static_cast<std::uint32_t>(truncated.size() - 8));
  auto cut = BinkFile::parse(SharedBytes::from_vector(truncated));
  ASSERT_TRUE(cut);
  // Asking for video reports an audio error, since the audio counts must be walked to find where
  // the video starts.
  EXPECT_EQ(cut->video_packet(0).error().message(), "Bink error: frame 0 audio header truncated");
}

}  // namespace
