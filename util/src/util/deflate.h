#pragma once

// Raw DEFLATE streams (RFC 1951) inflated whole into a buffer of known size,
// and the CRC-32 of ZIP and gzip, over libdeflate. Streams of unknown length
// are inflated with zlib by their readers.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

namespace util::deflate {

enum class InflateError : std::uint8_t {
  Damaged,  // not a valid stream, or it ends inside a block
  TooLong,  // the stream holds more than the output can take
  OutOfMemory,
};

std::string_view message(InflateError error);

// Inflates one raw DEFLATE stream into `output`; gives the bytes it holds,
// fewer than `output.size()` when the stream ends early. Input after the
// stream's end is ignored.
std::expected<std::size_t, InflateError> inflate_raw(std::span<const std::uint8_t> input,
                                                     std::span<std::uint8_t> output);

// The CRC-32 of `bytes` continued from `crc` (0 to start).
std::uint32_t crc32(std::uint32_t crc, std::span<const std::uint8_t> bytes);

}  // namespace util::deflate
