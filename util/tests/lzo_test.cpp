/*
 * Tests the LZO1X compressor, the decompressor and the chunk container built on them. Short
 * streams are written out byte by byte to fix the encoding, larger generated inputs are compressed
 * and must decode to themselves, and damaged or oversized streams must give a particular error.
 * Most stream checks go through decode, which turns the decompressor's count and buffer into one
 * result. The pinned sizes and digests belong to the inputs of compressor_inputs by position, so
 * the two lists must change together.
 */
#include "util/lzo.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace {

using util::lzo::compress_chunks;
using util::lzo::decompress_chunks;
using util::lzo::lzo1x_decompress;
using util::lzo::lzo1x_stream;
using util::lzo::LzoError;
using Bytes = std::vector<std::uint8_t>;

Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// The capacity is a hard limit for the decoder. On success the buffer is cut down to the number of
// bytes written; on failure the error is passed on and the partial output dropped.
std::expected<Bytes, LzoError> decode(const Bytes& input, std::size_t capacity) {
  Bytes out(capacity, 0);
  auto n = lzo1x_decompress(input, out);
  if (!n) return std::unexpected(n.error());
  out.resize(*n);
  return out;
}

TEST(LzoStream, EncodesTheDocumentedForms) {
  // Empty input still yields the three-byte end marker 0x11, 0, 0.
  EXPECT_EQ(lzo1x_stream({}, true), (Bytes{0x11, 0, 0}));
  for (bool search : {true, false}) {
    EXPECT_EQ(lzo1x_stream(bytes("abc"), search), (Bytes{0x14, 'a', 'b', 'c', 0x11, 0, 0}));
  }
  // A first run of n literals is coded as the byte 17 + n, which reaches 255 at 238. So 239 is the
  // first length that needs the extended form: a zero byte, then 239 - 18 = 221.
  Bytes distinct(239);
  for (std::size_t i = 0; i < distinct.size(); ++i) distinct[i] = static_cast<std::uint8_t>(i);
  const Bytes long_run = lzo1x_stream(distinct, false);
  ASSERT_EQ(long_run.size(), 2u + 239u + 3u);
  EXPECT_EQ(long_run[0], 0x00);
  EXPECT_EQ(long_run[1], 221);
  EXPECT_EQ(long_run[2], 0);
  EXPECT_EQ(long_run[240], 238);
}

TEST(LzoStream, MatchesUseM2AndM3AndRoundTrip) {
  // "abcdabcd": literal run of 4, then an M2 match of 4 at distance 4.
  const Bytes m2 = lzo1x_stream(bytes("abcdabcd"), true);
  // The match byte holds length - 1 in its top three bits and the low bits of distance - 1 above
  // the two lowest bits. Length 4 at distance 4 gives 3 in both places, and the next byte holds
  // the rest of the distance, 0.
  EXPECT_EQ(m2, (Bytes{0x15, 'a', 'b', 'c', 'd', (3 << 5) | (3 << 2), 0, 0x11, 0, 0}));
  // 40 equal bytes: one literal, then an M3 match of 39 at distance 1 with an extension.
  const Bytes m3 = lzo1x_stream(Bytes(40, 'z'), true);
  // The code 0x20 with no length bits stands for 33 plus an extension, so 39 is written as 6. The
  // two zero bytes encode distance 1.
  EXPECT_EQ(m3, (Bytes{0x12, 'z', 0x20, 6, 0, 0, 0x11, 0, 0}));
  for (const Bytes& stream : {m2, m3}) EXPECT_TRUE(decode(stream, 64));
  EXPECT_EQ(*decode(m3, 64), Bytes(40, 'z'));
}

// Inputs that reach every encoding choice of the compressor: long literal
// runs, M2 and M3 matches, length extensions, overlapping sources, far
// distances and matches that run to the end of the input.
std::vector<Bytes> compressor_inputs() {
  std::vector<Bytes> out;
  // All inputs draw from this one generator in sequence. Adding, removing or reordering a draw
  // changes every later input and with it the pinned digests.
  std::mt19937 rng(17);
  const char* const words[] = {"tank", "the ", "barracks ", "ore", " refinery", "\n", "unit", "=", "yes", "no,"};
  Bytes text;
  while (text.size() < 20000) {
    for (const char* c = words[rng() % 10]; *c != 0; ++c) text.push_back(static_cast<std::uint8_t>(*c));
  }
  out.push_back(std::move(text));
  Bytes runs;
  for (int k = 0; k < 40; ++k) runs.insert(runs.end(), 1 + rng() % 700, static_cast<std::uint8_t>(rng() % 3));
  out.push_back(std::move(runs));
  Bytes noise(5000);
  for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
  // Copied rather than moved, because the next input is cut from the same noise.
  out.push_back(noise);
  Bytes far(noise.begin(), noise.begin() + 3000);
  far.insert(far.end(), noise.begin(), noise.begin() + 1200);  // distance 3000
  for (int k = 0; k < 200; ++k) far.push_back(static_cast<std::uint8_t>(rng() % 4));
  // These 40 bytes occurred 4300 and 1300 bytes earlier, so the input ends in a repeated stretch.
  far.insert(far.end(), noise.begin() + 100, noise.begin() + 140);
  out.push_back(std::move(far));
  Bytes pattern;
  for (int k = 0; k < 999; ++k) pattern.push_back(static_cast<std::uint8_t>("abcab"[k % 5]));
  out.push_back(std::move(pattern));
  return out;
}

