/*
 * Checks decode_aud on small files built in memory by aud_header and add_chunk: a header followed
 * by chunks that each carry their own sizes and magic. The result pairs the header with the
 * samples. Damage inside the chunks ends or shortens the output but keeps what was decoded before
 * it, while a short header or an unknown format yields no result.
 */
#include "assets/aud_file.h"

#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "assets/ima_adpcm.h"
#include "aud_test_writer.h"
#include "test_support/capture_log.h"

namespace {

using assets::aud_file::decode_aud;
using Bytes = std::vector<std::uint8_t>;
using Samples = std::vector<std::int16_t>;

using namespace aud_test;

TEST(AudFile, HeaderAndUnsupportedFormats) {
  // The header takes 12 bytes, so 11 are one too few.
  EXPECT_FALSE(decode_aud(Bytes(11)));
  const auto empty = decode_aud(aud_header(99, 1, 400));
  ASSERT_TRUE(empty);
  // A header without chunks is a valid file with no samples, even though it announces 400 bytes.
  EXPECT_TRUE(empty->second.empty());
  EXPECT_EQ(empty->first.sample_rate, 0x5622);
  EXPECT_EQ(empty->first.compressed_size, 0x04030201u);
  EXPECT_EQ(empty->first.uncompressed_size, 400u);
  EXPECT_EQ(empty->first.channels(), 2);

  auto& log = test_log::capture();
  log.take_messages();
  EXPECT_FALSE(decode_aud(aud_header(2)));
  EXPECT_EQ(log.take_messages(), std::vector<std::string>{"Unsupported .aud format: 2"});
}

TEST(AudFile, ImaStateCarriesAcrossChunks) {
  std::mt19937 rng(1);
  Bytes stream(300);
  for (auto& b : stream) b = static_cast<std::uint8_t>(rng());
  Bytes one = aud_header(99);
  add_chunk(one, stream);
  Bytes three = aud_header(99);
  add_chunk(three, Bytes(stream.begin(), stream.begin() + 100));
  add_chunk(three, Bytes(stream.begin() + 100, stream.begin() + 101));
  add_chunk(three, Bytes(stream.begin() + 101, stream.end()));
  // One state runs over the whole stream as the reference. The split into 100, 1 and 199 bytes
  // must give the same 600 samples, which fails if a chunk resets the predictor or step index.
  assets::ima_adpcm::ImaChannelState state;
  Samples expected;
  assets::ima_adpcm::decode_nibbles(stream, state, expected);
  EXPECT_EQ(decode_aud(one)->second, expected);
  EXPECT_EQ(decode_aud(three)->second, expected);
}

TEST(AudFile, ChunkCutAtFileEndAndBadMagic) {
  Bytes cut = aud_header(99);
  add_chunk(cut, Bytes(10, 0x11), std::nullopt, 0xDEAF, 50);
  // The chunk declares 50 bytes but only 10 remain; each holds two 4-bit samples, hence 20.
  EXPECT_EQ(decode_aud(cut)->second.size(), 20u);

  auto& log = test_log::capture();
  log.take_messages();
  Bytes bad = aud_header(99);
  add_chunk(bad, Bytes(4, 0x11), 16);
  add_chunk(bad, Bytes(4, 0x22), 16, 0x1234);
  EXPECT_EQ(decode_aud(bad)->second.size(), 8u);
  // The offset is where the second chunk header starts: 12 for the file header, 8 for the first
  // chunk header and 4 data bytes.
  EXPECT_EQ(log.take_messages(),
            std::vector<std::string>{"Invalid chunk magic at offset 24: 0x00001234 (expected 0x0000DEAF)"});

  Bytes mismatch = aud_header(99);
  add_chunk(mismatch, Bytes(4, 0x11), 99);
  EXPECT_EQ(decode_aud(mismatch)->second.size(), 8u);
  // This offset is that of the chunk's data, 12 + 8. The mismatch is only logged, and all 8
  // samples stay.
  EXPECT_EQ(log.take_messages(),
            std::vector<std::string>{"AUD chunk at 20: declared 99 output bytes, 16 produced from 4 compressed bytes"});
}

TEST(AudFile, DeltaCode) {
  Bytes file = aud_header(1);
  // 0xC5: 5 × 512 - 16,384; 0x03: three more; 0x81 0xFF: nibble 15 adds 112 twice;
  // 0x42 0x80 0xFF: raw bytes; 0x43 with only one byte left stops early.
  add_chunk(file, {0xC5, 0x03, 0x81, 0xFF, 0x42, 0x80, 0xFF, 0x43, 0x00});
  add_chunk(file, {0x02});  // cur starts at 0 in every chunk
  // A raw byte b becomes (b - 128) × 256: 0x80 gives 0, 0xFF gives 32,512 and the lone 0x00 gives
  // -32,768. The last two zeros come from the second chunk.
  EXPECT_EQ(decode_aud(file)->second,
            (Samples{-13824, -13824, -13824, -13824, -13712, -13600, 0, 32512, -32768, 0, 0}));
}

}  // namespace
