#pragma once

// Bink movies of the first generation ("BIKi" and "BIKk"): the fixed header,
// the audio track tables and the frame index, and the cutting of one frame's
// packet into its audio packets and its video packet. Packets are views into
// the shared file bytes; nothing is decoded here.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "assets/error.h"
#include "assets/shared_bytes.h"

namespace assets::bink_file {

using shared_bytes::SharedBytes;

inline constexpr std::uint32_t kMaxFrames = 1'000'000;
inline constexpr std::uint32_t kMaxWidth = 7680;
inline constexpr std::uint32_t kMaxHeight = 4800;
inline constexpr std::uint32_t kMaxAudioTracks = 256;
// The picture buffers a file may make its decoder allocate: this much, or
// kPictureBytesPerFileByte times the file's length when that is more (a
// movie that large is megabytes long).
inline constexpr std::uint64_t kPictureBytesFloor = 32ull << 20;
inline constexpr std::uint64_t kPictureBytesPerFileByte = 64;
inline constexpr std::uint32_t kGrayscaleFlag = 0x20000;
inline constexpr std::uint32_t kAlphaFlag = 0x100000;

enum class BinkVersion : std::uint8_t { I, K };

// The bytes of the two pictures a decoder of this size keeps.
std::uint64_t picture_bytes(std::uint32_t width, std::uint32_t height);

// The version of a signature word read little-endian ("BIKi" or "BIKk").
std::optional<BinkVersion> version_from_tag(std::uint32_t tag);

struct AudioTrackDescriptor {
  std::uint16_t sample_rate = 0;
  std::uint16_t flags = 0;
};

struct BinkHeader {
  std::uint64_t file_size = 0;  // the stored value plus 8
  std::uint32_t frame_count = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t fps_numerator = 0;
  std::uint32_t fps_denominator = 0;
  std::uint32_t video_flags = 0;
  std::uint32_t audio_track_count = 0;
  BinkVersion version = BinkVersion::I;
  std::uint32_t header_length = 44;
  std::vector<AudioTrackDescriptor> audio_tracks;  // empty until the track tables are read

  // The fixed header alone; the track list stays empty.
  static std::expected<BinkHeader, AssetError> probe(std::span<const std::uint8_t> bytes);
};

struct FrameIndexEntry {
  std::uint32_t offset = 0;  // from the start of the file
  std::uint32_t size = 0;
  bool keyframe = false;
};

struct AudioPacket {
  std::span<const std::uint8_t> data;  // after the packet's byte count
  std::uint32_t track = 0;
};

class BinkFile {
 public:
  static std::expected<BinkFile, AssetError> parse(shared_bytes::SharedBytes bytes);

  std::expected<std::span<const std::uint8_t>, AssetError> video_packet(std::uint32_t frame) const;
  std::expected<std::vector<AudioPacket>, AssetError> audio_packets(std::uint32_t frame) const;

  const BinkHeader& header() const { return header_; }
  const std::vector<FrameIndexEntry>& frames() const { return frames_; }
  std::uint32_t frame_count() const { return static_cast<std::uint32_t>(frames_.size()); }
  const shared_bytes::SharedBytes& bytes() const { return bytes_; }

 private:
  // Walks frame `frame`'s audio packets, handing each to `audio` when set,
  // and gives the video packet.
  std::expected<std::span<const std::uint8_t>, AssetError> demux_frame(std::uint32_t frame,
                                                                       std::vector<AudioPacket>* audio) const;

  BinkHeader header_;
  std::vector<FrameIndexEntry> frames_;
  shared_bytes::SharedBytes bytes_;
};

}  // namespace assets::bink_file
