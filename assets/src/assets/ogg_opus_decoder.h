#pragma once

// A 48,000 Hz Opus packet decoder (mono or stereo) behind the system's own
// interface; errors carry the decoder's own message.

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

#include "util/error.h"

namespace assets::ogg_opus_decoder {

inline constexpr std::uint32_t kSampleRate = 48000;
// The longest Opus packet: 120 ms at 48 kHz.
inline constexpr std::size_t kMaxPacketSamples = 5760;

class OpusDecoder {
 public:
  static util::Result<OpusDecoder> create(std::uint16_t channels);

  // The header's output gain, in 1/256 dB.
  util::Result<> set_gain(std::int16_t gain);
  // Samples per channel decoded into `pcm` (interleaved), at most
  // pcm.size() / channels.
  util::Result<std::size_t> decode(std::span<const std::uint8_t> packet, std::span<std::int16_t> pcm);
  util::Result<std::size_t> decode(std::span<const std::uint8_t> packet, std::span<float> pcm);

  std::uint16_t channels() const { return channels_; }

 private:
  struct Closer {
    void operator()(void* state) const;
  };
  OpusDecoder(void* state, std::uint16_t channels) : state_(state), channels_(channels) {}

  std::unique_ptr<void, Closer> state_;
  std::uint16_t channels_ = 0;
};

}  // namespace assets::ogg_opus_decoder
