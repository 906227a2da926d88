// Decodes arbitrary LZO1X streams and chunk containers within bounds, and
// round-trips the input through the compressor.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "util/lzo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> body(data + 1, size - 1);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(data[0]) * 256);
  (void)util::lzo::lzo1x_decompress(body, out);
  (void)util::lzo::decompress_chunks(body, 1 << 20);

  const std::span<const std::uint8_t> input(data, size);
  const auto packed = util::lzo::compress_chunks(input, 1 + data[0] * 61);
  auto decoded = util::lzo::decompress_chunks(packed, size);
  if (!decoded || *decoded != std::vector<std::uint8_t>(data, data + size)) std::abort();
  return 0;
}
