/*
 * Lays out sprite files byte by byte so that tests control each field, including invalid ones. A
 * test fills in frame layouts, optionally encodes pixels into rows, and the writer places headers
 * first and data behind them. Nothing is validated here, since broken files are wanted too.
 */
#pragma once

// Builders of small SHP files for the tests and the fuzz seeds.

#include <cstdint>
#include <vector>

#include "assets/shp_file.h"

namespace shp_test {

using assets::shp_file::FrameBounds;
using assets::shp_file::ShpFile;
using Bytes = std::vector<std::uint8_t>;

// Stores the low byte first. The two bytes must already exist, because the vector is indexed and
// not grown.
inline void put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// RLE-zero encoding of one frame, rows of (length, bytes).
inline Bytes rle_encode(const Bytes& pixels, std::uint16_t width, std::uint16_t height) {
  Bytes out;
  for (std::size_t y = 0; y < height; ++y) {
    Bytes row;
    for (std::size_t x = 0; x < width;) {
      const std::uint8_t p = pixels[y * width + x];
      if (p != 0) {
        row.push_back(p);
        ++x;
        continue;
      }
      // A run is stored as a zero and a one-byte count, so it stops at 255: 300 zeros become runs
      // of 255 and 45. It also stops at the row end, as rows are encoded separately.
      std::size_t run = 0;
      while (x < width && pixels[y * width + x] == 0 && run < 255) ++run, ++x;
      row.push_back(0);
      row.push_back(static_cast<std::uint8_t>(run));
    }
    // The stored length includes its own two bytes and must fit in 16 bits.
    const std::size_t n = row.size() + 2;
    out.push_back(static_cast<std::uint8_t>(n));
    out.push_back(static_cast<std::uint8_t>(n >> 8));
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

// One frame as it will be stored. The defaults let a test name only the fields it cares about.
struct FrameLayout {
  std::int16_t x = 0, y = 0;
  std::uint16_t width = 0, height = 0;
  std::uint8_t flags = 0;
  std::array<std::uint8_t, 3> radar{};
  Bytes data{};                              // stored frame data
  std::optional<std::uint32_t> offset = {};  // forced data offset
};

// Writes an SHP(v2) file; frame data follow the headers in order.
inline Bytes write_shp(std::uint16_t width, std::uint16_t height, const std::vector<FrameLayout>& frames) {
  // Reserves all headers as zeros, so fields that are not set below read as zero and the first
  // data byte lands right behind them.
  Bytes out(8 + 24 * frames.size());
  put16(out, 2, width);
  put16(out, 4, height);
  put16(out, 6, static_cast<std::uint16_t>(frames.size()));
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const FrameLayout& f = frames[i];
    const std::size_t h = 8 + 24 * i;
    put16(out, h, static_cast<std::uint16_t>(f.x));
    put16(out, h + 2, static_cast<std::uint16_t>(f.y));
    put16(out, h + 4, f.width);
    put16(out, h + 6, f.height);
    out[h + 8] = f.flags;
    out[h + 12] = f.radar[0];
    out[h + 13] = f.radar[1];
    out[h + 14] = f.radar[2];
    // The current end of the file is where this frame's data are about to be appended. A frame
    // without data gets offset 0, and a forced offset replaces either value while any data are
    // still written.
    std::uint32_t offset = f.data.empty() ? 0 : static_cast<std::uint32_t>(out.size());
    if (f.offset) offset = *f.offset;
    put32(out, h + 20, offset);
    out.insert(out.end(), f.data.begin(), f.data.end());
  }
  return out;
}

inline Bytes sample_pixels(std::uint16_t w, std::uint16_t h) {
  Bytes p(static_cast<std::size_t>(w) * h);
  // Zeros at multiples of 5 and 7 give single zeros and short runs, such as indices 14 and 15.
  // Other values are i * 13 cut to a byte: index 1 gives 13.
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = (i % 5 == 0 || i % 7 == 0) ? 0 : static_cast<std::uint8_t>(i * 13);
  return p;
}

}  // namespace shp_test
