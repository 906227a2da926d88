/*
 * A file is built by appending chunks to the bytes from riff(), with fmt_body() supplying the body
 * of the "fmt " chunk.
 */
#pragma once

// Builders of small WAV files for the tests and the fuzz seeds.

#include <cstdint>
#include <string_view>
#include <vector>

#include "assets/ima_adpcm.h"
#include "assets/wav_file.h"

namespace wav_test {

using assets::wav_file::WavFile;
using assets::wav_file::WavPcmCursor;
using Bytes = std::vector<std::uint8_t>;
using Samples = std::vector<std::int16_t>;

// A given size replaces the declared length alone: the bytes written and the pad byte follow the
// real body, which lets a test declare more data than it holds.
inline void chunk(Bytes& out, std::string_view id, const Bytes& body,
                  std::optional<std::uint32_t> size = std::nullopt) {
  out.insert(out.end(), id.begin(), id.end());
  const std::uint32_t n = size.value_or(static_cast<std::uint32_t>(body.size()));
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  out.insert(out.end(), body.begin(), body.end());
  if (body.size() % 2 == 1) out.push_back(0);
}

// The size must be at least 16. The byte rate at offsets 8 to 11 stays zero, and channels and bits
// are stored as one byte, so they must be below 256.
inline Bytes fmt_body(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t align,
                      std::uint16_t bits, std::size_t size = 16) {
  Bytes b(size);
  b[0] = static_cast<std::uint8_t>(tag);
  b[1] = static_cast<std::uint8_t>(tag >> 8);
  b[2] = static_cast<std::uint8_t>(channels);
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<std::uint8_t>(rate >> (8 * i));
  b[12] = static_cast<std::uint8_t>(align);
  b[13] = static_cast<std::uint8_t>(align >> 8);
  b[14] = static_cast<std::uint8_t>(bits);
  return b;
}

inline Bytes riff() { return Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}; }

}  // namespace wav_test
