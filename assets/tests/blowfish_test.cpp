/*
 * Checks the Blowfish cipher in three ways: known key, plaintext and ciphertext triples run in
 * both directions, key sizes at the edges of the accepted range, and starting tables recomputed
 * from pi. The vector test exercises the cipher as a whole, while the pi test compares the table
 * constants word by word, so a wrong constant is reported at its own index.
 */
#include "assets/blowfish.h"

#include <openssl/bn.h>

#include <gtest/gtest.h>

#include "assets/blowfish_tables.h"

namespace {

using Block = std::array<std::uint8_t, 8>;

// Splits the value most significant byte first: i = 0 shifts by 56, so 0x0123456789ABCDEF becomes
// 01, 23, 45 and so on to EF.
Block block_of(std::uint64_t v) {
  Block b{};
  for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(v >> (56 - 8 * i));
  return b;
}

TEST(Blowfish, ReproducesThePublishedTestVectors) {
  struct Case {
    std::uint64_t key, plain, cipher;
  };
  const Case cases[] = {
      {0x0000000000000000, 0x0000000000000000, 0x4EF997456198DD78},
      {0xFFFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF, 0x51866FD5B85ECB8A},
      {0x3000000000000000, 0x1000000000000001, 0x7D856F9A613063F2},
      {0x1111111111111111, 0x1111111111111111, 0x2466DD878B963C9D},
      {0x0123456789ABCDEF, 0x1111111111111111, 0x61F9C3802281B096},
      {0xFEDCBA9876543210, 0x0123456789ABCDEF, 0x0ACEAB0FC6A0A28D},
  };
  for (const Case& c : cases) {
    const Block key = block_of(c.key);
    auto cipher = assets::blowfish::Blowfish::create(key);
    ASSERT_TRUE(cipher);
    // The high 32 bits go in as the left half, and the result is joined in the same order;
    // swapping either side would break the comparison.
    auto [l, r] = cipher->encrypt(static_cast<std::uint32_t>(c.plain >> 32), static_cast<std::uint32_t>(c.plain));
    EXPECT_EQ((std::uint64_t{l} << 32) | r, c.cipher);
    Block data = block_of(c.cipher);
    cipher->decrypt_block(data);
    EXPECT_EQ(data, block_of(c.plain));
  }
}

TEST(Blowfish, KeyLengthsOutsideFourToFiftySixAreRefused) {
  std::array<std::uint8_t, 57> key{};
  // The array is one byte longer than the longest accepted key, so the unsliced array below serves
  // as the 57-byte case.
  EXPECT_FALSE(assets::blowfish::Blowfish::create(std::span(key).first(3)));
  EXPECT_TRUE(assets::blowfish::Blowfish::create(std::span(key).first(4)));
  EXPECT_TRUE(assets::blowfish::Blowfish::create(std::span(key).first(56)));
  EXPECT_FALSE(assets::blowfish::Blowfish::create(key));
}

// The initial state is the fractional hexadecimal digits of pi, computed here
// with Machin's formula pi = 16 atan(1/5) - 4 atan(1/239).
TEST(Blowfish, InitialTablesAreTheHexDigitsOfPi) {
  constexpr int kWords = 18 + 4 * 256;
  // The 64 extra low bits absorb the error of the truncating divisions below, which would
  // otherwise reach the last table words.
  constexpr int kBits = kWords * 32 + 64;
  BN_CTX* ctx = BN_CTX_new();
  auto atan_inv = [&](BN_ULONG x) {
    BIGNUM* total = BN_new();
    BIGNUM* term = BN_new();
    BIGNUM* part = BN_new();
    BN_zero(total);
    BN_one(term);
    BN_lshift(term, term, kBits);
    BN_div_word(term, x);
    // Sums 1/(n * x^n) for odd n with alternating signs, scaled by 2^kBits. The term shrinks by x
    // * x each round until integer division makes it zero, which ends the loop.
    for (BN_ULONG n = 1, sign = 0; !BN_is_zero(term); n += 2, sign ^= 1) {
      BN_copy(part, term);
      BN_div_word(part, n);
      if (sign) {
        BN_sub(total, total, part);
      } else {
        BN_add(total, total, part);
      }
      BN_div_word(term, x * x);
    }
    BN_free(term);
    BN_free(part);
    return total;
  };
  BIGNUM* a = atan_inv(5);
  BIGNUM* b = atan_inv(239);
  BIGNUM* pi = BN_new();
  BN_mul_word(a, 16);
  BN_mul_word(b, 4);
  BN_sub(pi, a, b);
  BN_mask_bits(pi, kBits);  // drop the integer part 3
  BN_rshift(pi, pi, 64);    // and the guard bits
  std::vector<std::uint8_t> digits(kWords * 4);
  // Padding to the full size keeps any leading zero bytes, so word i stays at byte 4 * i.
  BN_bn2binpad(pi, digits.data(), static_cast<int>(digits.size()));
  auto word = [&](int i) {
    return (std::uint32_t{digits[4 * i]} << 24) | (std::uint32_t{digits[4 * i + 1]} << 16) |
           (std::uint32_t{digits[4 * i + 2]} << 8) | std::uint32_t{digits[4 * i + 3]};
  };
  for (int i = 0; i < 18; ++i) EXPECT_EQ(assets::blowfish_tables::kInitialP[i], word(i)) << i;
  for (int s = 0; s < 4; ++s) {
    // The S words follow the 18 P words without a gap: s = 1, i = 0 reads word 274.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(assets::blowfish_tables::kInitialS[s][i], word(18 + 256 * s + i));
  }
  BN_free(a), BN_free(b), BN_free(pi);
  BN_CTX_free(ctx);
}

}  // namespace
