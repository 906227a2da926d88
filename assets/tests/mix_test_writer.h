/*
 * Turns a Layout into archive bytes for the tests. pack builds a Layout from named files, a test
 * may then alter it, and write serialises header, index and body in the chosen form. For an
 * enciphered index, write makes a fixed Blowfish key, wraps it with the private half of test_key
 * and enciphers the padded index with it. A reader given test_key().material() can undo both
 * steps. The keys come from fixed inputs, so equal layouts give equal bytes.
 */
#pragma once

// Test-side MIX writer: archives in the three header forms, with an RSA-style
// key pair of the tests' own for enciphered indexes.

#include <openssl/bn.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/blowfish.h"
#include "assets/mix_archive.h"
#include "assets/mix_crypto.h"
#include "assets/mix_hash.h"
#include "util/sha1.h"

namespace mix_test {

using Bytes = std::vector<std::uint8_t>;

inline void put_u16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put_u32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline Bytes text_bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// A 320-bit modulus of two primes found deterministically, the public
// exponent 65537 and its private inverse.
class TestRsaKey {
 public:
  // ctx_ must exist before next_prime_from runs, since the prime test and the multiplications use
  // it as scratch space. The private exponent is the inverse of 65537 modulo (p-1)(q-1), so
  // encipher and the public exponent undo each other.
  TestRsaKey() {
    ctx_ = BN_CTX_new();
    n_ = BN_new();
    d_ = BN_new();
    e_ = BN_new();
    BN_set_word(e_, 65537);
    BIGNUM* p = next_prime_from(159, 150, 1);
    BIGNUM* q = next_prime_from(159, 140, 7);
    BN_mul(n_, p, q, ctx_);
    BIGNUM* pm1 = BN_dup(p);
    BIGNUM* qm1 = BN_dup(q);
    BN_sub_word(pm1, 1);
    BN_sub_word(qm1, 1);
    BIGNUM* phi = BN_new();
    BN_mul(phi, pm1, qm1, ctx_);
    if (BN_mod_inverse(d_, e_, phi, ctx_) == nullptr) throw std::runtime_error("no inverse");
    BN_free(p), BN_free(q), BN_free(pm1), BN_free(qm1), BN_free(phi);
  }
  ~TestRsaKey() {
    BN_free(n_), BN_free(d_), BN_free(e_);
    BN_CTX_free(ctx_);
  }
  TestRsaKey(const TestRsaKey&) = delete;
  TestRsaKey& operator=(const TestRsaKey&) = delete;

  // Hands out the public half: the modulus in 40 bytes and 65537 as the three bytes 01 00 01. The
  // private exponent stays inside this class.
  assets::mix_crypto::MixKeyMaterial material() const {
    return assets::mix_crypto::MixKeyMaterial(le(n_, 40), le(e_, 3));
  }

  // One 40-byte cipher block: the little-endian value raised to the private exponent.
  std::array<std::uint8_t, 40> encipher(std::span<const std::uint8_t> plain_le) const {
    BIGNUM* m = BN_lebin2bn(plain_le.data(), static_cast<int>(plain_le.size()), nullptr);
    BIGNUM* c = BN_new();
    BN_mod_exp(c, m, d_, n_, ctx_);
    std::array<std::uint8_t, 40> out{};
    // The result can have leading zero bytes, so it is written at a fixed width. A shorter block
    // would shift what follows it in the key block.
    BN_bn2lebinpad(c, out.data(), 40);
    BN_free(m), BN_free(c);
    return out;
  }

  // The 80-byte key block that carries the 56-byte Blowfish key.
  Bytes key_block(const assets::mix_crypto::BlowfishKey& key) const {
    Bytes block;
    // The key is cut at 39 bytes because each plain value must be less than the modulus. 39 bytes
    // stay below 2^312 while the modulus is above 2^318. The second block takes the remaining 56 -
    // 39 = 17 bytes.
    auto first = encipher(std::span(key).first(39));
    auto second = encipher(std::span(key).subspan(39, 17));
    block.insert(block.end(), first.begin(), first.end());
    block.insert(block.end(), second.begin(), second.end());
    return block;
  }

  Bytes modulus_le() const { return le(n_, 40); }

 private:
  // Searches upwards from 2^top_bit + 2^second_bit + add. add must be odd: the steps of 2 then
  // visit odd numbers alone. The caller owns the returned number and must free it.
  BIGNUM* next_prime_from(int top_bit, int second_bit, unsigned add) const {
    BIGNUM* candidate = BN_new();
    BN_zero(candidate);
    BN_set_bit(candidate, top_bit);
    BN_set_bit(candidate, second_bit);
    BN_add_word(candidate, add);
    for (;;) {
      if (BN_check_prime(candidate, ctx_, nullptr) == 1) {
        BIGNUM* pm1 = BN_dup(candidate);
        BN_sub_word(pm1, 1);
        // 65537 is prime, so it has an inverse modulo p-1 exactly when it does not divide p-1.
        // Without this test the constructor could find no private exponent.
        const bool coprime = BN_mod_word(pm1, 65537) != 0;
        BN_free(pm1);
        if (coprime) return candidate;
      }
      BN_add_word(candidate, 2);
    }
  }
  // The width must be large enough for the value. Unused high bytes become zeros at the end of the
  // result.
  static Bytes le(const BIGNUM* v, int width) {
    Bytes out(static_cast<std::size_t>(width));
    BN_bn2lebinpad(v, out.data(), width);
    return out;
  }

