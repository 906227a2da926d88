/*
 * Checks the LCW decoder against hand-written streams, and the chunk encoder both against exact
 * bytes and by decoding its output again. A chunk starts with two 16-bit fields, low byte first:
 * the compressed size and then the plain size. The command stream follows and ends in 0x80. The
 * last tests use generated data with fixed seeds, so a failure repeats.
 */
#include "util/lcw.h"

#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

using util::lcw::compress_chunks;
using util::lcw::lcw_decompress;
using util::lcw::LcwError;
using Bytes = std::vector<std::uint8_t>;

std::expected<Bytes, LcwError> decode(const Bytes& input, std::size_t capacity) {
  Bytes out(capacity, 0);
  auto n = lcw_decompress(input, out);
  if (!n) return std::unexpected(n.error());
  // The decoder returns how many bytes it produced; cutting the buffer to that count keeps the
  // unused zeros out of the comparison.
  out.resize(*n);
  return out;
}

TEST(LcwDecompress, DecodesEachCommand) {
  struct Case {
    const char* name;
    Bytes input;
    Bytes expected;
  };
  // Short relative copies hold the count less three in the high bits: 0x10 0x02 copies 1 + 3 = 4
  // bytes from two back, so 1, 2 grows to 1, 2, 1, 2, 1, 2. Copies may read bytes they have just
  // written. 0xC0 copies three bytes from an absolute position.
  const Case cases[] = {
      {"empty", {}, {}},
      {"end only", {0x80}, {}},
      {"literal without end", {0x83, 1, 2, 3}, {1, 2, 3}},
      {"relative offset 1 repeats", {0x81, 7, 0x00, 0x01}, {7, 7, 7, 7}},
      {"relative overlap pattern", {0x82, 1, 2, 0x10, 0x02}, {1, 2, 1, 2, 1, 2}},
      {"fill", {0xFE, 5, 0, 9, 0x80}, {9, 9, 9, 9, 9}},
      {"fill count 0", {0x81, 4, 0xFE, 0, 0, 9, 0x80}, {4}},
      {"absolute", {0x82, 1, 2, 0xC0, 0, 0, 0x80}, {1, 2, 1, 2, 1}},
      {"long absolute", {0x81, 3, 0xFF, 4, 0, 0, 0}, {3, 3, 3, 3, 3}},
      {"bytes after end ignored", {0x81, 1, 0x80, 0x81}, {1}},
  };
  for (const Case& c : cases) {
    auto out = decode(c.input, 64);
    ASSERT_TRUE(out) << c.name << ": " << out.error().message();
    EXPECT_EQ(*out, c.expected) << c.name;
  }
}

TEST(LcwDecompress, EmptyCommandsIntoAnEmptyBuffer) {
  std::span<std::uint8_t> none;
  EXPECT_EQ(lcw_decompress(Bytes{0xFE, 0, 0, 9, 0x80}, none).value(), 0u);
  EXPECT_EQ(lcw_decompress(Bytes{0x81, 1}, none).error().message(), "LCW output overflow: need 1 bytes, buffer is 0");
}

// Calls the decoder directly because decode would hide the old contents behind zeros. With offset
// 0 the source is the target, so three bytes stay 0xAA yet count: 1 + 3 = 4.
TEST(LcwDecompress, OffsetZeroKeepsCallerBytesAndAdvances) {
  Bytes out(8, 0xAA);
  const Bytes input = {0x81, 1, 0x00, 0x00};
  auto n = lcw_decompress(input, out);
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, 4u);
  EXPECT_EQ(out, (Bytes{1, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}));
}

TEST(LcwDecompress, ReportsErrorsWithTheirNumbers) {
  struct Case {
    const char* name;
    Bytes input;
    std::size_t capacity;
    std::string message;
  };
  // A source one before position 0 wraps to 2^64 - 1 in the message. Absolute sources must lie
  // below the write position, even for a copy of no bytes, and the size needed includes what is
  // already written: 1 + 10 = 11.
  const Case cases[] = {
      {"relative at position 0", {0x00, 0x01}, 16, "LCW invalid back-ref: src=18446744073709551615 dest=0"},
      {"short literal", {0x85, 1, 2, 3, 4}, 16, "LCW input data truncated"},
      {"short relative", {0x81, 1, 0x00}, 16, "LCW input data truncated"},
      {"short fill", {0xFE, 1, 0}, 16, "LCW input data truncated"},
      {"short absolute", {0x81, 1, 0xC0, 0}, 16, "LCW input data truncated"},
      {"short long copy", {0x81, 1, 0xFF, 1, 0, 0}, 16, "LCW input data truncated"},
      {"fill overflow", {0x81, 1, 0xFE, 10, 0, 9}, 8, "LCW output overflow: need 11 bytes, buffer is 8"},
      {"absolute not behind", {0x81, 1, 0xC0, 1, 0}, 16, "LCW invalid back-ref: src=1 dest=1"},
      {"long copy count 0 not behind", {0x81, 1, 0xFF, 0, 0, 5, 0}, 16, "LCW invalid back-ref: src=5 dest=1"},
      {"literal overflow", {0x83, 1, 2, 3}, 2, "LCW output overflow: need 3 bytes, buffer is 2"},
  };
  for (const Case& c : cases) {
    auto out = decode(c.input, c.capacity);
    ASSERT_FALSE(out) << c.name;
    EXPECT_EQ(out.error().message(), c.message) << c.name;
  }
}

