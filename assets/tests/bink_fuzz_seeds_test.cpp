// Movies made by the test writers that use every block kind, a "BIKk" plane
// fill and an audio track. They must parse and decode; with
// TILMARK_BINK_SEED_DIR set they are also written there as fuzz seeds
// (assets/fuzz/corpus/bink_container_fuzz and bink_video_fuzz).

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "assets/bink_audio.h"
#include "assets/bink_decode.h"
#include "assets/bink_file.h"
#include "bink_test_writer.h"

namespace {

using bink_test::Bytes;
using bink_test::Row;

// A 32 by 32 picture with every block kind; the second frame refers to the
// first by skip, motion, residue and inter blocks.
Bytes mixed_frame(bool second) {
  // Two fills take one colour each, the skip none and the pattern block two, which accounts for
  // the four colours.
  Row r0;
  r0.block_types = {6, 6, 0, 8};
  r0.colors = {10, 20, 1, 2};
  r0.patterns.assign(8, 0x5A);
  Row r1;
  r1.block_types = {3, second ? 2 : 6, 4, 7};
  // Runs of 16, 16, 16 and 15 samples reach 63 of the 64, so the run block takes a fifth colour
  // for the last one.
  r1.runs = {15, 15, 15, 14};
  r1.colors = {3, 4, 5, 6, 7};
  // The fill that stands in for the motion block in the first frame needs its own colour, after
  // the run block's five.
  if (!second) r1.colors.push_back(90);
  // Bits must be appended in block order: run, residue, inter. The motion or fill block between
  // them reads none.
  r1.blocks.put(0, 4);
  r1.blocks.bits({1, 1, 1, 1});
  // Motion, residue and inter blocks each take a vector, so the first frame needs two and the
  // second three. The motion block's -8 copies the block above it from the previous picture, the
  // fill of 20.
  r1.x = second ? std::vector<int>{0, 0, 0} : std::vector<int>{0, 0};
  r1.y = second ? std::vector<int>{-8, 0, 0} : std::vector<int>{0, 0};
  r1.blocks.put(0, 7);  // residue: budget 0, shift 0, one value
  r1.blocks.put(0, 3);
  r1.blocks.bits({0, 0, 0, 1, 0, 1});
  r1.inter_dc = {5};
  r1.blocks.put(0, 8);  // inter: no planes, quantiser 0
  Row r2;
  // The scaled block spans two columns but takes one type value, so three values cover four
  // columns.
  r2.block_types = {1, 9, 5};
  r2.sub_types = {6};
  r2.colors = {50};
  for (int i = 0; i < 64; ++i) r2.colors.push_back(i * 3);
  r2.intra_dc = {100};
  r2.blocks.put(0, 8);  // intra: no planes, quantiser 0
  Row r3;
  // The leading 1 is the lower half of the scaled block begun in the row above; it takes no
  // sub-type or colour again.
  r3.block_types = {1, 0, 0};
  Row chroma;
  chroma.block_types = {6, 6};
  chroma.colors = {128, 64};
  return bink_test::write_video_packet(false, 32, {{r0, r1, r2, r3}, {chroma, chroma}, {chroma, chroma}});
}

Bytes audio_packet() {
  bink_test::BitWriter w;
  // 1920 is twice the 960 samples the test expects from this packet.
  w.put(2 * 960, 32);
  w.put(0, 2);
  w.put(31, 5);  // c0 = 2^8 * 512
  w.put(512, 23);
  w.bit(false);
  w.put(0, 29);                               // c1 = 0
  for (int b = 0; b < 23; ++b) w.put(20, 8);  // band quantisers
  // Coefficients 2 to 1023 go in steps of 512, so two groups suffice: i = 2 and i = 514.
  for (int i = 2; i < 1024; i += 512) {
    w.bit(true);
    w.put(15, 4);
    w.put(0, 4);
  }
  w.align32();
  return w.bytes();
}

std::vector<std::pair<std::string, Bytes>> seeds() {
  bink_test::Movie mixed;
  mixed.width = 32;
  mixed.height = 32;
  mixed.tracks = {{22050, 0x1000}};
  mixed.frames = {{{audio_packet()}, mixed_frame(false), true}, {{audio_packet()}, mixed_frame(true), false}};

  bink_test::BitWriter k;
  k.put(0, 32);
  k.bit(true);
  k.put(16, 8);
  k.align32();
  // Cr, then Cb. Chroma of the default 16 by 16 picture is 8 wide, one block per plane.
  bink_test::write_plane(k, true, 8, 1, {bink_test::fill_row({99})});
  bink_test::write_plane(k, true, 8, 1, {bink_test::fill_row({77})});
  bink_test::Movie fill_k;
  fill_k.version_k = true;
  fill_k.frames = {{{}, k.bytes(), true}};

  bink_test::Movie tracks;
  tracks.width = 8;
  tracks.height = 8;
  tracks.tracks = {{11025, 0}, {44100, 0x2000}};
  // The video is the skipped 32-bit word alone.
  tracks.frames = {{{Bytes{1, 0, 0, 0, 2}, Bytes{3}}, Bytes{0, 0, 0, 0}, true}};

  return {{"mixed.bik", bink_test::write_movie(mixed)},
          {"fill_k.bik", bink_test::write_movie(fill_k)},
          {"tracks.bik", bink_test::write_movie(tracks)}};
}

TEST(BinkFuzzSeeds, DecodeAndCanBeWritten) {
  for (const auto& [name, bytes] : seeds()) {
    auto file = assets::bink_file::BinkFile::parse(assets::shared_bytes::SharedBytes::from_vector(bytes));
    ASSERT_TRUE(file) << name << ": " << file.error().message();
    auto decoder = assets::bink_decode::BinkDecoder::create(file->header());
    ASSERT_TRUE(decoder) << name;
    for (std::uint32_t f = 0; f < file->frame_count(); ++f) {
      auto audio = file->audio_packets(f);
      ASSERT_TRUE(audio) << name;
      if (name == "mixed.bik") {
        auto track = file->header().audio_tracks[0];
        // A new decoder for each frame, so both packets are decoded with no state from an earlier
        // one.
        auto sound = assets::bink_audio::BinkAudioDecoder::create(track.sample_rate, track.flags);
        auto samples = sound->decode_packet((*audio)[0].data);
        ASSERT_TRUE(samples) << samples.error().message();
        EXPECT_EQ(samples->size(), 960u);
      }
      if (name == "tracks.bik") continue;  // its video packet holds no plane
      auto frame = decoder->decode_frame(*file->video_packet(f));
      ASSERT_TRUE(frame) << name << " frame " << f << ": " << frame.error().message();
    }
  }
  // Unset gives null, and an ordinary test run writes nothing.
  if (const char* dir = std::getenv("TILMARK_BINK_SEED_DIR")) {
    // Both targets get the same three movies.
    for (const char* target : {"bink_container_fuzz", "bink_video_fuzz"}) {
      const auto folder = std::filesystem::path(dir) / target;
      std::filesystem::create_directories(folder);
      for (const auto& [name, bytes] : seeds()) {
        // Binary mode keeps the bytes unchanged on platforms that translate line ends; the
        // temporary stream closes the file at the end of the statement.
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      }
    }
  }
}

}  // namespace
