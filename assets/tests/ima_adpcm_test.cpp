/*
 * Checks the IMA ADPCM decoder from single nibbles up to whole streams of blocks. decode_nibbles
 * carries a channel's predictor and step index from call to call and appends to the output.
 * decode_blocks starts each block from a 4-byte header per channel, and ImaBlockDecoder does the
 * same one block at a time. Expected values are either worked out by hand or produced by decoding
 * equivalent data another way.
 */
#include "assets/ima_adpcm.h"

#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

using assets::ima_adpcm::decode_blocks;
using assets::ima_adpcm::decode_nibbles;
using assets::ima_adpcm::ImaBlockDecoder;
using assets::ima_adpcm::ImaChannelState;
using Bytes = std::vector<std::uint8_t>;
using Samples = std::vector<std::int16_t>;

TEST(ImaAdpcm, NibblesUseTheOldStepThenAdjustTheIndex) {
  ImaChannelState state;
  Samples out;
  // 0x70: low nibble 0 (diff 0, index stays 0), high nibble 7 (diff 0+7+3+1).
  // 0x0F: nibble 15 at index 8 (step 16): 11 - (2+16+8+4) = -19, index 16;
  // then nibble 0 at step 34: -19 + 4, index 15.
  decode_nibbles(Bytes{0x70, 0x0F}, state, out);
  EXPECT_EQ(out, (Samples{0, 11, -19, -15}));
  EXPECT_EQ(state.step_index, 15);
}

TEST(ImaAdpcm, PredictorAndIndexClamp) {
  // Index 88 is the last step, 32767, so adding nibble 7 to 32000 overshoots and the sample clamps
  // to 32767. The index would rise by 8 and is held at 88.
  ImaChannelState state{.step_index = 88, .predictor = 32000};
  Samples out;
  decode_nibbles(Bytes{0x77}, state, out);
  EXPECT_EQ(out, (Samples{32767, 32767}));
  EXPECT_EQ(state.step_index, 88);
  state = {.step_index = 0, .predictor = -32768};
  // Nibble 8 is the sign bit with no magnitude. At step 7 the difference is 7 >> 3 = 0, so the
  // predictor stays at its minimum, while the index would drop to -1 and is held at 0.
  decode_nibbles(Bytes{0x88}, state, out);
  EXPECT_EQ(state.predictor, -32768);
  EXPECT_EQ(state.step_index, 0);
  out.clear();
  decode_nibbles({}, state, out);
  EXPECT_TRUE(out.empty());
}

// Fills the block from a seeded generator, so a given seed gives the same bytes on each run. Then
// it sets the step index and the zero reserved byte in each header, because random values there
// could make the decoder refuse the block. The size must be at least 4 × channels.
Bytes block(std::size_t channels, std::size_t size, std::uint32_t seed, std::uint8_t step_index = 10) {
  std::mt19937 rng(seed);
  Bytes b(size);
  for (auto& x : b) x = static_cast<std::uint8_t>(rng());
  for (std::size_t ch = 0; ch < channels; ++ch) {
    b[4 * ch + 2] = step_index;
    b[4 * ch + 3] = 0;
  }
  return b;
}

TEST(ImaAdpcm, BlockSampleCounts) {
  // A mono block gives 1 header sample and two per data byte: 1 + 2 × 508 = 1017. The stereo block
  // has 1016 data bytes, 508 for each channel, so the count per channel is the same.
  EXPECT_EQ(decode_blocks(block(1, 512, 1), 1, 512).size(), 1017u);
  EXPECT_EQ(decode_blocks(block(2, 1024, 2), 2, 1024).size(), 2u * 1017u);
  EXPECT_TRUE(decode_blocks(block(1, 512, 3), 1, 0).empty());
  // Seven bytes cannot hold two 4-byte headers.
  EXPECT_TRUE(decode_blocks(block(2, 512, 3), 2, 7).empty());
  // A lone 14-byte first block of 512: the header sample and 8 data bytes.
  const Bytes first = block(1, 14, 4);
  // Of its 10 data bytes only whole groups of 4 are decoded: 1 + 2 × 8 = 17.
  EXPECT_EQ(decode_blocks(first, 1, 512).size(), 17u);
  // Channel count 0 counts as 1.
  EXPECT_EQ(decode_blocks(block(1, 512, 1), 0, 512), decode_blocks(block(1, 512, 1), 1, 512));
}

