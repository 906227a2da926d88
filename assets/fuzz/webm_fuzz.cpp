// WebM movies: the EBML walk, then the Opus packets and the first AV1 frame.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/av1_decode.h"
#include "assets/webm_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace assets;
  auto movie = webm_file::WebmMovie::parse(shared_bytes::SharedBytes::from_vector({data, data + size}));
  if (!movie) return 0;
  for (std::size_t i = 0; i < movie->frame_count(); ++i) (void)movie->video_packet(i);
  if (const auto& track = movie->soundtrack()) {
    if (auto decoder = webm_file::OpusPacketDecoder::create(*track)) {
      for (std::size_t i = 0; i < track->packet_count() && i < 64; ++i) (void)decoder->decode(*movie, i);
    }
  }
  // Small pictures only, so one input stays fast.
  if (static_cast<std::uint64_t>(movie->width()) * movie->height() <= 256 * 256) {
    if (auto decoder = av1_decode::Av1Decoder::create(movie->width(), movie->height())) {
      (void)decoder->decode_frame(*movie->video_packet(0));
    }
  }
  return 0;
}
