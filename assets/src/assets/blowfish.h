#pragma once

// The published Blowfish cipher: 16 rounds on 64-bit blocks whose halves are
// read and written most significant byte first.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

namespace assets::blowfish {

class Blowfish {
 public:
  // A cipher keyed with 4 to 56 bytes; any other length gives nothing.
  static std::optional<Blowfish> create(std::span<const std::uint8_t> key);

  // Deciphers one 8-byte block in place.
  void decrypt_block(std::span<std::uint8_t, 8> block) const;

  // Enciphers the two halves of a block (the key schedule's step).
  std::pair<std::uint32_t, std::uint32_t> encrypt(std::uint32_t left, std::uint32_t right) const;

 private:
  Blowfish() = default;
  std::uint32_t round(std::uint32_t x) const {
    return ((s_[0][x >> 24] + s_[1][(x >> 16) & 0xFF]) ^ s_[2][(x >> 8) & 0xFF]) + s_[3][x & 0xFF];
  }

  std::array<std::uint32_t, 18> p_{};
  std::array<std::array<std::uint32_t, 256>, 4> s_{};
};

}  // namespace assets::blowfish
