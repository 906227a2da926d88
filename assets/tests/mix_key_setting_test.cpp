/*
 * Checks that key texts from the settings become a public key that opens an archive. The texts put
 * the most significant digit first and the key holds its least significant byte first, so hex_of
 * walks the bytes backwards to turn the writer's test key into setting text.
 */
#include "assets/mix_key_setting.h"

#include <gtest/gtest.h>

#include "mix_test_writer.h"

namespace {

using assets::mix_key_setting::material;

std::string hex_of(const std::vector<std::uint8_t>& little_endian) {
  std::string out;
  for (auto it = little_endian.rbegin(); it != little_endian.rend(); ++it) out += fmt::format("{:02x}", *it);
  return out;
}

TEST(MixKeySetting, HexTextsBecomeLittleEndianNumbers) {
  // An odd count of digits is read as if a zero stood in front: 1A2b3 is 01 A2 B3, stored as B3 A2
  // 01.
  auto key = material("1A2b3", "10001");
  ASSERT_TRUE(key);
  EXPECT_EQ(std::vector<std::uint8_t>(key->modulus_le().begin(), key->modulus_le().end()),
            (std::vector<std::uint8_t>{0xB3, 0xA2, 0x01}));
  EXPECT_EQ(std::vector<std::uint8_t>(key->exponent_le().begin(), key->exponent_le().end()),
            (std::vector<std::uint8_t>{0x01, 0x00, 0x01}));
  EXPECT_TRUE(material("", "")->empty());
  EXPECT_EQ(material("12", "").error().message(),
            "Parse error in MIX key setting file: mix_key_modulus and mix_key_exponent must be set together");
  EXPECT_EQ(material("1g", "3").error().message(),
            "Parse error in MIX key setting file: mix_key_modulus is not hexadecimal");
}

TEST(MixKeySetting, ConfiguredKeyOpensAnEncipheredArchive) {
  util::config::AssetsConfig settings;
  settings.mix_key_modulus = hex_of(mix_test::test_key().modulus_le());
  settings.mix_key_exponent = "010001";
  auto key = material(settings);
  ASSERT_TRUE(key);
  auto bytes =
      mix_test::write(mix_test::pack({{"rules.ini", mix_test::text_bytes("[General]")}}, mix_test::Header::Enciphered));
  auto archive = assets::mix_archive::MixArchive::from_bytes(bytes, *key);
  ASSERT_TRUE(archive) << archive.error().message();
  EXPECT_TRUE(archive->get_by_name("rules.ini"));
  // The same bytes must fail without the key, which shows that the configured key did the work
  // above.
  EXPECT_FALSE(assets::mix_archive::MixArchive::from_bytes(bytes));
}

}  // namespace
