#pragma once

// Test-side ZIP writer: stored and deflated entries with Unix modes, and
// headers that may lie about sizes, checksums or encryption, or local headers
// that disagree with the central directory.

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zip_test {

using Bytes = std::vector<std::uint8_t>;

struct Entry {
  std::string name = {};
  std::string content = {};
  bool deflate = false;
  std::optional<std::uint32_t> unix_mode = std::nullopt;      // full st_mode, written in the external attributes
  std::optional<std::uint32_t> declared_size = std::nullopt;  // defaults to the content's size
  std::optional<std::uint32_t> crc = std::nullopt;            // defaults to the content's CRC-32
  bool encrypted = false;                                     // sets the flag only; the data stays plain
  bool raw = false;  // with `deflate`: the content is written as the compressed data
  // Local header fields that differ from the central record.
  std::optional<std::string> local_name = std::nullopt;
  std::optional<std::uint32_t> local_method = std::nullopt;
  std::optional<std::uint32_t> local_compressed_size = std::nullopt;
  std::optional<std::uint32_t> local_size = std::nullopt;
  std::optional<std::uint32_t> local_crc = std::nullopt;
};

inline void put16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline Bytes raw_deflate(std::string_view content) {
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&stream, content.size()) + 16);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
  stream.avail_in = static_cast<uInt>(content.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

inline std::string write(const std::vector<Entry>& entries) {
  Bytes out;
  Bytes central;
  for (const Entry& e : entries) {
    const Bytes data = e.deflate && !e.raw ? raw_deflate(e.content) : Bytes(e.content.begin(), e.content.end());
    const auto crc = e.crc.value_or(static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(e.content.data()), static_cast<uInt>(e.content.size()))));
    const auto size = e.declared_size.value_or(static_cast<std::uint32_t>(e.content.size()));
    const std::uint32_t flags = 0x800 | (e.encrypted ? 1u : 0u);
    const std::uint32_t method = e.deflate ? 8 : 0;
    const auto offset = static_cast<std::uint32_t>(out.size());

    const std::string& local_name = e.local_name.value_or(e.name);
    put32(out, 0x04034b50);
    put16(out, 20);
    put16(out, flags);
    put16(out, e.local_method.value_or(method));
    put16(out, 0);
    put16(out, 0x21);
    put32(out, e.local_crc.value_or(crc));
    put32(out, e.local_compressed_size.value_or(static_cast<std::uint32_t>(data.size())));
    put32(out, e.local_size.value_or(size));
    put16(out, static_cast<std::uint32_t>(local_name.size()));
    put16(out, 0);
    out.insert(out.end(), local_name.begin(), local_name.end());
    out.insert(out.end(), data.begin(), data.end());

    put32(central, 0x02014b50);
    put16(central, e.unix_mode ? (3u << 8) | 20 : 20);
    put16(central, 20);
    put16(central, flags);
    put16(central, method);
    put16(central, 0);
    put16(central, 0x21);
    put32(central, crc);
    put32(central, static_cast<std::uint32_t>(data.size()));
    put32(central, size);
    put16(central, static_cast<std::uint32_t>(e.name.size()));
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put32(central, e.unix_mode ? *e.unix_mode << 16 : 0);
    put32(central, offset);
    central.insert(central.end(), e.name.begin(), e.name.end());
  }
  const auto central_offset = static_cast<std::uint32_t>(out.size());
  out.insert(out.end(), central.begin(), central.end());
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put32(out, static_cast<std::uint32_t>(central.size()));
  put32(out, central_offset);
  put16(out, 0);
  return std::string(out.begin(), out.end());
}

// Copies of `entry` whose local header disagrees with the central record in
// one field each, named by the field.
inline std::vector<std::pair<std::string, Entry>> local_header_lies(const Entry& entry) {
  std::vector<std::pair<std::string, Entry>> out(5, {std::string(), entry});
  out[0].first = "name";
  out[0].second.local_name = entry.name + "x";
  out[1].first = "method";
  out[1].second.local_method = entry.deflate ? 0 : 8;
  out[2].first = "compressed size";
  out[2].second.local_compressed_size = 1;
  out[3].first = "size";
  out[3].second.local_size = 1;
  out[4].first = "CRC-32";
  out[4].second.local_crc = 1;
  return out;
}

}  // namespace zip_test
