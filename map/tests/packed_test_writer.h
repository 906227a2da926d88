#pragma once

// Builds packed map sections for tests: block streams from hand-made blocks
// or the system's own chunk compressors, their base64 text, and map INI
// text holding that text on numbered lines.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rules/ini_parser/file.h"
#include "util/base64.h"

namespace packed_test {

using Bytes = std::vector<std::uint8_t>;

inline void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

inline void put_u16(Bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// A block with the sizes given and `data` as its compressed bytes.
inline Bytes raw_block(std::uint32_t compressed, std::uint32_t uncompressed, const Bytes& data = {}) {
  Bytes out;
  put_u16(out, compressed);
  put_u16(out, uncompressed);
  append(out, data);
  return out;
}

// One 11-byte cell record.
inline Bytes cell_record(std::int16_t x, std::int16_t y, std::int32_t tile, std::uint8_t sub_tile = 0,
                         std::uint8_t level = 0, std::uint8_t ice = 0) {
  Bytes out;
  out.reserve(11);  // g++ 12 misreads the growth of an empty vector here (-Wstringop-overread)
  put_u16(out, static_cast<std::uint16_t>(x));
  put_u16(out, static_cast<std::uint16_t>(y));
  const auto t = static_cast<std::uint32_t>(tile);
  put_u16(out, t & 0xFFFF);
  put_u16(out, t >> 16);
  out.push_back(sub_tile);
  out.push_back(level);
  out.push_back(ice);
  return out;
}

// INI text of a section whose numbered lines hold `text`, 76 characters a
// line.
inline std::string packed_section(std::string_view section, std::string_view text) {
  std::string out = "[" + std::string(section) + "]\n";
  for (std::size_t at = 0, line = 1; at < text.size(); at += 76, ++line)
    out += std::to_string(line) + "=" + std::string(text.substr(at, 76)) + "\n";
  return out;
}

inline std::string packed_section(std::string_view section, const Bytes& stream) {
  return packed_section(section, util::base64::base64_encode(stream));
}

inline rules::ini_parser::IniFile ini(std::string_view text) {
  auto parsed = rules::ini_parser::IniFile::from_str(text);
  if (!parsed) std::abort();
  return std::move(*parsed);
}

}  // namespace packed_test
