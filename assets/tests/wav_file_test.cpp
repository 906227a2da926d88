/*
 * The tests assemble WAV images in memory with riff(), chunk() and fmt_body(), parse them and
 * compare the fields with the numbers put in. Duration tests then edit copies of a parsed WavFile,
 * so one file covers several formats. Cursor tests call decode_next until it returns false; it
 * appends to the caller's vector, which has to be cleared between cursors.
 */
#include "assets/wav_file.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "assets/ima_adpcm.h"
#include "wav_test_writer.h"

namespace {

using assets::wav_file::WavFile;
using assets::wav_file::WavPcmCursor;
using Bytes = std::vector<std::uint8_t>;
using Samples = std::vector<std::int16_t>;

using namespace wav_test;

TEST(WavFile, ParsesFormatAndData) {
  Bytes file = riff();
  chunk(file, "LIST", Bytes(3, 'x'));  // odd size: one pad byte follows
  chunk(file, "fmt ", fmt_body(1, 2, 44100, 4, 16, 18));
  chunk(file, "data", Bytes(24, 1));
  const WavFile wav = WavFile::parse(file).value();
  EXPECT_EQ(wav.format_tag, 1);
  EXPECT_EQ(wav.channels, 2);
  EXPECT_EQ(wav.sample_rate, 44100u);
  EXPECT_EQ(wav.bits_per_sample, 16);
  EXPECT_EQ(wav.data.size(), 24u);
  EXPECT_EQ(wav.data_range(), (std::pair<std::size_t, std::size_t>{file.size() - 24, file.size()}));
}

TEST(WavFile, RefusesWhatIsNotReadable) {
  Bytes short_file = riff();
  // 43 bytes is one short of the smallest header set: 12 for RIFF, 24 for fmt and 8 for the data
  // header.
  short_file.resize(43);
  EXPECT_FALSE(WavFile::parse(short_file));
  Bytes not_wave = riff();
  not_wave[8] = 'X';
  chunk(not_wave, "fmt ", fmt_body(1, 1, 8000, 2, 16));
  chunk(not_wave, "data", Bytes(16));
  EXPECT_FALSE(WavFile::parse(not_wave));
  Bytes small_fmt = riff();
  chunk(small_fmt, "fmt ", Bytes(14));
  // 30 data bytes bring the file to 72, so the 14-byte fmt body is at fault and not the file
  // length.
  chunk(small_fmt, "data", Bytes(30));
  EXPECT_FALSE(WavFile::parse(small_fmt));
  // data before fmt is skipped; a later data chunk is found.
  Bytes early = riff();
  chunk(early, "data", Bytes(20, 9));
  chunk(early, "fmt ", fmt_body(1, 1, 8000, 2, 16));
  EXPECT_FALSE(WavFile::parse(early));
  chunk(early, "data", Bytes(4, 7));
  EXPECT_EQ(WavFile::parse(early).value().data.size(), 4u);
}

TEST(WavFile, DeclaredSizeDrivesTheDuration) {
  Bytes file = riff();
  chunk(file, "fmt ", fmt_body(1, 2, 44100, 4, 16));
  Bytes data_header;
  // An empty body with a declared size writes just the 8-byte header; the resize below then
  // supplies 99,956 bytes, far fewer than declared.
  chunk(data_header, "data", {}, 1000000);
  file.insert(file.end(), data_header.begin(), data_header.end());
  file.resize(100000, 0);
  const WavFile wav = WavFile::parse(file).value();
  EXPECT_EQ(wav.data.size(), 100000u - 44u);
  EXPECT_EQ(wav.data_size, 1000000u);
  EXPECT_EQ(wav.native_duration_seconds(), 1000000u / 176400u);

  WavFile ima = wav;
  ima.format_tag = 0x11;
  ima.channels = 1;
  ima.sample_rate = 22050;
  // Four-bit mono samples take half a byte, so 22050 Hz is 11025 bytes per second and the result
  // is 90.
  EXPECT_EQ(ima.native_duration_seconds(), 1000000u / 11025u);
  ima.sample_rate = 0xFFFFFFFF;
  EXPECT_FALSE(ima.native_duration_seconds());
  ima.format_tag = 3;
  EXPECT_FALSE(ima.native_duration_seconds());
  WavFile zero = wav;
  // Four bits make zero whole bytes per PCM sample, and the duration is then 0 instead of a
  // division by zero.
  zero.bits_per_sample = 4;
  EXPECT_EQ(zero.native_duration_seconds(), 0u);
}

TEST(WavPcmCursor, StepsThroughPcm) {
  // 4096 bytes make 2048 samples; the odd last byte can't form another, so the second call adds
  // nothing.
  Bytes data(4097);
  data[0] = 0x34;
  data[1] = 0x12;
  auto cursor = WavPcmCursor::pcm(16).value();
  Samples out;
  EXPECT_TRUE(cursor.decode_next(data, out));
  EXPECT_EQ(out.size(), 2048u);
  EXPECT_EQ(out[0], 0x1234);
  EXPECT_FALSE(cursor.decode_next(data, out));
  EXPECT_EQ(out.size(), 2048u);

  auto eight = WavPcmCursor::pcm(8).value();
  out.clear();
  EXPECT_TRUE(eight.decode_next(Bytes{0, 128, 255}, out));
  // Unsigned bytes are centred on 128 and scaled by 256: 255 becomes 127 * 256 = 32512.
  EXPECT_EQ(out, (Samples{-32768, 0, 32512}));
  EXPECT_FALSE(WavPcmCursor::pcm(24));
}

TEST(WavPcmCursor, ImaCursorDecodesBlocks) {
  Bytes blocks(2 * 36, 0x37);
  // Byte 2 of a block header is the step index; the second block starts at 36, hence 38.
  blocks[2] = blocks[38] = 5;
  blocks[3] = blocks[39] = 0;
  Bytes file = riff();
  chunk(file, "fmt ", fmt_body(0x11, 1, 22050, 36, 4));
  chunk(file, "data", blocks);
  const WavFile wav = WavFile::parse(file).value();
  auto cursor = WavPcmCursor::create(wav).value();
  Samples out;
  EXPECT_TRUE(cursor.decode_next(wav.data, out));
  EXPECT_TRUE(cursor.decode_next(wav.data, out));
  EXPECT_FALSE(cursor.decode_next(wav.data, out));
  EXPECT_EQ(out, assets::ima_adpcm::decode_blocks(blocks, 1, 36));
  WavFile other = wav;
  other.format_tag = 2;
  EXPECT_FALSE(WavPcmCursor::create(other));
  other.format_tag = 0x11;
  // Three bytes can't hold a mono block's 4-byte header; creation still succeeds, but the first
  // decode returns false.
  other.block_align = 3;
  auto done = WavPcmCursor::create(other).value();
  EXPECT_FALSE(done.decode_next(wav.data, out));
}

}  // namespace
