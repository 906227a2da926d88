/*
 * Builds AUD files byte by byte: aud_header starts the buffer and add_chunk appends to it, in file
 * order. Multi-byte numbers are written low byte first, and the defaults describe a well-formed
 * IMA chunk that a test can then falsify field by field.
 */
#pragma once

// Builders of small AUD files for the tests and the fuzz seeds.

#include <cstdint>
#include <random>
#include <vector>

#include "assets/aud_file.h"
#include "assets/ima_adpcm.h"
#include "test_support/capture_log.h"

namespace aud_test {

using assets::aud_file::decode_aud;
using Bytes = std::vector<std::uint8_t>;
using Samples = std::vector<std::int16_t>;

inline Bytes aud_header(std::uint8_t compression, std::uint8_t flags = 0, std::uint32_t uncompressed = 0) {
  Bytes h = {0x22, 0x56, 1, 2, 3, 4};
  for (int i = 0; i < 4; ++i) h.push_back(static_cast<std::uint8_t>(uncompressed >> (8 * i)));
  h.push_back(flags);
  h.push_back(compression);
  return h;
}

inline void add_chunk(Bytes& file, const Bytes& data, std::optional<std::uint16_t> output = std::nullopt,
                      std::uint32_t magic = 0xDEAF, std::optional<std::uint16_t> declared = std::nullopt) {
  // A declared size larger than the data imitates a file cut off inside a chunk.
  const std::uint16_t n = declared.value_or(static_cast<std::uint16_t>(data.size()));
  // Four output bytes per input byte: two 4-bit samples, each widened to 16 bits. The field has 16
  // bits, so the default wraps from 16,384 data bytes on.
  const std::uint16_t out = output.value_or(static_cast<std::uint16_t>(data.size() * 4));
  file.insert(file.end(), {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                           static_cast<std::uint8_t>(out), static_cast<std::uint8_t>(out >> 8)});
  for (int i = 0; i < 4; ++i) file.push_back(static_cast<std::uint8_t>(magic >> (8 * i)));
  file.insert(file.end(), data.begin(), data.end());
}

}  // namespace aud_test
