// PNG, APNG and WebP pictures: headers, frame streams and full decodes.

#include <cstddef>
#include <cstdint>

#include "assets/picture_file.h"
#include "assets/picture_frames.h"

// Reads the header, walks the frames and, on request, decodes everything from the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  (void)assets::picture_file::PictureHeader::read(bytes);
  if (auto stream = assets::picture_frames::FrameStream::open(bytes)) {
    // Stops after 64 frames, however many more the input yields.
    for (int i = 0; i < 64; ++i) {
      auto frame = stream->next_frame();
      if (!frame) break;
      (void)stream->delay_ms();
    }
  }
  // The flag is the last byte, so the signature at the front stays in place.
  if (size > 0 && (data[size - 1] & 1) != 0) (void)assets::picture_frames::PictureFrames::decode(bytes);
  return 0;
}
