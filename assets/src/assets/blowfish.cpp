/*
 * Builds the cipher's key state and then enciphers or deciphers 64-bit blocks with it. create
 * mixes the key into the P-array, then runs encrypt on its own half-built state to replace the
 * P-array and the boxes. decrypt_block undoes encrypt by taking the P words in reverse order.
 */
#include "assets/blowfish.h"

#include <tuple>

#include "assets/blowfish_tables.h"

namespace assets::blowfish {

std::optional<Blowfish> Blowfish::create(std::span<const std::uint8_t> key) {
  if (key.size() < 4 || key.size() > 56) return std::nullopt;
  Blowfish cipher;
  cipher.p_ = blowfish_tables::kInitialP;
  cipher.s_ = blowfish_tables::kInitialS;
  // The key is read as a ring over 72 bytes (18 words of 4), so a 4-byte key gives the same data
  // for every word and a 56-byte key starts over after 14 words.
  std::size_t at = 0;
  for (std::uint32_t& word : cipher.p_) {
    std::uint32_t data = 0;
    for (int i = 0; i < 4; ++i) {
      data = (data << 8) | key[at];
      at = (at + 1) % key.size();
    }
    word ^= data;
  }
  // The halves carry over from step to step and on into the boxes, and each encrypt sees the words
  // already replaced, so the order of these loops decides the result.
  std::uint32_t left = 0;
  std::uint32_t right = 0;
  for (std::size_t i = 0; i < cipher.p_.size(); i += 2) {
    std::tie(left, right) = cipher.encrypt(left, right);
    cipher.p_[i] = left;
    cipher.p_[i + 1] = right;
  }
  for (auto& box : cipher.s_) {
    for (std::size_t i = 0; i < box.size(); i += 2) {
      std::tie(left, right) = cipher.encrypt(left, right);
      box[i] = left;
      box[i + 1] = right;
    }
  }
  return cipher;
}

std::pair<std::uint32_t, std::uint32_t> Blowfish::encrypt(std::uint32_t left, std::uint32_t right) const {
  for (int i = 0; i < 16; ++i) {
    left ^= p_[i];
    right ^= round(left);
    std::swap(left, right);
  }
  std::swap(left, right);
  right ^= p_[16];
  left ^= p_[17];
  return {left, right};
}

void Blowfish::decrypt_block(std::span<std::uint8_t, 8> block) const {
  auto load = [&](int at) {
    return (std::uint32_t{block[at]} << 24) | (std::uint32_t{block[at + 1]} << 16) |
           (std::uint32_t{block[at + 2]} << 8) | std::uint32_t{block[at + 3]};
  };
  auto store = [&](int at, std::uint32_t v) {
    block[at] = static_cast<std::uint8_t>(v >> 24);
    block[at + 1] = static_cast<std::uint8_t>(v >> 16);
    block[at + 2] = static_cast<std::uint8_t>(v >> 8);
    block[at + 3] = static_cast<std::uint8_t>(v);
  };
  std::uint32_t left = load(0);
  std::uint32_t right = load(4);
  for (int i = 17; i > 1; --i) {
    left ^= p_[i];
    right ^= round(left);
    std::swap(left, right);
  }
  std::swap(left, right);
  right ^= p_[1];
  left ^= p_[0];
  store(0, left);
  store(4, right);
}

}  // namespace assets::blowfish
