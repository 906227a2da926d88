/*
 * Reads the RIFF chunk list of a WebP file to find its size, whether it is animated and where its
 * frames lie, without decoding pixels. The header reader looks at the first chunk: a plain lossy
 * or lossless image gives its size from its own bitstream header, an extended file from the canvas
 * fields. For an animated file it runs the frame scan and counts the records. Both walks go
 * through chunk_at, which bounds each payload.
 */
#include "assets/picture_webp.h"

#include <cstring>
#include <string_view>

#include <fmt/format.h>

namespace assets::picture_webp {
namespace {

constexpr std::string_view kInvalidChunkSize = "Invalid chunk size";

// WebP stores its integers little-endian, unlike PNG.
std::uint32_t u24(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16);
}
std::uint32_t u32(const std::uint8_t* p) { return u24(p) | (static_cast<std::uint32_t>(p[3]) << 24); }

struct Chunk {
  const std::uint8_t* fourcc;
  std::size_t payload;  // offset
  std::size_t size;
  std::size_t next;  // the next chunk header, after the pad byte
};

// The chunk at `pos`; its payload must lie within the bytes.
util::Result<Chunk> chunk_at(std::span<const std::uint8_t> bytes, std::size_t pos) {
  if (bytes.size() - pos < 8) return util::fail("{}", kInvalidChunkSize);
  const std::uint64_t size = u32(bytes.data() + pos + 4);
  const std::uint64_t payload = pos + 8;
  if (payload + size > bytes.size()) return util::fail("{}", kInvalidChunkSize);
  return Chunk{bytes.data() + pos, static_cast<std::size_t>(payload), static_cast<std::size_t>(size),
               static_cast<std::size_t>(payload + size + (size & 1))};
}

bool is(const Chunk& c, const char (&fourcc)[5]) { return std::memcmp(c.fourcc, fourcc, 4) == 0; }

util::Result<WebpInfo> vp8_size(std::span<const std::uint8_t> payload) {
  if (payload.size() < 10) return util::fail("VP8 frame header too short");
  // A clear low bit marks a key frame, the only kind that carries the start code and size checked
  // below.
  if ((payload[0] & 1) != 0) return util::fail("VP8 frame is not a key frame");
  if (payload[3] != 0x9D || payload[4] != 0x01 || payload[5] != 0x2A) {
    return util::fail("Invalid VP8 magic");
  }
  WebpInfo info;
  // The size takes 14 bits and the upper two hold a scaling hint, masked off here. Bytes 90 01
  // give 400.
  info.width = (payload[6] | (payload[7] << 8)) & 0x3FFF;
  info.height = (payload[8] | (payload[9] << 8)) & 0x3FFF;
  if (info.width == 0 || info.height == 0) return util::fail("VP8 frame of zero size");
  return info;
}

util::Result<WebpInfo> vp8l_size(std::span<const std::uint8_t> payload) {
  if (payload.size() < 5) return util::fail("VP8L header too short");
  if (payload[0] != 0x2F) return util::fail("Invalid VP8L signature");
  // From the low end: 14 bits of width minus one, 14 of height minus one, an alpha hint that is
  // ignored, and 3 version bits. A 16x16 picture starts 0F C0 03 00.
  const std::uint32_t bits = u32(payload.data() + 1);
  if ((bits >> 29) != 0) return util::fail("Invalid VP8L version");
  WebpInfo info;
  info.width = (bits & 0x3FFF) + 1;
  info.height = ((bits >> 14) & 0x3FFF) + 1;
  return info;
}

}  // namespace

util::Result<std::vector<AnmfFrame>> scan_anmf_frames(std::span<const std::uint8_t> bytes) {
  std::vector<AnmfFrame> frames;
  // The chunks start after "RIFF", the file size and "WEBP". Fewer than 8 bytes left at the end
  // are ignored.
  std::size_t pos = 12;
  while (pos <= bytes.size() && bytes.size() - pos >= 8) {
    auto chunk = chunk_at(bytes, pos);
    if (!chunk) return std::unexpected(std::move(chunk.error()));
    if (is(*chunk, "ANMF")) {
      if (chunk->size < 16) return util::fail("{}", kInvalidChunkSize);
      const std::uint8_t* p = bytes.data() + chunk->payload;
      AnmfFrame frame;
      // Offsets are stored halved and sizes minus one, so a stored x of 5 means 10 and a stored
      // width of 99 means 100.
      frame.x = 2 * u24(p);
      frame.y = 2 * u24(p + 3);
      frame.width = 1 + u24(p + 6);
      frame.height = 1 + u24(p + 9);
      frame.duration = u24(p + 12);
      // The blend bit is inverted: set means the frame replaces the canvas pixels instead of
      // blending.
      frame.blend = (p[15] & 2) == 0;
      frame.dispose_to_background = (p[15] & 1) != 0;
      frame.data_start = chunk->payload + 16;
      // Leaves out the pad byte.
      frame.data_end = chunk->payload + chunk->size;
      frames.push_back(frame);
    }
    pos = chunk->next;
  }
  return frames;
}

util::Result<WebpInfo> read_header(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WEBP", 4) != 0) {
    return util::fail("Invalid RIFF signature");
  }
  auto first = chunk_at(bytes, 12);
  if (!first) return std::unexpected(std::move(first.error()));
  const auto payload = bytes.subspan(first->payload, first->size);
  if (is(*first, "VP8 ")) return vp8_size(payload);
  if (is(*first, "VP8L")) return vp8l_size(payload);
  if (!is(*first, "VP8X")) {
    return util::fail("Invalid chunk signature \"{}\"", std::string(reinterpret_cast<const char*>(first->fourcc), 4));
  }
  if (payload.size() < 10) return util::fail("{}", kInvalidChunkSize);
  WebpInfo info;
  // The flags byte is followed by three reserved bytes, then the canvas width and height, each
  // minus one in 24 bits.
  info.animated = (payload[0] & 0x02) != 0;
  info.width = 1 + u24(payload.data() + 4);
  info.height = 1 + u24(payload.data() + 7);
  if (info.animated) {
    auto frames = scan_anmf_frames(bytes);
    if (!frames) return std::unexpected(std::move(frames.error()));
    // Can be zero, when the animation flag is set but no ANMF chunk follows.
    info.frames = static_cast<std::uint32_t>(frames->size());
    return info;
  }
  // A still extended file must carry its image chunk.
  for (std::size_t pos = first->next; pos <= bytes.size() && bytes.size() - pos >= 8;) {
    auto chunk = chunk_at(bytes, pos);
    if (!chunk) return std::unexpected(std::move(chunk.error()));
    if (is(*chunk, "VP8 ") || is(*chunk, "VP8L")) return info;
    pos = chunk->next;
  }
  return util::fail("Missing image data chunk");
}

}  // namespace assets::picture_webp
