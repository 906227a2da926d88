#pragma once

// Whole zlib streams in memory (RFC 1950: a two-byte header, deflate data and
// an Adler-32 trailer): compression at a chosen level, and inflation with a
// cap on the output so that a hostile stream cannot make it allocate more
// than the caller allows.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "util/error.h"

namespace util::zlib_stream {

// The zlib stream of the bytes at the level (0 to 9); an error when the
// compressor refuses.
util::Result<std::vector<std::uint8_t>> compress(std::span<const std::uint8_t> bytes, int level);

struct Inflated {
  std::vector<std::uint8_t> bytes;
  std::size_t consumed = 0;  // input bytes the inflater took
  bool finished = false;     // the stream's end was reached within the cap
};

// Inflates one zlib stream, producing at most `max_output` bytes. Stopping at
// the cap is no error (`finished` stays false); a damaged stream, one that
// needs a preset dictionary, and input that ends inside the stream are.
util::Result<Inflated> inflate_capped(std::span<const std::uint8_t> stream, std::size_t max_output);

}  // namespace util::zlib_stream