TEST(LcwCompress, WritesTheDocumentedChunks) {
  EXPECT_EQ(compress_chunks(Bytes(10, 0x42), 8192), (Bytes{5, 0, 10, 0, 0xFE, 10, 0, 0x42, 0x80}));

  Bytes distinct(100);
  for (int i = 0; i < 100; ++i) distinct[i] = static_cast<std::uint8_t>(i);
  const Bytes packed = compress_chunks(distinct, 8192);
  // Without runs the bytes go out as literals of at most 63: 1 + 63, then 1 + 37, then the end
  // byte make 103.
  ASSERT_EQ(packed.size(), 4u + 103u);
  EXPECT_EQ(packed[0] | (packed[1] << 8), 103);
  EXPECT_EQ(packed[2] | (packed[3] << 8), 100);
  EXPECT_EQ(packed[4], 0x80 | 63);
  EXPECT_EQ(packed[4 + 64], 0x80 | 37);
  EXPECT_EQ(packed.back(), 0x80);

  // A run of three stays literal, a run of four is a fill.
  EXPECT_EQ(compress_chunks(Bytes{1, 1, 1}, 8192), (Bytes{5, 0, 3, 0, 0x83, 1, 1, 1, 0x80}));
  // A fill costs four bytes whatever its count, a literal one more than its length. Three equal
  // bytes cost four either way; four cost five against four.
  EXPECT_EQ(compress_chunks(Bytes{1, 1, 1, 1}, 8192), (Bytes{5, 0, 4, 0, 0xFE, 4, 0, 1, 0x80}));
  // A chunk size of 0 gives one-byte chunks.
  EXPECT_EQ(compress_chunks(Bytes{7, 8}, 0), (Bytes{3, 0, 1, 0, 0x81, 7, 0x80, 3, 0, 1, 0, 0x81, 8, 0x80}));
}

// Splits a chunk sequence and decodes every chunk; checks the size fields.
Bytes decode_chunks(const Bytes& packed, std::size_t* largest_compressed = nullptr) {
  Bytes out;
  std::size_t at = 0;
  while (at < packed.size()) {
    const std::size_t compressed = packed[at] | (packed[at + 1] << 8);
    const std::size_t length = packed[at + 2] | (packed[at + 3] << 8);
    if (largest_compressed) *largest_compressed = std::max(*largest_compressed, compressed);
    // Sized to the plain length from the header, so a stream that yields more fails as an overflow
    // and one that yields less fails the length check.
    Bytes chunk(length, 0);
    auto n = lcw_decompress(std::span(packed).subspan(at + 4, compressed), chunk);
    EXPECT_TRUE(n);
    EXPECT_EQ(n.value_or(0), length);
    out.insert(out.end(), chunk.begin(), chunk.end());
    // The next header is found through the compressed size alone, so a wrong size field also
    // spoils the chunks after it.
    at += 4 + compressed;
  }
  return out;
}

TEST(LcwCompress, RoundTripsMixedData) {
  std::mt19937 rng(7);
  Bytes data;
  for (int block = 0; block < 300; ++block) {
    // Kind 0 is a run of one value, kind 1 mixes zeros and ones into many short runs, and kind 2
    // is random bytes.
    const int kind = static_cast<int>(rng() % 3);
    const int len = 1 + static_cast<int>(rng() % 200);
    const auto value = static_cast<std::uint8_t>(rng());
    for (int i = 0; i < len; ++i)
      data.push_back(kind == 0 ? value : static_cast<std::uint8_t>(rng() % (kind == 1 ? 2 : 256)));
  }
  for (std::size_t chunk : {std::size_t{1}, std::size_t{100}, std::size_t{8192}}) {
    EXPECT_EQ(decode_chunks(compress_chunks(data, chunk)), data) << chunk;
  }
}

// Incompressible data and the encoder's worst pattern (one literal between
// fills of four) at the largest chunk size must keep the size field in range.
TEST(LcwCompress, LargeChunksNeverOverflowTheSizeField) {
  std::mt19937 rng(11);
  Bytes noise(200000);
  for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
  Bytes worst;
  for (std::size_t i = 0; worst.size() < 200000; ++i) {
    // Even values stand alone and odd ones come in fours, so neighbours never merge into a longer
    // run. Each five plain bytes become a two-byte literal and a four-byte fill.
    worst.push_back(static_cast<std::uint8_t>(2 * (i % 100)));
    worst.insert(worst.end(), 4, static_cast<std::uint8_t>(2 * (i % 100) + 1));
  }
  for (const Bytes* data : {&noise, &worst}) {
    std::size_t largest = 0;
    // At six bytes for five, 65535 plain bytes would need 78642 and not fit a 16-bit field, so the
    // encoder has to cap the requested chunk size, as the last check confirms.
    const Bytes packed = compress_chunks(*data, 65535);
    EXPECT_EQ(decode_chunks(packed, &largest), *data);
    EXPECT_LE(largest, 65535u);
    EXPECT_EQ(packed[2] | (packed[3] << 8), static_cast<int>(util::lcw::kMaxChunkInput));
  }
}

}  // namespace
