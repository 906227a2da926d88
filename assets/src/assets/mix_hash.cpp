/*
 * Computes table-driven CRC-32 checksums of names and of raw bytes. Bytes go one at a time through
 * the same step over a table built at compile time. The name hash and the engine checksum share
 * one padding routine and differ in the byte mapping, while the plain CRC skips the padding.
 */
#include "assets/mix_hash.h"

#include <array>

#include "util/ascii.h"

namespace assets::mix_hash {
namespace {

constexpr std::array<std::uint32_t, 256> make_table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    // Handles one bit per round, lowest first; the polynomial is mixed in when the bit shifted out
    // is 1.
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = make_table();

inline std::uint32_t step(std::uint32_t crc, std::uint8_t byte) { return kCrcTable[(crc ^ byte) & 0xFF] ^ (crc >> 8); }

inline std::uint8_t upper(std::uint8_t b) {
  return static_cast<std::uint8_t>(util::ascii::to_upper(static_cast<char>(b)));
}

// The padded checksum over bytes mapped through `map`, without a copy.
template <class Map>
std::uint32_t padded_crc(const std::uint8_t* bytes, std::size_t length, Map map) {
  if (length == 0) return 0;
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < length; ++i) crc = step(crc, map(bytes[i]));
  const std::size_t rest = length % 4;
  if (rest != 0) {
    // For "rules.ini", 9 bytes leave rest 1: a byte of value 1 and two copies of the mapped ninth
    // byte, 'I', bring the total to 12.
    crc = step(crc, static_cast<std::uint8_t>(rest));
    const std::uint8_t fill = map(bytes[length - rest]);
    for (std::size_t i = 0; i < 3 - rest; ++i) crc = step(crc, fill);
  }
  return ~crc;
}

}  // namespace

std::uint32_t mix_hash(std::string_view name) {
  return padded_crc(reinterpret_cast<const std::uint8_t*>(name.data()), name.size(), upper);
}

std::uint32_t crc_engine(std::span<const std::uint8_t> bytes) {
  return padded_crc(bytes.data(), bytes.size(), [](std::uint8_t b) { return b; });
}

std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return 0;
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::uint8_t b : bytes) crc = step(crc, b);
  return ~crc;
}

}  // namespace assets::mix_hash
