// Decodes arbitrary LCW streams into a bounded buffer, and round-trips the
// input through the chunk compressor.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "util/lcw.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the output size in steps of 256, from 0 (an empty buffer) to 65280, so
  // streams also meet buffers too small for them.
  const std::size_t capacity = static_cast<std::size_t>(data[0]) * 256;
  std::vector<std::uint8_t> out(capacity);
  (void)util::lcw::lcw_decompress({data + 1, size - 1}, out);

  const std::span<const std::uint8_t> input(data, size);
  // The chunk size runs from 1 to 9436, so it is never zero and a chunk's length fits the 16-bit
  // header field.
  const std::vector<std::uint8_t> packed = util::lcw::compress_chunks(input, 1 + data[0] * 37);
  std::vector<std::uint8_t> decoded;
  std::size_t at = 0;
  while (at < packed.size()) {
    // Each chunk starts with two little-endian 16-bit numbers, the packed size and the decoded
    // size: 05 00 10 00 means 5 bytes that decode to 16.
    const std::size_t compressed = packed[at] | (packed[at + 1] << 8);
    const std::size_t length = packed[at + 2] | (packed[at + 3] << 8);
    std::vector<std::uint8_t> chunk(length);
    auto n = util::lcw::lcw_decompress(std::span(packed).subspan(at + 4, compressed), chunk);
    if (!n || *n != length) std::abort();
    decoded.insert(decoded.end(), chunk.begin(), chunk.end());
    at += 4 + compressed;
  }
  if (decoded != std::vector<std::uint8_t>(data, data + size)) std::abort();
  return 0;
}
