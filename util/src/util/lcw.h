#pragma once

// LCW: the retail game's byte-oriented LZ77-style compression, as used by the
// overlay packs of map files. The decompressor writes into a caller buffer and
// never allocates; the compressor writes the chunk sequence of the map packs
// (u16 compressed size, u16 uncompressed size, commands ending with 0x80).

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "util/variant_error.h"

namespace util::lcw {

struct LcwErrorKinds {
  struct InputTruncated {
    friend bool operator==(const InputTruncated&, const InputTruncated&) = default;
  };
  struct InvalidBackRef {
    std::size_t src;
    std::size_t dest;
    friend bool operator==(const InvalidBackRef&, const InvalidBackRef&) = default;
  };
  struct OutputOverflow {
    std::size_t need;
    std::size_t buffer;
    friend bool operator==(const OutputOverflow&, const OutputOverflow&) = default;
  };
  using Variant = std::variant<InputTruncated, InvalidBackRef, OutputOverflow>;
};

struct LcwError : util::VariantError<LcwErrorKinds> {
  using VariantError::VariantError;

  std::string message() const;
  friend bool operator==(const LcwError&, const LcwError&) = default;
};

// Largest input a chunk of compress_chunks encodes. A literal of one byte
// between fills of four costs 6 bytes per 5, the worst ratio the encoder can
// reach, so 53,760 input bytes never encode past 64,514 bytes and the
// compressed-size field always fits its 16 bits.
inline constexpr std::size_t kMaxChunkInput = 53760;

// Decodes `input` into `output` from position 0; returns the bytes written.
// Bytes past the returned count are not touched.
std::expected<std::size_t, LcwError> lcw_decompress(std::span<const std::uint8_t> input,
                                                    std::span<std::uint8_t> output);

// The chunk sequence of `data`, each chunk min(chunk_size, remaining) bytes,
// clamped to 1..kMaxChunkInput. Uses only literal and fill commands.
std::vector<std::uint8_t> compress_chunks(std::span<const std::uint8_t> data, std::size_t chunk_size);

}  // namespace util::lcw
