// PCX pictures under each reading policy, RGBA conversion and the writer's round trip.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "assets/pcx_file.h"

// Tries three readers on the same bytes; the bounded and transfer readings merely have to return,
// whatever the input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using assets::pcx_file::PcxFile;
  const std::span<const std::uint8_t> bytes(data, size);
  if (auto file = PcxFile::from_bytes(bytes)) {
    (void)file->to_rgba(0);
    // Runs only for direct RGB pictures: failing to encode or read back aborts, as does any
    // changed pixel.
    if (file->direct_rgb) {
      auto written = assets::pcx_file::encode_direct_rgb(file->width, file->height, file->pixels);
      if (!written) std::abort();
      auto back = PcxFile::from_transfer_bytes(*written);
      if (!back || back->pixels != file->pixels) std::abort();
    }
  }
  (void)PcxFile::from_bytes_bounded(bytes, 65536);
  (void)PcxFile::from_transfer_bytes(bytes);
  return 0;
}
