#pragma once

// AUD sound files: a 12-byte header and chunks (u16 compressed bytes, u16
// output bytes, magic 0xDEAF), coded as one IMA ADPCM nibble stream
// (compression 99) or the simple delta code (compression 1).

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace assets::aud_file {

inline constexpr std::size_t kHeaderSize = 12;
inline constexpr std::uint32_t kChunkMagic = 0xDEAF;

struct AudHeader {
  std::uint16_t sample_rate = 0;
  std::uint32_t compressed_size = 0;
  std::uint32_t uncompressed_size = 0;
  std::uint8_t flags = 0;
  std::uint8_t compression = 0;

  std::uint16_t channels() const { return (flags & 1) != 0 ? 2 : 1; }
};

// The header and the decoded samples (channels interleaved as stored), or
// nothing for a file shorter than the header or of another compression.
std::optional<std::pair<AudHeader, std::vector<std::int16_t>>> decode_aud(std::span<const std::uint8_t> bytes);

}  // namespace assets::aud_file
