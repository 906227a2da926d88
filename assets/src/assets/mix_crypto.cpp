/*
 * Turns a key block into a Blowfish key through OpenSSL big-number arithmetic and deciphers data
 * in place with such a key. The key material and the key block go into the extraction, and the 56
 * bytes it returns serve as the key for the decryption. Neither function keeps state between
 * calls, and both report failure as a MixDecryptionError. Smart pointers own the big numbers and
 * their context, so early returns release them.
 */
#include "assets/mix_crypto.h"

#include <openssl/bn.h>

#include <algorithm>

#include <fmt/format.h>

#include "assets/blowfish.h"

namespace assets::mix_crypto {

// Two empty vectors still give a non-null parts_, so empty() is false for them; the zero-modulus
// check in extract_blowfish_key then refuses such material.
MixKeyMaterial::MixKeyMaterial(std::vector<std::uint8_t> modulus_le, std::vector<std::uint8_t> exponent_le)
    : parts_(std::make_shared<const Parts>(Parts{std::move(modulus_le), std::move(exponent_le)})) {}

// The span points into the shared Parts, so it is valid while some copy of this material is alive.
std::span<const std::uint8_t> MixKeyMaterial::modulus_le() const {
  if (parts_ == nullptr) return {};
  return parts_->modulus;
}

std::span<const std::uint8_t> MixKeyMaterial::exponent_le() const {
  if (parts_ == nullptr) return {};
  return parts_->exponent;
}

namespace {

constexpr std::size_t kHalf = kKeyBlockSize / 2;

AssetError decryption_error(std::string reason) { return AssetError::MixDecryptionError{std::move(reason)}; }

struct BnDeleter {
  void operator()(BIGNUM* n) const { BN_free(n); }
};
struct BnCtxDeleter {
  void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
using Bn = std::unique_ptr<BIGNUM, BnDeleter>;

Bn from_le(std::span<const std::uint8_t> bytes) {
  return Bn(BN_lebin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
}

}  // namespace

std::expected<BlowfishKey, AssetError> extract_blowfish_key(std::span<const std::uint8_t> key_block,
                                                            const MixKeyMaterial& material) {
  if (key_block.size() < kKeyBlockSize) {
    return std::unexpected(
        decryption_error(fmt::format("RSA key block too small: {} bytes (need {})", key_block.size(), kKeyBlockSize)));
  }
  if (material.empty()) {
    return std::unexpected(
        decryption_error("RSA key material for enciphered MIX indexes is not configured (set [assets] mix_key_modulus "
                         "and mix_key_exponent in config.toml)"));
  }
  Bn modulus = from_le(material.modulus_le());
  Bn exponent = from_le(material.exponent_le());
  std::unique_ptr<BN_CTX, BnCtxDeleter> context(BN_CTX_new());
  if (!modulus || !exponent || !context) return std::unexpected(decryption_error("out of memory for RSA key block"));
  // With a zero modulus no half would compare below it, so both would take the branch that gives 1
  // and a meaningless key would be returned without an error.
  if (BN_is_zero(modulus.get())) return std::unexpected(decryption_error("the configured RSA modulus is zero"));

  BlowfishKey key{};
  // 39 + 17 = 56, so the two halves fill the key exactly.
  constexpr std::size_t kTake[2] = {39, 17};
  std::size_t written = 0;
  for (std::size_t half = 0; half < 2; ++half) {
    Bn cipher = from_le(key_block.subspan(half * kHalf, kHalf));
    Bn plain(BN_new());
    if (!cipher || !plain) return std::unexpected(decryption_error("out of memory for RSA key block"));
    if (BN_cmp(cipher.get(), modulus.get()) < 0) {
      if (BN_mod_exp(plain.get(), cipher.get(), exponent.get(), modulus.get(), context.get()) != 1) {
        return std::unexpected(decryption_error("RSA key block could not be decoded"));
      }
    } else {
      BN_one(plain.get());
    }
    // Little-endian, zero-padded to the modulus's width; only the low bytes are kept.
    const std::size_t width = std::max<std::size_t>(kTake[half], static_cast<std::size_t>(BN_num_bytes(plain.get())));
    // The width is at least the bytes taken, so the copy below stays in range: a result of 1 in
    // the first half gives a 39-byte buffer holding 1 and then 38 zeros.
    std::vector<std::uint8_t> bytes(width);
    if (BN_bn2lebinpad(plain.get(), bytes.data(), static_cast<int>(bytes.size())) < 0) {
      return std::unexpected(decryption_error("RSA key block could not be decoded"));
    }
    std::copy_n(bytes.begin(), kTake[half], key.begin() + static_cast<std::ptrdiff_t>(written));
    written += kTake[half];
  }
  return key;
}

std::expected<void, AssetError> blowfish_decrypt_ecb(std::span<const std::uint8_t> key, std::span<std::uint8_t> data) {
  if (data.size() % kBlockSize != 0) {
    return std::unexpected(decryption_error(
        fmt::format("Blowfish data length {} is not a multiple of block size {}", data.size(), kBlockSize)));
  }
  auto cipher = blowfish::Blowfish::create(key);
  if (!cipher) {
    return std::unexpected(decryption_error(fmt::format("Blowfish key length {} is not 4 to 56 bytes", key.size())));
  }
  // The length check above ensures that 8 bytes are left at each step; empty data passes it and
  // skips the loop.
  for (std::size_t at = 0; at < data.size(); at += kBlockSize) {
    cipher->decrypt_block(data.subspan(at).first<kBlockSize>());
  }
  return {};
}

}  // namespace assets::mix_crypto
