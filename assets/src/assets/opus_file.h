#pragma once

// Ogg Opus sound files that replace stock sounds: our own Ogg page walk,
// the Opus identification and comment headers, and 16-bit decoding at
// 48,000 Hz, whole or packet by packet, with the pre-skip and the end trim
// of the granule positions applied.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/ogg_opus_decoder.h"
#include "assets/shared_bytes.h"

namespace assets::opus_file {

// Packets of the first logical stream of an Ogg file, in order. Pages of
// other streams are passed over; a page that is damaged (bad capture
// pattern, version, size or checksum) ends the walk with an error.
class OggPacketReader {
 public:
  enum class Status : std::uint8_t { Packet, End, Error };

  explicit OggPacketReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // The next packet into `packet`; `granule` is the page's granule position
  // when the packet is the last one ending on its page, else -1.
  Status next(std::vector<std::uint8_t>& packet, std::int64_t& granule);

 private:
  bool load_page();

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;  // the next page
  std::optional<std::uint32_t> serial_;
  // The current page.
  std::size_t lacing_ = 0;
  std::size_t segments_ = 0;
  std::size_t segment_ = 0;
  std::size_t body_ = 0;      // the next segment's bytes
  std::size_t last_end_ = 0;  // one past the last segment that ends a packet, 0 for none
  std::int64_t page_granule_ = -1;
  bool continued_ = false;
  bool last_page_ = false;
  bool partial_ = false;  // the packet buffer holds the start of a packet
  bool failed_ = false;
};

class OpusStream {
 public:
  static std::optional<OpusStream> open(std::span<const std::uint8_t> bytes);
  static std::optional<OpusStream> open(shared_bytes::SharedBytes bytes);

  // Appends the samples of the next packet that yields any; false at the
  // end or on any read or decode failure.
  bool decode_next(std::vector<std::int16_t>& out);

  std::uint16_t channels() const { return channels_; }
  // Samples per channel the identification header drops from the start.
  std::uint64_t pre_skip() const { return header_pre_skip_; }

 private:
  OpusStream(shared_bytes::SharedBytes owned, std::span<const std::uint8_t> bytes,
             ogg_opus_decoder::OpusDecoder decoder, std::uint16_t channels, std::uint16_t pre_skip);
  static std::optional<OpusStream> open_with(shared_bytes::SharedBytes owned, std::span<const std::uint8_t> bytes);

  shared_bytes::SharedBytes owned_;  // empty for the borrowed form
  OggPacketReader reader_;
  ogg_opus_decoder::OpusDecoder decoder_;
  std::vector<std::uint8_t> packet_;
  std::vector<std::int16_t> pcm_;
  std::uint64_t header_pre_skip_ = 0;
  std::uint64_t pre_skip_left_ = 0;
  std::uint64_t emitted_ = 0;
  std::uint16_t channels_ = 0;
};

// The whole sound, interleaved when stereo, with its channel count; nothing
// when the file cannot be read or yields no sample. At most the stream's own
// length (the last page's granule position less the pre-skip) and at most
// ten minutes are decoded.
std::optional<std::pair<std::vector<std::int16_t>, std::uint16_t>> decode(std::span<const std::uint8_t> bytes);

// "SONG.WAV" -> "SONG.opus", "intro.mp3" -> "intro.mp3.opus".
std::string override_name(std::string_view name);

// Whole seconds from the header's pre-skip and the last page's granule
// position, without decoding.
std::optional<std::uint32_t> duration_seconds(std::span<const std::uint8_t> bytes);

}  // namespace assets::opus_file
