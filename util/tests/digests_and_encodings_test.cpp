/*
 * Checks the hashing, base64, little-endian read and gzip helpers against fixed vectors, round
 * trips and error cases. The digest, base64 and read tests are pure calls on in-memory data, with
 * hex and drain turning results into comparable values. The gzip tests share a fixture that gives
 * each test its own temporary folder, and they check the files left on disk as well as the
 * returned result.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include "util/base64.h"
#include "util/gzip.h"
#include "util/read_helpers.h"
#include "util/sha1.h"
#include "util/sha256.h"
#include "util/transfer_digest.h"

#include "test_support/temp_dir.h"

namespace {

// The span borrows the text's storage, so it must not outlive the string behind it.
std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string hex(std::span<const std::uint8_t> digest) {
  std::string out;
  // Two digits with zero padding keep a byte such as 0x0a from printing as one digit and shifting
  // the rest.
  for (auto b : digest) out += fmt::format("{:02x}", b);
  return out;
}

TEST(Digests, StandardVectors) {
  EXPECT_EQ(hex(util::sha1::sha1_bytes({})), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(hex(util::sha1::sha1_bytes(bytes_of("abc"))), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(util::sha256::sha256_hex(std::string_view()),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(util::sha256::sha256_hex(std::string_view("abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Digests, IncrementalSplitsAgree) {
  std::string text(1000, 'x');
  // The cast keeps the low 8 bits, so the text runs through all byte values, including zero and
  // those above 127.
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 7);
  util::sha256::Sha256 state;
  state.update(std::string_view(text).substr(0, 1));
  // 1 + 63 bytes fill the first 64-byte SHA-256 block exactly. The last update then starts on a
  // block boundary with 936 bytes, which covers both a partly filled buffer and whole blocks
  // passed at once.
  state.update(std::string_view(text).substr(1, 63));
  state.update(std::string_view(text).substr(64));
  // finalize is called on an rvalue, so the state is spent here and must not be updated
  // afterwards.
  EXPECT_EQ(util::sha256::digest_hex(std::move(state).finalize()), util::sha256::sha256_hex(text));
}

TEST(TransferDigest, ValidSourceSha256) {
  std::string good(64, 'a');
  EXPECT_TRUE(util::transfer_digest::valid_source_sha256(good));
  std::string upper = good;
  // Uppercase hex is refused, so digests have one accepted spelling and can be compared as plain
  // text.
  upper[10] = 'A';
  EXPECT_FALSE(util::transfer_digest::valid_source_sha256(upper));
  EXPECT_FALSE(util::transfer_digest::valid_source_sha256(std::string(63, '0')));
  EXPECT_FALSE(util::transfer_digest::valid_source_sha256(std::string(65, '0')));
  // The length is right at 64, so this row fails on the character check alone.
  EXPECT_FALSE(util::transfer_digest::valid_source_sha256(std::string(63, '0') + " "));
}

TEST(Base64, StrictDecodeTable) {
  struct Case {
    std::string text;
    std::string bytes_or_error;
    bool ok;
  };
  // Line breaks are skipped before lengths are counted. For "QQ=", 2 characters plus 1 padding
  // make 3, which is not a multiple of 4. An offending character is quoted whole, not as its first
  // byte, and a control character is shown escaped.
  const Case cases[] = {
      {"QQ==", "A", true},
      {"Q\nQ=\r\n=", "A", true},
      {"", "", true},
      {"TWFu", "Man", true},
      {"TWE=", "Ma", true},
      {"QQ==QQ", "Invalid base64: data after padding", false},
      {"QQ=", "Invalid base64: length 2 (+ 1 padding) is not a multiple of 4", false},
      {"QQ#=", "Invalid base64 character: '#'", false},
      {"QQ\v=", "Invalid base64 character: '\\u{b}'", false},
      {"QQ\xC3\xA9=", "Invalid base64 character: '\xC3\xA9'", false},
      // Bytes that are not UTF-8 show as U+FFFD, never as what an overlong
      // form or a surrogate would spell.
      {"QQ\xC0\x80", "Invalid base64 character: '\xEF\xBF\xBD'", false},
      {"QQ\xED\xA0\x80", "Invalid base64 character: '\xEF\xBF\xBD'", false},
      {"QQ\xF7\xBF\xBF\xBF", "Invalid base64 character: '\xEF\xBF\xBD'", false},
  };
  for (const Case& c : cases) {
    auto r = util::base64::base64_decode(c.text);
    if (c.ok) {
      // ASSERT stops the test before r is dereferenced without a value.
      ASSERT_TRUE(r) << c.text << ": " << r.error().message();
      EXPECT_EQ(std::string(r->begin(), r->end()), c.bytes_or_error);
    } else {
      ASSERT_FALSE(r) << c.text;
      EXPECT_EQ(r.error().message(), c.bytes_or_error);
    }
  }
}

TEST(Base64, EncodeRoundTrips) {
  EXPECT_EQ(util::base64::base64_encode(bytes_of("A")), "QQ==");
  EXPECT_EQ(util::base64::base64_encode(bytes_of("Ma")), "TWE=");
  EXPECT_EQ(util::base64::base64_encode(bytes_of("")), "");
  std::vector<std::uint8_t> all(256);
  // Every byte value takes part, so all 64 symbols of the alphabet can occur, and 256 = 85 * 3 + 1
  // ends the text in a group with two padding signs.
  for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
  auto decoded = util::base64::base64_decode(util::base64::base64_encode(all));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, all);
}

// Collects the reader's bytes until next returns nothing. A zero byte does not end the loop,
// because the test is on the optional and not on the value in it.
std::vector<std::uint8_t> drain(std::string_view text) {
  auto reader = util::base64::packed_section_bytes(text);
  std::vector<std::uint8_t> out;
  while (auto b = reader.next()) out.push_back(*b);
  return out;
}

TEST(Base64, PackedSectionsAreLenient) {
  EXPECT_EQ(drain("TWFu"), (std::vector<std::uint8_t>{'M', 'a', 'n'}));
  // A line break inside a group takes a place and gives no bits.
  EXPECT_EQ(drain("TW\nF"), (std::vector<std::uint8_t>{'M', 'a'}));
  // Characters after "=" in a group are ignored; an empty group yields a zero byte.
  EXPECT_EQ(drain("QQ=Q"), (std::vector<std::uint8_t>{'A'}));
  // None of the four characters carries bits, yet the group still gives one byte, so corrupt text
  // is not the same as empty text.
  EXPECT_EQ(drain("####"), (std::vector<std::uint8_t>{0}));
  // A final group of two characters needs no padding: its 12 bits hold one whole byte.
  EXPECT_EQ(drain("TWFuQQ"), (std::vector<std::uint8_t>{'M', 'a', 'n', 'A'}));
  EXPECT_TRUE(drain("").empty());
}

TEST(ReadHelpers, BoundsAreChecked) {
  const std::uint8_t data[] = {0x01, 0x02, 0x03, 0x04, 0x05};
  // Offset 3 is the last that fits two bytes in five: 0x04 and 0x05 read low byte first give
  // 0x0504.
  EXPECT_EQ(util::read_helpers::read_u16_le(data, 3), 0x0504);
  EXPECT_FALSE(util::read_helpers::read_u16_le(data, 4));
  EXPECT_FALSE(util::read_helpers::read_u16_le(data, 5));
  // An offset far past the end must fail like one just past it.
  EXPECT_FALSE(util::read_helpers::read_u16_le(data, 99));
  EXPECT_EQ(util::read_helpers::read_u32_le(data, 1), 0x05040302u);
  EXPECT_FALSE(util::read_helpers::read_u32_le(data, 2));
  // Comparing bits avoids float comparison and shows that the pattern is carried unchanged.
  EXPECT_EQ(util::read_helpers::read_f32_le(data, 0)->bits(), 0x04030201u);
}

class GzipTest : public ::testing::Test {
 protected:
  // The temporary stream is closed at the end of the statement, so the text is on disk before the
  // code under test opens the file.
  void write(const std::filesystem::path& p, std::string_view text) { std::ofstream(p, std::ios::binary) << text; }

  // Must stay declared before dir_, since members are initialised in declaration order and dir_ is
  // built from its path.
  test_support::TempDir temp_;
  std::filesystem::path dir_ = temp_.path();
};

TEST_F(GzipTest, CompressesAndRemovesTheSource) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += fmt::format("line {}\n", i);
  write(dir_ / "du2-x.log", text);
  auto r = util::gzip::gzip_file(dir_ / "du2-x.log");
  ASSERT_TRUE(r) << r.error().message();
  // There are two layers: the outer result tells failure, the inner optional tells whether a file
  // was written.
  ASSERT_TRUE(r->has_value());
  EXPECT_EQ(**r, dir_ / "du2-x.log.gz");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "du2-x.log"));

  gzFile f = gzopen((dir_ / "du2-x.log.gz").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // Ten spare bytes let output longer than the source show up as a mismatch instead of being cut
  // to fit.
  std::string back(text.size() + 10, '\0');
  int n = gzread(f, back.data(), static_cast<unsigned>(back.size()));
  gzclose(f);
  back.resize(static_cast<std::size_t>(n));
  EXPECT_EQ(back, text);
}

TEST_F(GzipTest, DoesNothingForGzOrExistingTarget) {
  write(dir_ / "a.gz", "x");
  auto r = util::gzip::gzip_file(dir_ / "a.gz");
  ASSERT_TRUE(r);
  // Success with an empty optional means there was nothing to do, which is not an error.
  EXPECT_FALSE(r->has_value());

  write(dir_ / "b.log", "x");
  write(dir_ / "b.log.gz", "old");
  r = util::gzip::gzip_file(dir_ / "b.log");
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->has_value());
  // The source must survive when the target already exists, because it has not been compressed.
  EXPECT_TRUE(std::filesystem::exists(dir_ / "b.log"));
}

TEST_F(GzipTest, NameWithoutExtensionGetsDotDotGz) {
  write(dir_ / "plain", "x");
  auto r = util::gzip::gzip_file(dir_ / "plain");
  ASSERT_TRUE(r && r->has_value());
  EXPECT_EQ((*r)->filename(), "plain..gz");
}

TEST_F(GzipTest, CopyRefusesExistingDestinationAndCleansUpOnMissingSource) {
  write(dir_ / "src", "x");
  write(dir_ / "dst", "keep");
  auto r = util::gzip::gzip_copy(dir_ / "src", dir_ / "dst");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), util::IoErrorKind::AlreadyExists);

  r = util::gzip::gzip_copy(dir_ / "missing", dir_ / "new.gz");
  ASSERT_FALSE(r);
  // The kind must name the missing source, and no empty new.gz may stay behind to block a later
  // copy.
  EXPECT_EQ(r.error().kind(), util::IoErrorKind::NotFound);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "new.gz"));
}

}  // namespace
