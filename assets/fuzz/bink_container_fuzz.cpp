// Bink movies: the header, track tables and frame index, every frame's
// packets, and the first track's audio through its decoder.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "assets/bink_audio.h"
#include "assets/bink_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace assets;
  const std::span<const std::uint8_t> bytes(data, size);
  (void)bink_file::BinkHeader::probe(bytes);
  auto file = bink_file::BinkFile::parse(SharedBytes::from_vector({data, data + size}));
  if (!file) return 0;
  std::optional<bink_audio::BinkAudioDecoder> audio;
  // Only the first track gets a decoder, and that one decoder serves all frames in order. If it
  // cannot be created, the frames are still walked for their packets.
  if (!file->header().audio_tracks.empty()) {
    const auto track = file->header().audio_tracks[0];
    if (auto d = bink_audio::BinkAudioDecoder::create(track.sample_rate, track.flags)) audio.emplace(std::move(*d));
  }
  std::vector<float> samples;
  // The bound is inclusive on purpose of reach: the last pass asks for a frame one past the end,
  // so even a movie of zero frames has its out-of-range lookup tried.
  for (std::uint32_t f = 0; f <= file->frame_count(); ++f) {
    (void)file->video_packet(f);
    auto packets = file->audio_packets(f);
    if (!packets || !audio) continue;
    for (const auto& p : *packets) {
      if (p.track == 0) (void)audio->decode_packet_into(p.data, samples);
    }
  }
  return 0;
}