// The 64-bit FNV-1a digest: xor first, then multiply. It depends on the order of the bytes, so
// swapped bytes change it too.
std::uint64_t fnv1a(const Bytes& bytes) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (std::uint8_t b : bytes) h = (h ^ b) * 0x100000001B3ull;
  return h;
}

TEST(LzoStream, CompressionOutputIsPinned) {
  // Sizes and digests of the streams this compressor has always written.
  struct Pinned {
    std::size_t size;
    std::uint64_t digest;
  };
  const Pinned pinned[] = {{8251, 0x8AF2DC00AEF596D8ull},
                           {221, 0x9E5D13140D4D023Full},
                           {5024, 0x2969E99091B735ABull},
                           {3169, 0x9F8F964BBA534969ull},
                           {16, 0xFC23CB5A4412672Full}};
  const std::vector<Bytes> inputs = compressor_inputs();
  // A fatal check, because the loop below indexes the pinned array by input number.
  ASSERT_EQ(inputs.size(), std::size(pinned));
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    const Bytes stream = lzo1x_stream(inputs[k], true);
    EXPECT_EQ(stream.size(), pinned[k].size) << k;
    EXPECT_EQ(fnv1a(stream), pinned[k].digest) << k;
    // The capacity equals the original size, so the decoder has to manage without spare room.
    EXPECT_EQ(decode(stream, inputs[k].size()).value(), inputs[k]) << k;
  }
}

TEST(LzoDecompress, HandlesEndAndEmptyInput) {
  EXPECT_EQ(decode({}, 4).value(), Bytes{});
  EXPECT_EQ(decode({0x11, 0, 0}, 4).value(), Bytes{});
  // Decoding stops at the end marker and ignores what follows it.
  EXPECT_EQ(decode({0x11, 0, 0, 0xAB}, 4).value(), Bytes{});
}

TEST(LzoDecompress, ReportsErrors) {
  struct Case {
    const char* name;
    Bytes input;
    std::size_t capacity;
    std::string message;
  };
  // Distances in the messages follow from the codes. 0x7C, 0x01 gives 7 + 8 + 1 = 16 with only 3
  // bytes written. After a first run of 4, the code 0x00, 0x00 means a match at 2049, beyond the 4
  // bytes there. In the match overflow case 3 literals and a match of 3 make 6 bytes for a
  // capacity of 4.
  const Case cases[] = {
      {"ends after literal run", {0x14, 'a', 'b', 'c'}, 16, "LZO: input truncated"},
      {"short literal run", {0x14, 'a', 'b'}, 16, "LZO: input truncated"},
      {"missing M2 operand", {0x14, 'a', 'b', 'c', 0x40}, 16, "LZO: input truncated"},
      {"missing M3 distance", {0x14, 'a', 'b', 'c', 0x21, 0}, 16, "LZO: input truncated"},
      {"unterminated extension", {0x14, 'a', 'b', 'c', 0x20, 0, 0}, 16, "LZO: input truncated"},
      {"far back-ref",
       {0x14, 'a', 'b', 'c', 0x7C, 0x01, 0x11, 0, 0},
       16,
       "LZO: back-reference distance 16 at output pos 3"},
      {"M1 far after long first run",
       {0x15, 'a', 'b', 'c', 'd', 0x00, 0x00, 0x11, 0, 0},
       16,
       "LZO: back-reference distance 2049 at output pos 4"},
      {"match overflow", {0x14, 'a', 'b', 'c', 0x48, 0x00, 0x11, 0, 0}, 4, "LZO: output buffer overflow"},
      {"literal overflow", {0x14, 'a', 'b', 'c', 0x11, 0, 0}, 2, "LZO: output buffer overflow"},
  };
  for (const Case& c : cases) {
    auto out = decode(c.input, c.capacity);
    ASSERT_FALSE(out) << c.name;
    EXPECT_EQ(out.error().message(), c.message) << c.name;
  }
}

