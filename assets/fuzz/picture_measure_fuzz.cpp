// Measuring pictures: the first four bytes give the target size (1 to 16 on
// each side) and the frame, the rest is a PNG or WebP file. Every measure
// fails cleanly or stays within the picture.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "assets/picture_measure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  using namespace assets::picture_measure;
  const std::int32_t width = 1 + (data[0] & 15);
  const std::int32_t height = 1 + (data[1] & 15);
  const std::uint64_t frame = data[2] | (data[3] << 8);
  const std::span<const std::uint8_t> file(data + 4, size - 4);
  if (const auto drawn = drawn_size(file, frame, width, height)) {
    if (drawn->first > static_cast<std::uint32_t>(width) || drawn->second > static_cast<std::uint32_t>(height)) {
      std::abort();
    }
  }
  if (const auto largest = largest_drawn_frame(file, width, height)) {
    if (*largest >= kMaxVisitedFrames) std::abort();
  }
  return 0;
}
