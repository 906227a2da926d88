#pragma once

// PNG and APNG decoding over libpng. libpng here knows no animation chunks,
// so the frame walk is our own: each frame's data (the IDAT image, or a
// frame's fdAT chunks) is handed to libpng as a stand-alone PNG of the
// frame's size. Output: palettes expanded, grey below 8 bits widened,
// transparency chunks as alpha, 16-bit samples cut to 8.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "util/error.h"

namespace assets::picture_png {

// libpng's own allocation limit for any one chunk.
inline constexpr std::size_t kDecoderAllocationLimit = 67108864;

struct PngHeaderInfo {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::optional<std::uint32_t> animation_frames;  // acTL's frame count
  std::uint32_t channels = 0;                     // after the output transformations
};

// Signature and chunks up to the image data; errors are the decoder's text.
util::Result<PngHeaderInfo> read_header(std::span<const std::uint8_t> bytes);

struct FrameControl {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t delay_num = 0;
  std::uint16_t delay_den = 0;
  std::uint8_t dispose_op = 0;  // 0 none, 1 background, 2 previous
  std::uint8_t blend_op = 0;    // 0 source, 1 over
};

struct FramePosition {
  std::optional<FrameControl> control;  // nothing for an image without fcTL
  std::uint32_t width = 0;              // of the data to decode
  std::uint32_t height = 0;
};

// Walks a PNG's images in order: the IDAT image first, then every fcTL with
// its fdAT chunks. Borrows the file bytes.
class PngFrameReader {
 public:
  static util::Result<PngFrameReader> open(std::span<const std::uint8_t> bytes);

  const PngHeaderInfo& info() const { return info_; }
  // An fcTL precedes the IDAT image, so that image is an animation frame.
  bool default_image_is_frame() const { return default_control_.has_value(); }
  std::size_t line_size() const { return static_cast<std::size_t>(info_.width) * info_.channels; }
  // Refuses image data (the IDAT chunks) too short for the picture the
  // header declares: deflate yields at most 1,032 bytes per byte it reads.
  // For callers to check before they allocate for the picture.
  util::Result<void> check_image_data() const;

  // Moves to the next image and reports its frame control and size.
  util::Result<FramePosition> next_position();
  // Decodes the image found by next_position into `out`, rows of
  // width × channels bytes.
  util::Result<void> decode(std::span<std::uint8_t> out);

 private:
  struct Chunk {
    std::uint32_t type = 0;
    std::size_t begin = 0;  // at the length field
    std::size_t end = 0;    // after the CRC
    std::span<const std::uint8_t> data;
  };
  static util::Result<Chunk> chunk_at(std::span<const std::uint8_t> bytes, std::size_t pos);
  void append_chunk(std::uint32_t type, std::span<const std::uint8_t> data);

  std::span<const std::uint8_t> bytes_;
  PngHeaderInfo info_;
  std::span<const std::uint8_t> ihdr_;               // IHDR payload
  std::vector<std::span<const std::uint8_t>> kept_;  // PLTE and tRNS, whole chunks
  std::optional<FrameControl> default_control_;
  std::size_t next_ = 0;  // where the walk goes on
  bool default_pending_ = true;
  // The image found by next_position: its data chunks, and whether they are
  // fdAT chunks carrying a sequence number.
  std::vector<Chunk> pending_;
  bool pending_fdat_ = false;
  FramePosition pending_position_;
  std::vector<std::uint8_t> frame_png_;  // the stand-alone PNG handed to libpng, reused
};

}  // namespace assets::picture_png