TEST(LzoDecompress, DecodesM1AndM4Forms) {
  // First run of 2 (state 2), then an M1 short match of 2 at distance 2.
  EXPECT_EQ(decode({0x13, 'x', 'y', 0x04, 0x00, 0x11, 0, 0}, 16).value(), bytes("xyxy"));

  // 16,454 bytes of 'q' (one literal and an extended M3 match at distance 1),
  // a literal run of 4 (state 4), an M1 far match at 2,049 with one trailing
  // literal, then an M4 match at 16,385.
  Bytes stream = {0x12, 'q', 0x20};
  // The length is 33 + 64 * 255 + 100 = 16453, which together with the literal before it makes
  // 16454.
  stream.insert(stream.end(), 64, 0);
  stream.insert(stream.end(), {100, 0, 0, 0x01, 'r', 's', 't', 'u', 0x01, 0x00, 'v', 0x11, 0x04, 0x00, 0x11, 0, 0});
  Bytes expected(16454, 'q');
  for (char c : std::string_view("rstuqqqvqqq")) expected.push_back(static_cast<std::uint8_t>(c));
  EXPECT_EQ(decode(stream, 20000).value(), expected);

  // The same M4 match with too little output behind it.
  const Bytes short_m4 = {0x14, 'a', 'b', 'c', 0x11, 0x04, 0x00, 0x11, 0, 0};
  EXPECT_EQ(decode(short_m4, 64).error().message(), "LZO: back-reference distance 16385 at output pos 3");
}

TEST(LzoDecompress, CopiesRepeatTheirPatternAndWriteNothingPastTheCount) {
  // A first literal run of `distance` bytes, then one M3 match of `length`
  // at that distance (or a literal run only); the buffer's spare bytes stay
  // as they were.
  constexpr std::uint8_t kGuard = 0xEE;
  // The 16 guard bytes lie inside the buffer handed to the decoder, so a copy in wide blocks that
  // runs past the count shows up here even though it stays within the capacity.
  const auto check = [&](const Bytes& stream, const Bytes& expected) {
    Bytes out(expected.size() + 16, kGuard);
    auto n = lzo1x_decompress(stream, out);
    ASSERT_TRUE(n) << n.error().message();
    ASSERT_EQ(*n, expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin())) << expected.size();
    EXPECT_EQ(Bytes(out.begin() + static_cast<std::ptrdiff_t>(*n), out.end()), Bytes(16, kGuard)) << expected.size();
  };
  for (std::size_t distance = 1; distance <= 12; ++distance) {
    // Takes each length from 3 to 40, then 170 and 300, which covers both the short form and the
    // extension with and without a zero byte.
    for (std::size_t length = 3; length <= 300; length += length < 40 ? 1 : 130) {
      Bytes stream = {static_cast<std::uint8_t>(17 + distance)};
      Bytes expected;
      // The literals all differ, so a copy from a wrong offset cannot pass by chance.
      for (std::size_t k = 0; k < distance; ++k) expected.push_back(static_cast<std::uint8_t>(1 + k * 37));
      stream.insert(stream.end(), expected.begin(), expected.end());
      if (length <= 33) {
        stream.push_back(static_cast<std::uint8_t>(0x20 | (length - 2)));
      } else {
        stream.push_back(0x20);
        std::size_t rest = length - 33;
        // Each zero byte adds 255. The loop stops while the rest is still 1 to 255, because a
        // final zero would read as one more extension byte. For length 300 the rest is 267,
        // written as 0 and 12.
        for (; rest > 255; rest -= 255) stream.push_back(0);
        stream.push_back(static_cast<std::uint8_t>(rest));
      }
      stream.insert(stream.end(), {static_cast<std::uint8_t>((distance - 1) << 2), 0, 0x11, 0, 0});
      // Copies one byte at a time, so a match longer than its distance reads bytes it has just
      // written: at distance 2 the literals a, b with length 5 become abababa.
      for (std::size_t k = 0; k < length; ++k) expected.push_back(expected[expected.size() - distance]);
      SCOPED_TRACE(testing::Message() << "distance " << distance << " length " << length);
      check(stream, expected);
    }
  }
  for (std::size_t n = 1; n <= 70; ++n) {
    Bytes literal(n);
    for (std::size_t k = 0; k < n; ++k) literal[k] = static_cast<std::uint8_t>(200 - k);
    Bytes stream = {static_cast<std::uint8_t>(17 + n)};
    stream.insert(stream.end(), literal.begin(), literal.end());
    stream.insert(stream.end(), {0x11, 0, 0});
    SCOPED_TRACE(testing::Message() << "literals " << n);
    check(stream, literal);
  }
}

