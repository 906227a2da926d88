/*
 * Checks the two steps behind an enciphered MIX header: extract_blowfish_key turns an 80-byte key
 * block into a 56-byte Blowfish key, and blowfish_decrypt_ecb then deciphers whole 8-byte blocks
 * in place with such a key. The test writer supplies the opposite operations, so successful cases
 * are round trips back to known input. Bad lengths and unusable key material come back as
 * decryption errors.
 */
#include "assets/mix_crypto.h"

#include <gtest/gtest.h>

#include "mix_test_writer.h"

namespace {

using assets::AssetError;
using assets::mix_crypto::blowfish_decrypt_ecb;
using assets::mix_crypto::extract_blowfish_key;

// An error of another kind is returned with a prefix, so a failed comparison shows what really
// came back.
std::string reason(const AssetError& e) {
  const auto* d = e.get<AssetError::MixDecryptionError>();
  return d ? d->reason : "not a decryption error: " + e.message();
}

TEST(MixCrypto, KeyBlockDecodesToTheWriterKey) {
  const auto key = mix_test::test_blowfish_key();
  const auto block = mix_test::test_key().key_block(key);
  auto extracted = extract_blowfish_key(block, mix_test::test_key().material());
  ASSERT_TRUE(extracted) << extracted.error().message();
  EXPECT_EQ(*extracted, key);
}

TEST(MixCrypto, KeyBlockFailures) {
  const auto material = mix_test::test_key().material();
  std::vector<std::uint8_t> short_block(79);
  auto too_small = extract_blowfish_key(short_block, material);
  ASSERT_FALSE(too_small);
  EXPECT_EQ(too_small.error().message(), "MIX decryption failed: RSA key block too small: 79 bytes (need 80)");

  // The block has its full length, so the error can only come from the key material.
  std::vector<std::uint8_t> block(80);
  auto unconfigured = extract_blowfish_key(block, assets::mix_crypto::MixKeyMaterial());
  ASSERT_FALSE(unconfigured);
  EXPECT_TRUE(unconfigured.error().is<AssetError::MixDecryptionError>());
  EXPECT_NE(reason(unconfigured.error()).find("not configured"), std::string::npos);
  EXPECT_NE(reason(unconfigured.error()).find("[assets] mix_key_modulus"), std::string::npos);

  auto zero = extract_blowfish_key(block, assets::mix_crypto::MixKeyMaterial({0, 0}, {3}));
  ASSERT_FALSE(zero);
  EXPECT_TRUE(zero.error().is<AssetError::MixDecryptionError>());
}

TEST(MixCrypto, HalfNotBelowTheModulusContributesOne) {
  std::vector<std::uint8_t> block(80, 0);
  std::fill(block.begin(), block.begin() + 40, 0xFF);  // above any 320-bit modulus
  auto key = extract_blowfish_key(block, mix_test::test_key().material());
  ASSERT_TRUE(key);
  // Each half yields 39 key bytes, lowest byte first, so the value one is a 1 followed by 38
  // zeros. The second half begins at index 39, and only 17 of its bytes fit in the key's 56.
  EXPECT_EQ((*key)[0], 1);
  for (int i = 1; i < 39; ++i) EXPECT_EQ((*key)[i], 0) << i;
  // The second half is zero, which any exponent keeps at zero.
  for (int i = 39; i < 56; ++i) EXPECT_EQ((*key)[i], 0) << i;
}

TEST(MixCrypto, EcbDecipherChecksLengthsAndKeepsBlocksIndependent) {
  const auto key = mix_test::test_blowfish_key();
  std::vector<std::uint8_t> twelve(12);
  auto odd = blowfish_decrypt_ecb(key, twelve);
  ASSERT_FALSE(odd);
  EXPECT_EQ(reason(odd.error()), "Blowfish data length 12 is not a multiple of block size 8");

  std::vector<std::uint8_t> data(8);
  auto short_key = blowfish_decrypt_ecb(std::span(key).first(3), data);
  ASSERT_FALSE(short_key);
  EXPECT_EQ(reason(short_key.error()), "Blowfish key length 3 is not 4 to 56 bytes");

  // Zero is a multiple of 8, so empty data succeeds with nothing to do.
  std::vector<std::uint8_t> empty;
  EXPECT_TRUE(blowfish_decrypt_ecb(key, empty));

  std::vector<std::uint8_t> plain = {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<std::uint8_t> data2 = plain;
  mix_test::blowfish_encrypt_ecb(key, data2);
  // Two equal plain blocks give equal cipher blocks only when no block feeds into the next, so
  // this shows that there is no chaining.
  EXPECT_TRUE(std::equal(data2.begin(), data2.begin() + 8, data2.begin() + 8));
  ASSERT_TRUE(blowfish_decrypt_ecb(key, data2));
  EXPECT_EQ(data2, plain);
}

}  // namespace
