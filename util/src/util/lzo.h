#pragma once

// LZO1X: the published LZO1X stream format with full bounds checks, a small
// compressor emitting M2 and M3 matches only, and the chunk container of the
// map packs (u16 compressed size, u16 uncompressed size, one stream).

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "util/variant_error.h"

namespace util::lzo {

struct LzoErrorKinds {
  struct InputTruncated {
    friend bool operator==(const InputTruncated&, const InputTruncated&) = default;
  };
  struct OutputOverflow {
    friend bool operator==(const OutputOverflow&, const OutputOverflow&) = default;
  };
  struct InvalidBackRef {
    std::size_t dist;
    std::size_t output_pos;
    friend bool operator==(const InvalidBackRef&, const InvalidBackRef&) = default;
  };
  using Variant = std::variant<InputTruncated, OutputOverflow, InvalidBackRef>;
};

struct LzoError : util::VariantError<LzoErrorKinds> {
  using VariantError::VariantError;

  std::string message() const;
  friend bool operator==(const LzoError&, const LzoError&) = default;
};

// Largest input of one chunk of compress_chunks: with the literal-only
// fallback a chunk never encodes past 65,283 bytes.
inline constexpr std::size_t kMaxChunkInput = 0xFE00;

// Decodes one stream into `output` from position 0; returns the bytes written.
std::expected<std::size_t, LzoError> lzo1x_decompress(std::span<const std::uint8_t> input,
                                                      std::span<std::uint8_t> output);

// One stream ending with 0x11 0x00 0x00; `search` enables the match finder.
std::vector<std::uint8_t> lzo1x_stream(std::span<const std::uint8_t> input, bool search);

// The chunk container of `data`, chunks of min(chunk_size, remaining) bytes
// clamped to 1..kMaxChunkInput.
std::vector<std::uint8_t> compress_chunks(std::span<const std::uint8_t> data, std::size_t chunk_size);

// Decodes a chunk container; the total output may not pass `limit` bytes.
std::expected<std::vector<std::uint8_t>, LzoError> decompress_chunks(std::span<const std::uint8_t> input,
                                                                     std::size_t limit);

}  // namespace util::lzo
