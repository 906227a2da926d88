#include "assets/audio_bag.h"
#include "assets/ima_adpcm.h"
#include "assets/wav_file.h"

namespace assets::audio_bag {

std::optional<DecodedBagAudio> decode_bag_audio(const AudioBagEntry& entry, std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return std::nullopt;
  DecodedBagAudio audio;
  audio.sample_rate = entry.sample_rate;
  audio.channels = entry.is_stereo() ? 2 : 1;
  if (entry.is_ima_adpcm()) {
    audio.samples = ima_adpcm::decode_blocks(bytes, audio.channels, entry.chunk_size);
  } else {
    auto cursor = wav_file::WavPcmCursor::pcm(entry.is_16bit() ? 16 : 8);
    // Reserved from the bytes present, never from the entry's declared size.
    audio.samples.reserve(bytes.size());
    while (cursor->decode_next(bytes, audio.samples)) {
    }
  }
  // Bytes that decode to nothing (IMA ADPCM without a usable block size, a
  // lone byte of 16-bit PCM) are a failure, not a silent sound.
  if (audio.samples.empty()) return std::nullopt;
  return audio;
}

}  // namespace assets::audio_bag
