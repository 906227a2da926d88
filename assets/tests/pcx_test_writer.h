#pragma once

// Builders of small PCX files for the tests and the fuzz seeds.

#include <cstdint>
#include <vector>

#include "assets/pcx_file.h"

namespace pcx_test {

using assets::pcx_file::PcxFile;
using Bytes = std::vector<std::uint8_t>;

inline void put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

struct Header {
  std::uint8_t planes = 1;
  std::uint16_t xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  std::uint16_t bytes_per_line = 1;
};

// A header, the encoded scan as given, and for one plane the VGA palette.
inline Bytes write_pcx(const Header& h, const Bytes& encoded, bool palette) {
  Bytes out(128);
  out[0] = 10;
  out[1] = 5;
  out[2] = 1;
  out[3] = 8;
  put16(out, 4, h.xmin);
  put16(out, 6, h.ymin);
  put16(out, 8, h.xmax);
  put16(out, 10, h.ymax);
  out[65] = h.planes;
  put16(out, 66, h.bytes_per_line);
  for (std::uint8_t b : encoded) out.push_back(b);
  if (palette) {
    out.push_back(12);
    for (int i = 0; i < 768; ++i) out.push_back(static_cast<std::uint8_t>(i / 3));
  }
  return out;
}

// Literal bytes, escaping those of 192 or more as runs of one.
inline Bytes literal(const Bytes& raw) {
  Bytes out;
  for (std::uint8_t b : raw) {
    if (b >= 192) out.push_back(193);
    out.push_back(b);
  }
  return out;
}

}  // namespace pcx_test
