/*
 * Checks compress and inflate_capped by round trips, by a small output cap and by altered streams.
 * Reaching the cap still counts as success, with finished false, while a stream that is cut short
 * or malformed gives an error. The consumed count shows where the stream ended within the input.
 */
#include "util/zlib_stream.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace util::zlib_stream;

std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

TEST(ZlibStream, CompressesAndInflatesWholeStreams) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "line " + std::to_string(i) + "\n";
  const auto stream = compress(bytes_of(text), 1);
  ASSERT_TRUE(stream);
  EXPECT_EQ((*stream)[0], 0x78);  // a zlib header
  // One byte above the text's size, so the cap can't be what ends inflation.
  const auto inflated = inflate_capped(*stream, text.size() + 1);
  ASSERT_TRUE(inflated);
  EXPECT_TRUE(inflated->finished);
  EXPECT_EQ(inflated->consumed, stream->size());
  EXPECT_EQ(std::string(inflated->bytes.begin(), inflated->bytes.end()), text);

  const auto empty = compress({}, 1);
  ASSERT_TRUE(empty);
  const auto nothing = inflate_capped(*empty, 1);
  ASSERT_TRUE(nothing);
  EXPECT_TRUE(nothing->finished);
  EXPECT_TRUE(nothing->bytes.empty());
}

TEST(ZlibStream, TheCapStopsInflation) {
  const std::string text(1 << 20, 'a');
  const auto stream = compress(bytes_of(text), 1);
  const auto capped = inflate_capped(*stream, 1000);
  ASSERT_TRUE(capped);
  EXPECT_FALSE(capped->finished);
  EXPECT_EQ(capped->bytes.size(), 1000u);
  EXPECT_LT(capped->consumed, stream->size());
}

TEST(ZlibStream, DamagedStreams) {
  const std::string text = "some text to compress, some text to compress";
  auto stream = *compress(bytes_of(text), 1);
  auto trailing = stream;
  trailing.push_back(0);
  const auto with_trailing = inflate_capped(trailing, 1000);
  ASSERT_TRUE(with_trailing);
  EXPECT_TRUE(with_trailing->finished);
  EXPECT_EQ(with_trailing->consumed, stream.size());

  // A zlib stream ends in a 4-byte checksum, so dropping 3 bytes leaves the compressed data whole
  // but the checksum incomplete.
  const std::vector<std::uint8_t> truncated(stream.begin(), stream.end() - 3);
  const auto early = inflate_capped(truncated, 1000);
  ASSERT_FALSE(early);
  EXPECT_EQ(early.error().message(), "the zlib stream ends early");

  auto corrupt = stream;
  // The low four bits of the first byte name the method, 8 for deflate as in 0x78; zero makes the
  // header invalid.
  corrupt[0] = 0x00;
  EXPECT_FALSE(inflate_capped(corrupt, 1000));
  EXPECT_FALSE(inflate_capped({}, 1000));
}

}  // namespace
