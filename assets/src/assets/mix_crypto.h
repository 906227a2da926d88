#pragma once

// The two steps of an enciphered MIX index: the 80-byte key block yields a
// 56-byte Blowfish key through a public-key (RSA) step, and the index is
// deciphered with Blowfish in ECB mode.
//
// The public key material is a setting, not a constant of the program: an
// archive with an enciphered index cannot be read until it is configured.

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <vector>

#include "assets/error.h"

namespace assets::mix_crypto {

// The public modulus and exponent that decode MIX key blocks, both as
// little-endian unsigned integers. Empty by default; copies share the bytes.
class MixKeyMaterial {
 public:
  MixKeyMaterial() = default;
  MixKeyMaterial(std::vector<std::uint8_t> modulus_le, std::vector<std::uint8_t> exponent_le);

  bool empty() const { return parts_ == nullptr; }
  std::span<const std::uint8_t> modulus_le() const;
  std::span<const std::uint8_t> exponent_le() const;

 private:
  struct Parts {
    std::vector<std::uint8_t> modulus;
    std::vector<std::uint8_t> exponent;
  };
  std::shared_ptr<const Parts> parts_;
};

inline constexpr std::size_t kKeyBlockSize = 80;
inline constexpr std::size_t kBlowfishKeySize = 56;
inline constexpr std::size_t kBlockSize = 8;

using BlowfishKey = std::array<std::uint8_t, kBlowfishKeySize>;

// The Blowfish key of a key block: each 40-byte half, read little-endian, is
// raised to the public exponent modulo the modulus (a half not below the
// modulus gives 1); key bytes 0-38 come from the first result, 39-55 from the
// second. `MixDecryptionError` for a short block or missing key material.
std::expected<BlowfishKey, AssetError> extract_blowfish_key(std::span<const std::uint8_t> key_block,
                                                            const MixKeyMaterial& material);

// Deciphers whole 8-byte blocks in place, each on its own (ECB).
std::expected<void, AssetError> blowfish_decrypt_ecb(std::span<const std::uint8_t> key, std::span<std::uint8_t> data);

}  // namespace assets::mix_crypto
