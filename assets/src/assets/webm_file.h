#pragma once

// WebM movies that replace Bink movies: one AV1 video track with a fixed
// frame duration, unlaced blocks and at most one mono or stereo Opus track,
// read by a small EBML walk. Frames and packets are byte ranges of the file,
// which the movie keeps.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/error.h"
#include "assets/ogg_opus_decoder.h"
#include "assets/shared_bytes.h"

namespace assets::webm_file {

struct ByteRange {
  std::size_t start = 0;
  std::size_t end = 0;
};

struct TrackEntry {
  std::uint64_t track_number = 0;
  std::uint64_t track_type = 0;
  std::vector<std::uint8_t> codec_id;
  ByteRange codec_private;
  std::uint64_t default_duration = 0;  // ns per frame
  std::uint64_t pixel_width = 0;
  std::uint64_t pixel_height = 0;
};

struct RawBlock {
  std::size_t start = 0;  // payload
  std::size_t end = 0;
  std::uint64_t track_number = 0;
  std::int64_t time = 0;  // timestamp-scale units
};

struct OpusTrack {
  std::vector<std::pair<std::int64_t, ByteRange>> packets;  // presentation time in ns, bytes
  std::uint16_t pre_skip = 0;                               // samples per channel at 48 kHz
  std::uint16_t channels = 0;                               // 1 or 2
  std::int16_t output_gain = 0;                             // 1/256 dB

  // The track from its OpusHead (no packets yet).
  static std::expected<OpusTrack, AssetError> from_head(std::span<const std::uint8_t> head);

  std::size_t packet_count() const { return packets.size(); }
  std::optional<std::int64_t> packet_time_ns(std::size_t index) const;
};

class WebmMovie {
 public:
  static std::expected<WebmMovie, AssetError> parse(shared_bytes::SharedBytes bytes);

  std::size_t frame_count() const { return frames_.size(); }
  std::expected<std::span<const std::uint8_t>, AssetError> video_packet(std::size_t frame) const;

  const std::optional<OpusTrack>& soundtrack() const { return soundtrack_; }
  std::span<const std::uint8_t> bytes() const { return bytes_.deref(); }
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  std::uint32_t fps_num() const { return fps_num_; }
  std::uint32_t fps_den() const { return fps_den_; }

 private:
  WebmMovie() = default;

  std::vector<ByteRange> frames_;
  std::optional<OpusTrack> soundtrack_;
  shared_bytes::SharedBytes bytes_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::uint32_t fps_num_ = 0;
  std::uint32_t fps_den_ = 0;
};

// Decodes a soundtrack's packets in order, from the first, to interleaved
// float samples at 48 kHz; the pre-skip is dropped from the first packets.
class OpusPacketDecoder {
 public:
  static std::expected<OpusPacketDecoder, AssetError> create(const OpusTrack& track);

  std::uint16_t channels() const { return channels_; }
  std::expected<std::vector<float>, AssetError> decode(const WebmMovie& movie, std::size_t packet);

 private:
  OpusPacketDecoder(ogg_opus_decoder::OpusDecoder decoder, std::uint16_t channels, std::uint16_t pre_skip);

  ogg_opus_decoder::OpusDecoder decoder_;
  std::vector<float> pcm_;
  std::uint16_t channels_ = 0;
  std::uint64_t pre_skip_left_ = 0;
};

// The error of this reader with its text.
AssetError invalid(std::string reason);

// "INTRO.BIK" -> "INTRO.webm"; a name without ".bik" keeps all of it.
std::string replacement_name(std::string_view movie_name);

// The frame rate of a frame duration in ns, as (numerator, denominator).
std::expected<std::pair<std::uint32_t, std::uint32_t>, AssetError> frame_rate(std::uint64_t duration_ns);

}  // namespace assets::webm_file
