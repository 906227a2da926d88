/*
 * Computes a table-driven CRC-32 whose last incomplete group of four bytes is padded before the
 * final inversion. Both entry points start from all ones, take whole words through step8 and the
 * remaining bytes through step, then call finish. The tables are built at compile time and never
 * change, so calls share no mutable state.
 */
#include "rules/ini_parser/name_crc.h"

#include <array>
#include <cstring>

namespace rules::ini_parser::detail {
namespace {

using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr Tables make_tables() {
  Tables tables{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    tables[0][i] = c;
  }
  for (std::size_t t = 1; t < 8; ++t) {
    for (std::uint32_t i = 0; i < 256; ++i) {
      const std::uint32_t previous = tables[t - 1][i];
      // Table t holds the effect of a byte followed by t zero bytes, which lets step8 combine
      // eight lookups by XOR.
      tables[t][i] = tables[0][previous & 0xFF] ^ (previous >> 8);
    }
  }
  return tables;
}

constexpr Tables kTables = make_tables();

inline std::uint32_t step(std::uint32_t crc, std::uint8_t byte) { return kTables[0][(crc ^ byte) & 0xFF] ^ (crc >> 8); }

// Eight bytes at once (slicing by eight; the tables assume little-endian
// words, as every target is).
inline std::uint32_t step8(std::uint32_t crc, std::uint64_t word) {
  const std::uint32_t low = static_cast<std::uint32_t>(word) ^ crc;
  const auto high = static_cast<std::uint32_t>(word >> 32);
  return kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^ kTables[5][(low >> 16) & 0xFF] ^
         kTables[4][low >> 24] ^ kTables[3][high & 0xFF] ^ kTables[2][(high >> 8) & 0xFF] ^
         kTables[1][(high >> 16) & 0xFF] ^ kTables[0][high >> 24];
}

// The engine's padding of a last incomplete group of four, and the final
// inversion.
std::uint32_t finish(std::uint32_t crc, const std::uint8_t* bytes, std::size_t length) {
  if (length == 0) return 0;
  const std::size_t partial = length % 4;
  if (partial != 0) {
    // Six bytes leave 2 over: the count 2 is hashed, then bytes[4] once, making eight steps. With
    // 3 over, only the count is added.
    crc = step(crc, static_cast<std::uint8_t>(partial));
    const std::uint8_t fill = bytes[length - partial];
    for (std::size_t i = 0; i < 3 - partial; ++i) crc = step(crc, fill);
  }
  return ~crc;
}

}  // namespace

std::optional<std::uint32_t> engine_crc_ascii(const std::uint8_t* bytes, std::size_t length) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
  std::uint32_t crc = 0xFFFFFFFFu;
  std::size_t at = 0;
  while (at + 8 <= length) {
    std::uint64_t word;
    std::memcpy(&word, bytes + at, 8);
    // The word is left unhashed; the byte loop finds out whether a NUL ends the name or a byte
    // from 0x80 refuses it.
    if ((((word - kOnes) & ~word) | word) & kHighBits) break;
    crc = step8(crc, word);
    at += 8;
  }
  for (; at < length; ++at) {
    if (bytes[at] == 0) break;
    if (bytes[at] >= 0x80) return std::nullopt;
    crc = step(crc, bytes[at]);
  }
  // `at` is the length before the NUL, so the padding ignores what follows; a leading NUL gives 0.
  return finish(crc, bytes, at);
}

std::uint32_t engine_crc(const std::uint8_t* bytes, std::size_t length) {
  if (length == 0) return 0;
  std::uint32_t crc = 0xFFFFFFFFu;
  const std::uint8_t* p = bytes;
  std::size_t rest = length;
  while (rest >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    crc = step8(crc, word);
    p += 8;
    rest -= 8;
  }
  while (rest-- > 0) crc = step(crc, *p++);
  return finish(crc, bytes, length);
}

}  // namespace rules::ini_parser::detail
