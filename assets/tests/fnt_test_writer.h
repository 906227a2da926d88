/*
 * Turns a FontLayout into the bytes of an FNT file: a 28-byte header, a table of 65536 two-byte
 * glyph numbers, then the glyph records back to back.
 */
#pragma once

// Builders of small FNT files for the tests and the fuzz seeds.

#include <cstdint>
#include <vector>

#include "assets/fnt_file.h"
#include "test_support/capture_log.h"
#include "util/sha256.h"

namespace fnt_test {

using assets::fnt_file::FntFile;
using Bytes = std::vector<std::uint8_t>;

inline void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

struct FontLayout {
  std::uint32_t bytes_per_row = 1;
  std::uint32_t bitmap_rows = 2;
  // Unset, it becomes bytes_per_row × bitmap_rows + 1, so the defaults give 1 × 2 + 1 = 3.
  std::optional<std::uint32_t> stride = std::nullopt;
  std::uint32_t cell_height = 10;
  std::vector<Bytes> records{};                                // width byte and bitmap, padded to the stride
  std::vector<std::pair<std::uint32_t, std::uint16_t>> map{};  // code point, glyph number
};

inline Bytes write_fnt(const FontLayout& f) {
  const std::uint32_t stride = f.stride.value_or(f.bytes_per_row * f.bitmap_rows + 1);
  // 28 + 2 × 65536 = 131100 zeroed bytes. Unmapped code points keep glyph 0, and a map entry must
  // stay below 65536 to land inside the table.
  Bytes out(131100);
  out[0] = 'f';
  out[1] = 'o';
  out[2] = 'n';
  out[3] = 'T';
  put32(out, 8, f.bytes_per_row);
  put32(out, 12, f.bitmap_rows);
  put32(out, 16, f.cell_height);
  put32(out, 20, static_cast<std::uint32_t>(f.records.size()));
  put32(out, 24, stride);
  for (const auto& [cp, n] : f.map) {
    out[28 + 2 * cp] = static_cast<std::uint8_t>(n);
    out[28 + 2 * cp + 1] = static_cast<std::uint8_t>(n >> 8);
  }
  for (Bytes record : f.records) {
    // Zero-fills a short record and cuts a long one.
    record.resize(stride, 0);
    out.insert(out.end(), record.begin(), record.end());
  }
  return out;
}

}  // namespace fnt_test
