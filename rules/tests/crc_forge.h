#pragma once

// Names with equal INI name CRCs, made by appending four bytes that steer the
// CRC-32 register to a chosen value (names of a multiple of four bytes get no
// padding from the engine's CRC).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace rules_test {

inline const std::array<std::uint32_t, 256>& crc_table() {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  return table;
}

inline std::uint32_t crc_register(std::string_view bytes) {
  std::uint32_t reg = 0xFFFFFFFFu;
  for (unsigned char b : bytes) reg = crc_table()[(reg ^ b) & 0xFF] ^ (reg >> 8);
  return reg;
}

// `prefix` (a multiple of four bytes) followed by four bytes that give the
// CRC register `target` at the end.
inline std::string forge(std::string_view prefix, std::uint32_t target) {
  const auto& table = crc_table();
  std::array<std::uint8_t, 4> index{};
  std::uint32_t reg = target;
  for (int j = 3; j >= 0; --j) {
    for (std::uint32_t i = 0; i < 256; ++i) {
      if ((table[i] >> 24) == (reg >> 24)) {
        index[static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(i);
        break;
      }
    }
    reg = (reg ^ table[index[static_cast<std::size_t>(j)]]) << 8;
  }
  std::string out(prefix);
  std::uint32_t state = crc_register(prefix);
  for (std::uint8_t k : index) {
    const auto byte = static_cast<std::uint8_t>((state ^ k) & 0xFF);
    out.push_back(static_cast<char>(byte));
    state = table[k] ^ (state >> 8);
  }
  return out;
}

// Two ASCII names of eight bytes, different, with one INI name CRC; the
// forged bytes avoid what an INI line cannot hold in a key.
inline std::pair<std::string, std::string> colliding_ascii_names() {
  const std::string first = "Key1Abcd";
  const std::uint32_t target = crc_register(first);
  for (int i = 0; i < 100000; ++i) {
    std::string prefix = std::to_string(1000 + i);
    std::string second = forge(prefix, target);
    bool usable = second != first;
    for (unsigned char c : second) {
      if (c < 0x21 || c > 0x7E || c == '=' || c == ';' || c == '[' || c == ']') usable = false;
    }
    if (usable) return {first, second};
  }
  return {first, first};
}

}  // namespace rules_test
