#pragma once

// Builders of small HVA files for the tests and the fuzz seeds.

#include <cstdint>
#include <cstring>
#include <vector>

#include "assets/hva_file.h"

namespace hva_test {

using assets::hva_file::HvaFile;
using Bytes = std::vector<std::uint8_t>;

inline void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Matrix entry k of frame f, section s holds the bits f × 1000 + s × 100 + k.
inline Bytes write_hva(std::uint32_t frames, std::uint32_t sections, std::size_t names = ~std::size_t{0}) {
  Bytes out(24, 0xAB);
  put32(out, 16, frames);
  put32(out, 20, sections);
  for (std::size_t s = 0; s < std::min<std::size_t>(sections, names); ++s) {
    Bytes name(16);
    name[0] = static_cast<std::uint8_t>('a' + s);
    out.insert(out.end(), name.begin(), name.end());
  }
  if (names < sections) return out;
  for (std::uint32_t f = 0; f < frames; ++f) {
    for (std::uint32_t s = 0; s < sections; ++s) {
      Bytes m(48);
      for (std::uint32_t k = 0; k < 12; ++k) put32(m, 4 * k, f * 1000 + s * 100 + k);
      out.insert(out.end(), m.begin(), m.end());
    }
  }
  return out;
}

}  // namespace hva_test