TEST(LzoChunks, ContainerFramingAndLimits) {
  std::mt19937 rng(3);
  Bytes data(100000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i % 7 == 0 ? rng() : i / 97);
  const Bytes packed = compress_chunks(data, 65535);
  // Each chunk starts with two 16-bit sizes, low byte first: compressed, then uncompressed. The
  // requested 65535 is cut to 65024, which leaves 100000 - 65024 = 34976 for the second chunk.
  EXPECT_EQ(packed[2] | (packed[3] << 8), 65024);
  const std::size_t second = 4 + (packed[0] | (packed[1] << 8));
  EXPECT_EQ(packed[second + 2] | (packed[second + 3] << 8), 34976);
  EXPECT_EQ(decompress_chunks(packed, data.size()).value(), data);
  EXPECT_EQ(decompress_chunks(packed, data.size() - 1).error().message(), "LZO: output buffer overflow");

  // A zero header ends the container; one to three trailing bytes are ignored.
  Bytes small = compress_chunks(bytes("hello hello hello"), 8192);
  Bytes stopped = small;
  stopped.insert(stopped.end(), {0, 0, 0, 0, 0xFF, 0xFF});
  EXPECT_EQ(decompress_chunks(stopped, 100).value(), bytes("hello hello hello"));
  Bytes trailing = small;
  trailing.insert(trailing.end(), {1, 2, 3});
  EXPECT_EQ(decompress_chunks(trailing, 100).value(), bytes("hello hello hello"));
  EXPECT_EQ(decompress_chunks(Bytes{1, 2}, 100).value(), Bytes{});
  EXPECT_EQ(decompress_chunks(Bytes{3, 0, 0, 0, 0x11, 0, 0}, 100).value(), Bytes{});  // an empty chunk
  // The header still announces the full compressed size, so losing only the last byte of the
  // stream must be reported.
  Bytes cut(small.begin(), small.end() - 1);
  EXPECT_EQ(decompress_chunks(cut, 100).error().message(), "LZO: input truncated");
}

TEST(LzoChunks, IncompressibleChunksFallBackToLiterals) {
  std::mt19937 rng(5);
  Bytes noise(65024 * 2);
  for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
  const Bytes packed = compress_chunks(noise, 65535);
  std::size_t at = 0;
  while (at < packed.size()) {
    const std::size_t compressed = packed[at] | (packed[at + 1] << 8);
    // The bound is the size of a chunk stored as literals: a zero byte, 254 zero extensions and a
    // last byte of 236 announce 65024 bytes, and the end marker adds 3, so 256 + 65024 + 3 =
    // 65283. That still fits the 16-bit size in the header.
    EXPECT_LE(compressed, 65283u);
    at += 4 + compressed;
  }
  EXPECT_EQ(decompress_chunks(packed, noise.size()).value(), noise);
}

TEST(LzoChunks, RoundTripsVariedData) {
  std::mt19937 rng(9);
  for (int round = 0; round < 20; ++round) {
    Bytes data;
    const int blocks = 1 + static_cast<int>(rng() % 40);
    for (int b = 0; b < blocks; ++b) {
      const int kind = static_cast<int>(rng() % 4);
      const int len = static_cast<int>(rng() % 3000);
      // Kind 3 repeats earlier data and needs some to exist; on an empty buffer it falls through
      // to random bytes over the full range.
      if (kind == 3 && !data.empty()) {
        const std::size_t from = rng() % data.size();
        // The buffer grows by one with each byte, so from + i stays inside it, and a long run goes
        // on to repeat the bytes it has just added.
        for (int i = 0; i < len; ++i) data.push_back(data[from + i % (data.size() - from)]);
      } else {
        for (int i = 0; i < len; ++i)
          data.push_back(static_cast<std::uint8_t>(kind == 0 ? 0 : rng() % (kind == 1 ? 4 : 256)));
      }
    }
    // Size 1 gives every byte a chunk and header of its own, 333 cuts across the blocks, and 8192
    // leaves room for long matches.
    for (std::size_t chunk : {std::size_t{1}, std::size_t{333}, std::size_t{8192}}) {
      ASSERT_EQ(decompress_chunks(compress_chunks(data, chunk), data.size()).value(), data) << round << " " << chunk;
    }
  }
}

}  // namespace
