#pragma once

// Map-pack-like data for the codec benchmarks: runs, small-alphabet
// stretches, repeats and noise, the same bytes for the same size and seed.

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace bench_data {

inline std::vector<std::uint8_t> pack_like(std::size_t size, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> out;
  out.reserve(size);
  while (out.size() < size) {
    const int kind = static_cast<int>(rng() % 4);
    const std::size_t len = 1 + rng() % 200;
    if (kind == 0) {
      out.insert(out.end(), len, static_cast<std::uint8_t>(rng()));
    } else if (kind == 1 && out.size() > 300) {
      const std::size_t from = out.size() - 1 - rng() % 300;
      for (std::size_t i = 0; i < len; ++i) out.push_back(out[from + i]);
    } else {
      const std::uint32_t alphabet = kind == 2 ? 4 : 256;
      for (std::size_t i = 0; i < len; ++i) out.push_back(static_cast<std::uint8_t>(rng() % alphabet));
    }
  }
  out.resize(size);
  return out;
}

}  // namespace bench_data
