/*
 * Wraps libopus in an owning C++ type that reports failures as results. create makes the decoder
 * state, set_gain adjusts it, and the two decode overloads turn packets into 16-bit or float
 * samples. Opus carries state from packet to packet, so one stream's packets must go to the same
 * decoder in order.
 */
#include "assets/ogg_opus_decoder.h"

#include <limits>

#include <opus/opus.h>

namespace assets::ogg_opus_decoder {
namespace {

// Converts a buffer length to samples per channel: 1920 stereo values leave room for 960. The cap
// keeps the cast to int in range, and zero channels give zero rather than a division by zero.
int frame_limit(std::size_t buffer, std::uint16_t channels) {
  const std::size_t per_channel = channels == 0 ? 0 : buffer / channels;
  return static_cast<int>(std::min<std::size_t>(per_channel, kMaxPacketSamples));
}

// libopus takes the length as a signed 32-bit number, so a larger packet is refused before the
// cast could change its size.
util::Result<> check_packet(std::span<const std::uint8_t> packet) {
  if (packet.size() > static_cast<std::size_t>(std::numeric_limits<opus_int32>::max())) {
    return util::fail("{}", opus_strerror(OPUS_INVALID_PACKET));
  }
  return {};
}

}  // namespace

void OpusDecoder::Closer::operator()(void* state) const { opus_decoder_destroy(static_cast<::OpusDecoder*>(state)); }

util::Result<OpusDecoder> OpusDecoder::create(std::uint16_t channels) {
  int error = OPUS_OK;
  ::OpusDecoder* state = opus_decoder_create(static_cast<opus_int32>(kSampleRate), channels, &error);
  if (state == nullptr || error != OPUS_OK) {
    if (state != nullptr) opus_decoder_destroy(state);
    // A null state reported with OPUS_OK would produce a misleading success message, so it is
    // treated as an allocation failure.
    return util::fail("{}", opus_strerror(error == OPUS_OK ? OPUS_ALLOC_FAIL : error));
  }
  return OpusDecoder(state, channels);
}

// The gain is stored in the decoder and affects packets decoded afterwards, so it should be set
// before the first one.
util::Result<> OpusDecoder::set_gain(std::int16_t gain) {
  const int result =
      opus_decoder_ctl(static_cast<::OpusDecoder*>(state_.get()), OPUS_SET_GAIN(static_cast<opus_int32>(gain)));
  if (result != OPUS_OK) return util::fail("{}", opus_strerror(result));
  return {};
}

util::Result<std::size_t> OpusDecoder::decode(std::span<const std::uint8_t> packet, std::span<std::int16_t> pcm) {
  if (auto ok = check_packet(packet); !ok) return std::unexpected(ok.error());
  const int frames =
      opus_decode(static_cast<::OpusDecoder*>(state_.get()), packet.data(), static_cast<opus_int32>(packet.size()),
                  pcm.data(), frame_limit(pcm.size(), channels_), 0);
  // Negative results are libopus error codes, including the one for a pcm buffer too small for the
  // packet. Otherwise the result counts samples per channel, so stereo fills twice as many values.
  if (frames < 0) return util::fail("{}", opus_strerror(frames));
  return static_cast<std::size_t>(frames);
}

util::Result<std::size_t> OpusDecoder::decode(std::span<const std::uint8_t> packet, std::span<float> pcm) {
  if (auto ok = check_packet(packet); !ok) return std::unexpected(ok.error());
  const int frames =
      opus_decode_float(static_cast<::OpusDecoder*>(state_.get()), packet.data(),
                        static_cast<opus_int32>(packet.size()), pcm.data(), frame_limit(pcm.size(), channels_), 0);
  if (frames < 0) return util::fail("{}", opus_strerror(frames));
  return static_cast<std::size_t>(frames);
}

}  // namespace assets::ogg_opus_decoder
