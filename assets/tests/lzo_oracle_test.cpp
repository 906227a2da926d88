// Cross-checks the LZO1X codec against liblzo2, both ways.

#include <lzo/lzo1x.h>

#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "util/lzo.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The fixed seed makes each call return the same list, which lets a test pick a sample by index.
// Three fixed cases come first (empty, one byte, 70000 zeros), then twelve buffers joined from
// runs, three-valued noise, full-range noise and copies of earlier data.
std::vector<Bytes> samples() {
  std::mt19937 rng(21);
  std::vector<Bytes> out;
  out.push_back({});
  out.push_back({1});
  out.push_back(Bytes(70000, 0));
  for (int round = 0; round < 12; ++round) {
    Bytes data;
    const int blocks = 1 + static_cast<int>(rng() % 60);
    for (int b = 0; b < blocks; ++b) {
      const int kind = static_cast<int>(rng() % 5);
      const int len = static_cast<int>(rng() % (kind == 4 ? 40000 : 2500));
      if (kind == 3 && !data.empty()) {
        // The copy starts between 1 and 60000 bytes back, so some distances can exceed the 49151
        // bytes an LZO1X match can reach.
        const std::size_t from = data.size() - 1 - rng() % std::min<std::size_t>(data.size(), 60000);
        // The vector grows with each push, so the modulus stays above i and the copy reads bytes
        // it has just added. From "abc" with distance 3 and length 7 it appends "abcabca", an
        // overlapping match.
        for (int i = 0; i < len; ++i) data.push_back(data[from + i % (data.size() - from)]);
      } else {
        for (int i = 0; i < len; ++i) {
          data.push_back(static_cast<std::uint8_t>(kind == 0 ? 7 : rng() % (kind == 1 ? 3 : 256)));
        }
      }
    }
    out.push_back(std::move(data));
  }
  return out;
}

class LzoOracle : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(lzo_init(), LZO_E_OK); }
};

TEST_F(LzoOracle, LibraryDecodesOurStreams) {
  for (const Bytes& data : samples()) {
    for (bool search : {true, false}) {
      const Bytes stream = util::lzo::lzo1x_stream(data, search);
      // The 16 spare bytes let a stream that decodes too long show up as a wrong length in the
      // comparison.
      Bytes out(data.size() + 16);
      lzo_uint out_len = out.size();
      ASSERT_EQ(lzo1x_decompress_safe(stream.data(), stream.size(), out.data(), &out_len, nullptr), LZO_E_OK);
      out.resize(out_len);
      EXPECT_EQ(out, data);
    }
  }
}

TEST_F(LzoOracle, WeDecodeTheLibrarysStreams) {
  std::vector<std::uint8_t> work1(LZO1X_1_MEM_COMPRESS);
  std::vector<std::uint8_t> work999(LZO1X_999_MEM_COMPRESS);
  for (const Bytes& data : samples()) {
    for (int level : {1, 999}) {
      // This is liblzo2's worst-case growth for data that does not compress: 70000 bytes need
      // 74442. The compressors are not told the capacity, so a smaller buffer could be overrun.
      Bytes stream(data.size() + data.size() / 16 + 64 + 3);
      lzo_uint stream_len = stream.size();
      const int rc = level == 1
                         ? lzo1x_1_compress(data.data(), data.size(), stream.data(), &stream_len, work1.data())
                         : lzo1x_999_compress(data.data(), data.size(), stream.data(), &stream_len, work999.data());
      ASSERT_EQ(rc, LZO_E_OK);
      stream.resize(stream_len);
      // With no spare room, the decoder must accept output that ends exactly at the buffer's end.
      Bytes out(data.size());
      auto n = util::lzo::lzo1x_decompress(stream, out);
      ASSERT_TRUE(n) << level << ": " << n.error().message();
      EXPECT_EQ(*n, data.size());
      EXPECT_EQ(out, data);
      // One byte short of the output fails as an overflow, never out of bounds.
      if (!data.empty()) {
        Bytes small(data.size() - 1);
        auto short_result = util::lzo::lzo1x_decompress(stream, small);
        ASSERT_FALSE(short_result);
        EXPECT_TRUE(short_result.error().is<util::lzo::LzoError::OutputOverflow>());
      }
    }
  }
}

// Damaged library streams are refused by both decoders alike (success or failure).
TEST_F(LzoOracle, DamagedStreamsAgreeOnSuccess) {
  std::mt19937 rng(4);
  std::vector<std::uint8_t> work(LZO1X_999_MEM_COMPRESS);
  // Index 5 is the third random buffer, after the three fixed samples.
  const Bytes data = samples()[5];
  Bytes stream(data.size() + data.size() / 16 + 64 + 3);
  lzo_uint stream_len = stream.size();
  ASSERT_EQ(lzo1x_999_compress(data.data(), data.size(), stream.data(), &stream_len, work.data()), LZO_E_OK);
  stream.resize(stream_len);
  for (int round = 0; round < 300; ++round) {
    Bytes damaged = stream;
    // The mask runs from 1 to 255, never 0, so the chosen byte really changes.
    damaged[rng() % damaged.size()] ^= static_cast<std::uint8_t>(1 + rng() % 255);
    // Every third round also cuts the stream, possibly to nothing, and the cut may remove the
    // damaged byte again.
    if (round % 3 == 0) damaged.resize(rng() % damaged.size());
    // Equal capacities matter: otherwise one decoder could overflow where the other still had
    // room.
    Bytes ours(data.size());
    Bytes theirs(data.size());
    auto n = util::lzo::lzo1x_decompress(damaged, ours);
    lzo_uint their_len = theirs.size();
    const int rc = lzo1x_decompress_safe(damaged.data(), damaged.size(), theirs.data(), &their_len, nullptr);
    // liblzo2 also reports success with bytes left after the end marker.
    const bool library_ok = rc == LZO_E_OK || rc == LZO_E_INPUT_NOT_CONSUMED;
    ASSERT_EQ(n.has_value(), library_ok) << round << " rc=" << rc;
    if (n) {
      EXPECT_EQ(*n, their_len);
      // Only the decoded length is compared, as the bytes after it are not part of the result.
      EXPECT_TRUE(std::equal(ours.begin(), ours.begin() + static_cast<std::ptrdiff_t>(*n), theirs.begin()));
    }
  }
}

}  // namespace