TEST(ImaAdpcm, StereoGroupsInterleaveLikeTwoMonoStreams) {
  const Bytes stereo = block(2, 8 + 16, 5);
  const Samples out = decode_blocks(stereo, 2, 24);
  ASSERT_EQ(out.size(), 2u + 2u * 16u);
  for (std::size_t ch = 0; ch < 2; ++ch) {
    ImaChannelState state{.step_index = stereo[4 * ch + 2],
                          .predictor = static_cast<std::int16_t>(stereo[4 * ch] | (stereo[4 * ch + 1] << 8))};
    Samples mono{static_cast<std::int16_t>(state.predictor)};
    // After the 8 header bytes the channels alternate in groups of 4 bytes: channel 0 has bytes 8
    // to 11 and 16 to 19, channel 1 has 12 to 15 and 20 to 23. The state must carry over from the
    // first call to the second.
    decode_nibbles(std::span(stereo).subspan(8 + 4 * ch, 4), state, mono);
    decode_nibbles(std::span(stereo).subspan(16 + 4 * ch, 4), state, mono);
    for (std::size_t i = 0; i < mono.size(); ++i) ASSERT_EQ(out[i * 2 + ch], mono[i]) << ch << " " << i;
  }
}

TEST(ImaAdpcm, BadBlockKeepsEarlierBlocks) {
  Bytes data;
  for (std::uint32_t i = 0; i < 3; ++i) {
    // The third block's step index, 89, is one past the largest valid one.
    const Bytes b = block(1, 64, 10 + i, i == 2 ? 89 : 10);
    data.insert(data.end(), b.begin(), b.end());
  }
  const Samples out = decode_blocks(data, 1, 64);
  EXPECT_EQ(out, decode_blocks(std::span(data).first(128), 1, 64));
  EXPECT_EQ(out.size(), 2u * (1 + 120));
  data[64 + 3] = 1;  // a non-zero reserved byte in the second block
  // Decoding stops at the bad block, leaving 1 + 2 × 60 = 121 samples from the first.
  EXPECT_EQ(decode_blocks(data, 1, 64).size(), 121u);
}

TEST(ImaAdpcm, ShortLastBlockBorrowsThePreviousBlocksTail) {
  const Bytes first = block(1, 64, 20);
  Bytes data = first;
  const Bytes partial = block(1, 10, 21);
  data.insert(data.end(), partial.begin(), partial.end());
  // Rebuilt second block: its 10 bytes, then bytes 10..63 of the first block.
  Bytes rebuilt = partial;
  rebuilt.insert(rebuilt.end(), first.begin() + 10, first.end());
  Bytes expected_data = first;
  expected_data.insert(expected_data.end(), rebuilt.begin(), rebuilt.end());
  EXPECT_EQ(decode_blocks(data, 1, 64), decode_blocks(expected_data, 1, 64));

  ImaBlockDecoder decoder(1, 64);
  Samples out;
  // The decoder keeps its own offset into the data, so each call is given the whole stream again.
  // The short block counts as a full one, which puts the final offset at 128 although the data has
  // only 74 bytes.
  EXPECT_TRUE(decoder.decode_next(data, out));
  EXPECT_TRUE(decoder.decode_next(data, out));
  EXPECT_FALSE(decoder.decode_next(data, out));
  EXPECT_EQ(decoder.offset(), 128u);
}

}  // namespace
