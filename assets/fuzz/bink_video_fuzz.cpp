// Bink video: every frame of a movie through one decoder. Pictures are kept
// small so each input decodes in milliseconds; the header's size limits are
// the container target's.

#include <cstddef>
#include <cstdint>

#include "assets/bink_decode.h"
#include "assets/bink_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace assets;
  auto file = bink_file::BinkFile::parse(SharedBytes::from_vector({data, data + size}));
  if (!file) return 0;
  const auto& header = file->header();
  if (header.width > 256 || header.height > 256) return 0;
  auto decoder = bink_decode::BinkDecoder::create(header);
  if (!decoder) return 0;
  for (std::uint32_t f = 0; f < file->frame_count(); ++f) {
    auto packet = file->video_packet(f);
    if (!packet) continue;
    (void)decoder->decode_frame(*packet);
    if (f % 7 == 6) decoder->flush();
  }
  return 0;
}
