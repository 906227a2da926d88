#pragma once

// The WebP container walk: the header reader (canvas size, animation flag,
// frame count) and the ANMF frame records of animated files. Pixels are
// decoded by libwebp elsewhere.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "util/error.h"

namespace assets::picture_webp {

struct WebpInfo {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool animated = false;
  std::uint32_t frames = 1;  // ANMF chunks of an animated file
};

// Reads a WebP file's chunk list up to the image data; errors are the
// reader's own text ("Invalid chunk size" for a chunk past the end).
util::Result<WebpInfo> read_header(std::span<const std::uint8_t> bytes);

struct AnmfFrame {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::size_t data_start = 0;  // file offsets of the frame's ALPH/VP8/VP8L chunks
  std::size_t data_end = 0;
  std::uint32_t duration = 0;  // milliseconds
  bool blend = true;
  bool dispose_to_background = false;
};

// Every top-level ANMF chunk from offset 12, in file order.
util::Result<std::vector<AnmfFrame>> scan_anmf_frames(std::span<const std::uint8_t> bytes);

}  // namespace assets::picture_webp
