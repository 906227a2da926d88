/*
 * Opens a Bink container and cuts it into packets without copying them. BinkFile::parse reads the
 * header, the audio track tables and the frame index in that order, since each one's length fixes
 * where the next begins, and refuses pictures out of proportion to the file. demux_frame splits
 * one frame into audio and video, and video_packet and audio_packets each return one side of that
 * split. The spans handed out point into the file's bytes and must not outlive them.
 */
#include "assets/bink_file.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "util/read_helpers.h"

namespace assets::bink_file {
namespace {

using util::read_helpers::read_u16_le;
using util::read_helpers::read_u32_le;

std::unexpected<AssetError> fail(std::string text) {
  return std::unexpected(AssetError(AssetError::BinkError{std::move(text)}));
}

constexpr std::uint32_t kTagI = 0x69'4B'49'42;  // "BIKi"
constexpr std::uint32_t kTagK = 0x6B'4B'49'42;  // "BIKk"

// Steps over three tables of n 4-byte entries, reading just the middle one, and gives the position
// of the frame index. With a 44-byte header and 2 tracks the descriptors are at 52 and 56 and the
// index at 68.
std::expected<std::size_t, AssetError> parse_audio_tracks(std::span<const std::uint8_t> bytes, BinkHeader& header) {
  const std::size_t at = header.header_length;
  const std::size_t n = header.audio_track_count;
  if (n == 0) return at;
  const std::size_t words = at < bytes.size() ? (bytes.size() - at) / 4 : 0;
  if (words < 3 * n) return fail("audio track descriptors truncated");
  header.audio_tracks.reserve(n);
  for (std::size_t t = 0; t < n; ++t) {
    const std::size_t d = at + 4 * n + 4 * t;
    header.audio_tracks.push_back({*read_u16_le(bytes, d), *read_u16_le(bytes, d + 2)});
  }
  return at + 12 * n;
}

std::expected<std::vector<FrameIndexEntry>, AssetError> parse_frame_index(std::span<const std::uint8_t> bytes,
                                                                          const BinkHeader& header, std::size_t at) {
  const std::size_t f = header.frame_count;
  if (at > bytes.size() || (bytes.size() - at) / 4 < f) return fail("frame index table truncated");
  std::vector<FrameIndexEntry> frames;
  frames.reserve(f);
  for (std::size_t i = 0; i < f; ++i) {
    const std::uint32_t word = *read_u32_le(bytes, at + 4 * i);
    const std::uint32_t next =
        i + 1 < f ? *read_u32_le(bytes, at + 4 * (i + 1)) : static_cast<std::uint32_t>(header.file_size);
    // The lowest bit is a flag, not part of the offset: words 0x101 and 0x180 give offset 0x100
    // and size 0x80 with the flag set. Frame 0 has it set whatever its word says.
    const std::uint32_t start = word & ~1u;
    const std::uint32_t end = next & ~1u;
    // Offsets must strictly rise, so no frame is empty. They are not compared with the bytes
    // really present; demux_frame does that for each frame.
    if (end <= start) return fail(fmt::format("invalid frame index at {}: next <= current", i));
    frames.push_back({start, end - start, i == 0 || (word & 1) != 0});
  }
  return frames;
}

}  // namespace

// Counts two pictures, since the decoder keeps the current and the previous one. For 33 by 33,
// luma is 48 * 48 = 2304 and each chroma plane 32 * 32 = 1024, so the result is 2 * (2304 + 2048)
// = 8704.
std::uint64_t picture_bytes(std::uint32_t width, std::uint32_t height) {
  // Planes padded to 16 (luma) and 32 (chroma) pixels, as the decoder keeps them.
  const std::uint64_t luma = ((std::uint64_t{width} + 15) & ~15ull) * ((std::uint64_t{height} + 15) & ~15ull);
  const std::uint64_t chroma = (((std::uint64_t{width} + 31) / 2) & ~15ull) * ((std::uint64_t{height} + 31) / 32 * 16);
  return 2 * (luma + 2 * chroma);
}

std::optional<BinkVersion> version_from_tag(std::uint32_t tag) {
  if (tag == kTagI) return BinkVersion::I;
  if (tag == kTagK) return BinkVersion::K;
  return std::nullopt;
}

std::expected<BinkHeader, AssetError> BinkHeader::probe(std::span<const std::uint8_t> bytes) {
  // The word at 16 is skipped. The last read ends at byte 44, the 0x2C of the message.
  constexpr std::array<std::size_t, 10> kOffsets{0, 4, 8, 12, 20, 24, 28, 32, 36, 40};
  std::array<std::uint32_t, 10> w{};
  for (std::size_t i = 0; i < kOffsets.size(); ++i) {
    const auto v = read_u32_le(bytes, kOffsets[i]);
    if (!v) return fail(fmt::format("Bink header truncated: {} bytes, need at least 0x2C", bytes.size()));
    w[i] = *v;
  }
  const auto version = version_from_tag(w[0]);
  if (!version) return fail(fmt::format("unsupported Bink signature 0x{:08X} (not BIKi or BIKk)", w[0]));
  BinkHeader h;
  // Widening before the addition keeps a stored size near the 32-bit limit from wrapping.
  h.file_size = std::uint64_t{w[1]} + 8;
  h.frame_count = w[2];
  const std::uint32_t largest_frame = w[3];
  h.width = w[4];
  h.height = w[5];
  h.fps_numerator = w[6];
  h.fps_denominator = w[7];
  h.video_flags = w[8];
  h.audio_track_count = w[9];
  h.version = *version;
  if (h.frame_count < 1 || h.frame_count > kMaxFrames) return fail(fmt::format("invalid num_frames {}", h.frame_count));
  if (h.width < 1 || h.width > kMaxWidth) return fail(fmt::format("invalid width {}", h.width));
  if (h.height < 1 || h.height > kMaxHeight) return fail(fmt::format("invalid height {}", h.height));
  if (h.fps_numerator == 0 || h.fps_denominator == 0) {
    return fail(fmt::format("invalid fps {}/{}", h.fps_numerator, h.fps_denominator));
  }
  if (h.audio_track_count > kMaxAudioTracks) return fail(fmt::format("too many audio tracks: {}", h.audio_track_count));
  if (largest_frame > h.file_size) return fail("largest_frame greater than file_size");
  if (h.version == BinkVersion::K && bytes.size() < 48) {
    return fail("BIKk header truncated: missing extra 4-byte field");
  }
  h.header_length = h.version == BinkVersion::K ? 48 : 44;
  return h;
}

std::expected<BinkFile, AssetError> BinkFile::parse(shared_bytes::SharedBytes bytes) {
  const auto data = bytes.deref();
  auto header = BinkHeader::probe(data);
  if (!header) return std::unexpected(std::move(header.error()));
  auto index_at = parse_audio_tracks(data, *header);
  if (!index_at) return std::unexpected(std::move(index_at.error()));
  auto frames = parse_frame_index(data, *header, *index_at);
  if (!frames) return std::unexpected(std::move(frames.error()));
  const std::uint64_t pictures = picture_bytes(header->width, header->height);
  // The limit grows with the file but has a floor, so a tiny file can hold modest pictures while
  // outsized dimensions are refused before a decoder allocates them.
  if (pictures > std::max(kPictureBytesFloor, kPictureBytesPerFileByte * data.size())) {
    return fail(
        fmt::format("{}x{} pictures are too large for a file of {} bytes", header->width, header->height, data.size()));
  }
  BinkFile file;
  file.header_ = std::move(*header);
  file.frames_ = std::move(*frames);
  // Moved last, because data is a view of these bytes and the steps above read through it.
  file.bytes_ = std::move(bytes);
  return file;
}

// A frame holds a size word and a payload per audio track, and the rest is the video packet. In a
// 100-byte frame with audio sizes 20 and 0, the video is the last 72 bytes. With a null audio the
// sizes are still walked to find the video.
std::expected<std::span<const std::uint8_t>, AssetError> BinkFile::demux_frame(std::uint32_t frame,
                                                                               std::vector<AudioPacket>* audio) const {
  if (frame >= frames_.size()) return std::unexpected(AssetError::BinkFrameOutOfRange{frame, frames_.size()});
  const FrameIndexEntry& entry = frames_[frame];
  const auto data = bytes_.deref();
  if (std::uint64_t{entry.offset} + entry.size > data.size()) {
    return fail(fmt::format("frame {} packet extends past EOF", frame));
  }
  std::size_t at = entry.offset;
  std::size_t remaining = entry.size;
  for (std::uint32_t t = 0; t < header_.audio_track_count; ++t) {
    if (remaining < 4) return fail(fmt::format("frame {} audio header truncated", frame));
    const std::uint32_t size = *read_u32_le(data, at);
    // At least 4 bytes remain here, so the subtraction cannot wrap.
    if (size > remaining - 4) return fail(fmt::format("frame {} audio size {} overflows packet", frame, size));
    // A payload under 4 bytes is stepped over but not reported, so callers must go by the track
    // number, not the place in the list.
    if (audio != nullptr && size >= 4) audio->push_back({data.subspan(at + 4, size), t});
    at += 4 + std::size_t{size};
    remaining -= 4 + std::size_t{size};
  }
  return data.subspan(at, remaining);
}

std::expected<std::span<const std::uint8_t>, AssetError> BinkFile::video_packet(std::uint32_t frame) const {
  return demux_frame(frame, nullptr);
}

std::expected<std::vector<AudioPacket>, AssetError> BinkFile::audio_packets(std::uint32_t frame) const {
  std::vector<AudioPacket> packets;
  packets.reserve(header_.audio_track_count);
  auto video = demux_frame(frame, &packets);
  if (!video) return std::unexpected(std::move(video.error()));
  return packets;
}

}  // namespace assets::bink_file
