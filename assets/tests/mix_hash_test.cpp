/*
 * Checks name ids against fixed values and against the two checksums beside them. crc32 takes the
 * bytes as they are, crc_engine pads them first, and mix_hash upper-cases and then pads, so the
 * equalities between the three show in which step a change lies.
 */
#include "assets/mix_hash.h"

#include <gtest/gtest.h>

namespace {

using assets::mix_hash::crc32;
using assets::mix_hash::crc_engine;
using assets::mix_hash::mix_hash;

std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(MixHash, IdsOfNamesFollowThePaddedUpperCaseRule) {
  struct Case {
    std::string_view name;
    std::uint32_t id;
  };
  // Expected values: the reflected CRC-32 of the padded upper-cased bytes.
  const Case cases[] = {
      {"", 0},
      {"a", 0xEB978531},  // hashed as 41 01 41 41
      {"local.mix", 0xA8548FD9},
      {"rulesmd.ini", 0x8218F9F4},
      {"abcdefgh", 0x68DCB61C},   // no padding
      {"abcdefghi", 0x5DD9A618},  // 9 bytes, then 01 and two copies of the ninth
  };
  for (const Case& c : cases) EXPECT_EQ(mix_hash(c.name), c.id) << c.name;
  EXPECT_EQ(mix_hash("a"), crc32(std::array<std::uint8_t, 4>{0x41, 0x01, 0x41, 0x41}));
}

TEST(MixHash, CaseFoldingTouchesOnlyAsciiLetters) {
  EXPECT_EQ(mix_hash("LOCAL.MIX"), mix_hash("local.mix"));
  // The bytes E9 and C9 are one Latin-1 letter in its two cases. Folding leaves bytes above 7F
  // alone, so the ids must differ when that byte does.
  EXPECT_EQ(mix_hash("caf\xE9"), mix_hash("CAF\xE9"));
  EXPECT_NE(mix_hash("caf\xE9"), mix_hash("CAF\xC9"));
  EXPECT_NE(mix_hash("ini/rules.ini"), mix_hash("rules.ini"));
}

TEST(MixHash, EngineChecksumPadsWithoutFolding) {
  EXPECT_EQ(crc_engine(bytes_of("A")), mix_hash("a"));
  EXPECT_NE(crc_engine(bytes_of("a")), mix_hash("a"));
  EXPECT_EQ(crc_engine({}), 0u);
  // Nine bytes are no multiple of four, so the standard CRC-32 check value appears here just
  // because crc32 adds no padding.
  EXPECT_EQ(crc32(bytes_of("123456789")), 0xCBF43926u);
  EXPECT_EQ(crc32({}), 0u);
}

}  // namespace