  BN_CTX* ctx_;
  BIGNUM* n_;
  BIGNUM* d_;
  BIGNUM* e_;
};

// Built on first use and then shared, since the prime search is slow work to repeat. The const
// methods still use the one ctx_, so calls must not run at the same time.
inline const TestRsaKey& test_key() {
  static const TestRsaKey key;
  return key;
}

inline assets::mix_crypto::BlowfishKey test_blowfish_key() {
  assets::mix_crypto::BlowfishKey key{};
  // The cast keeps the low eight bits: index 0 gives 11, and index 7 gives 270, stored as 14.
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i * 37 + 11);
  return key;
}

// ECB encipherment with the halves written most significant byte first.
inline void blowfish_encrypt_ecb(std::span<const std::uint8_t> key, std::span<std::uint8_t> data) {
  auto cipher = assets::blowfish::Blowfish::create(key);
  // Works in place on whole 8-byte blocks. A shorter tail would stay as plain bytes, so write pads
  // the index before calling.
  for (std::size_t at = 0; at + 8 <= data.size(); at += 8) {
    auto load = [&](std::size_t o) {
      return (std::uint32_t{data[o]} << 24) | (std::uint32_t{data[o + 1]} << 16) | (std::uint32_t{data[o + 2]} << 8) |
             std::uint32_t{data[o + 3]};
    };
    auto [l, r] = cipher->encrypt(load(at), load(at + 4));
    for (int i = 0; i < 4; ++i) {
      data[at + i] = static_cast<std::uint8_t>(l >> (24 - 8 * i));
      data[at + 4 + i] = static_cast<std::uint8_t>(r >> (24 - 8 * i));
    }
  }
}

enum class Header { Classic, Plain, Enciphered };

struct Layout {
  Header header = Header::Plain;
  std::uint16_t flags = 0;                           // bit 1 is set for Enciphered; bit 0 appends the body's SHA-1
  std::vector<assets::mix_archive::MixEntry> index;  // written in this order
  Bytes body;
  // Setting this lets a test state a size that disagrees with the body that follows.
  std::optional<std::uint32_t> stated_body_size;  // defaults to the body's length
};

inline Bytes write(const Layout& layout) {
  Bytes out;
  const std::uint32_t body_size = layout.stated_body_size.value_or(static_cast<std::uint32_t>(layout.body.size()));
  Bytes index;
  // Each entry takes 12 bytes: id, offset and size, each least significant byte first.
  for (const auto& e : layout.index) {
    put_u32(index, static_cast<std::uint32_t>(e.id));
    put_u32(index, e.offset);
    put_u32(index, e.size);
  }
  const auto count = static_cast<std::uint16_t>(layout.index.size());
  std::uint16_t flags = layout.flags;
  switch (layout.header) {
    case Header::Classic:
      put_u16(out, count);
      put_u32(out, body_size);
      out.insert(out.end(), index.begin(), index.end());
      // This form has no flag word, so requested flags are dropped and no digest follows the body.
      flags = 0;
      break;
    case Header::Plain:
      // A zero word stands where the classic form has its file count, and the flag word comes
      // after it.
      put_u16(out, 0);
      put_u16(out, flags);
      put_u16(out, count);
      put_u32(out, body_size);
      out.insert(out.end(), index.begin(), index.end());
      break;
    case Header::Enciphered: {
      flags |= assets::mix_archive::MixArchive::kFlagEnciphered;
      put_u16(out, 0);
      put_u16(out, flags);
      const auto key = test_blowfish_key();
      Bytes block = test_key().key_block(key);
      out.insert(out.end(), block.begin(), block.end());
      Bytes plain;
      put_u16(plain, count);
      put_u32(plain, body_size);
      plain.insert(plain.end(), index.begin(), index.end());
      // Rounds up to whole cipher blocks. One entry makes 6 + 12 = 18 bytes, which become 24.
      plain.resize((plain.size() + 7) & ~std::size_t{7}, 0);
      blowfish_encrypt_ecb(key, plain);
      out.insert(out.end(), plain.begin(), plain.end());
      break;
    }
  }
  out.insert(out.end(), layout.body.begin(), layout.body.end());
  // The digest covers the body alone, not the header or index, and follows it unenciphered.
  if (layout.header != Header::Classic && (flags & assets::mix_archive::MixArchive::kFlagChecksum)) {
    const auto digest = util::sha1::sha1_bytes(layout.body);
    out.insert(out.end(), digest.begin(), digest.end());
  }
  return out;
}

struct File {
  std::string name;
  Bytes bytes;
};

// Files back to back in the given order, indexed by their names' ids.
inline Layout pack(const std::vector<File>& files, Header header = Header::Plain, std::uint16_t flags = 0) {
  Layout layout;
  layout.header = header;
  layout.flags = flags;
  for (const File& f : files) {
    // The entry must be added before the bytes: the body's length at that moment is the file's
    // offset. Files of 9 and 5 bytes get offsets 0 and 9, counted from the start of the body.
    layout.index.push_back({assets::mix_hash::mix_id(f.name), static_cast<std::uint32_t>(layout.body.size()),
                            static_cast<std::uint32_t>(f.bytes.size())});
    layout.body.insert(layout.body.end(), f.bytes.begin(), f.bytes.end());
  }
  return layout;
}

}  // namespace mix_test
