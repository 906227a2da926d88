/*
 * Reads SHP(v2) data from a borrowed byte span, as whole files, single frames or header facts
 * alone. The loaders and probes first run ShpHeaders::parse, which proves that the frame header
 * table lies inside the file, so later reads at fixed offsets in a frame header need no checks of
 * their own. Pixel data is checked only when it is needed: from_bytes_with_budget and decode_frame
 * both go through frame_at, which picks raw or RLE decoding. The header probes never look at pixel
 * data.
 */
#include "assets/shp_file.h"

#include <algorithm>

#include <fmt/format.h>

#include "assets/shp_decode.h"
#include "util/error.h"

namespace assets::shp_file {
namespace {

using shp_decode::parse_error;

// Little-endian and without a bounds check: the caller must know that `at + 1` is inside the span.
std::uint16_t u16_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// Each byte is widened before its shift, so a top byte of 0x80 or more does not shift into the
// sign bit of an int.
std::uint32_t u32_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[at + 2]) << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

// The error holds a 16-bit index, so larger ones saturate at 65535; a plain cast would report
// 65536 as frame 0.
AssetError out_of_range(std::size_t index, std::uint16_t count) {
  return AssetError::ShpFrameOutOfRange{static_cast<std::uint16_t>(std::min<std::size_t>(index, 0xFFFF)), count};
}

// Width times height of a frame header, in 64 bits because 65535 × 65535 does not fit a 32-bit
// int.
std::uint64_t area(std::span<const std::uint8_t> header) {
  return static_cast<std::uint64_t>(u16_at(header, 4)) * u16_at(header, 6);
}

}  // namespace

std::expected<ShpHeaders, AssetError> ShpHeaders::parse(std::span<const std::uint8_t> bytes) {
  const std::size_t length = bytes.size();
  if (length < kFileHeaderSize) {
    return std::unexpected(AssetError(
        AssetError::InvalidShpHeader{fmt::format("File too small for header: {} bytes (need at least 8)", length)}));
  }
  const std::uint16_t zero = u16_at(bytes, 0);
  if (zero != 0) {
    return std::unexpected(AssetError(
        AssetError::InvalidShpHeader{fmt::format("First two bytes should be 0 for SHP(v2) format, got {}", zero)}));
  }
  ShpHeaders headers;
  headers.width = u16_at(bytes, 2);
  headers.height = u16_at(bytes, 4);
  headers.frame_count = u16_at(bytes, 6);
  // Counts how many whole headers fit: a 100-byte file has 92 bytes after its file header, room
  // for 3, so a count of 4 is refused.
  if ((length - kFileHeaderSize) / kFrameHeaderSize < headers.frame_count) {
    return std::unexpected(AssetError(AssetError::InvalidShpHeader{
        fmt::format("File too small for {} frame headers: {} bytes (need {})", headers.frame_count, length,
                    static_cast<std::size_t>(headers.frame_count) * kFrameHeaderSize + kFileHeaderSize)}));
  }
  // Borrows from `bytes`, so the caller's buffer must outlive the returned headers.
  headers.frame_headers = bytes.subspan(kFileHeaderSize, headers.frame_count * kFrameHeaderSize);
  return headers;
}

std::expected<std::span<const std::uint8_t>, AssetError> ShpFile::frame_data_at(std::span<const std::uint8_t> bytes,
                                                                                std::size_t index,
                                                                                std::uint32_t data_offset) {
  // Offset 0 would point at the file header, so it cannot be pixel data.
  if (data_offset == 0) {
    return std::unexpected(parse_error(fmt::format("Frame {} is nonempty but has a zero data offset", index)));
  }
  if (data_offset >= bytes.size()) {
    return std::unexpected(
        parse_error(fmt::format("Frame {} data offset {} is past end of file ({})", index, data_offset, bytes.size())));
  }
  // The span runs to the end of the file because no stored data length is read; the decoder finds
  // out where the frame stops.
  return bytes.subspan(data_offset);
}

// The index is not checked here: callers must pass one below headers.frame_count.
std::expected<ShpFrame, AssetError> ShpFile::frame_at(std::span<const std::uint8_t> bytes, const ShpHeaders& headers,
                                                      std::size_t index) {
  const auto header = headers.frame_header(index);
  ShpFrame frame;
  frame.x = u16_at(header, 0);
  frame.y = u16_at(header, 2);
  frame.width = u16_at(header, 4);
  frame.height = u16_at(header, 6);
  frame.flags = header[8];
  frame.radar_color = {header[12], header[13], header[14]};
  // Empty frames succeed with no pixels before their data offset is read, so a zero or meaningless
  // offset does no harm.
  if (frame.width == 0 || frame.height == 0) return frame;

  TILMARK_TRY(const auto data, frame_data_at(bytes, index, u32_at(header, 20)));
  // Flag value 2 selects RLE; without it the data is one byte per pixel, so a 60x40 frame needs
  // 2400 bytes.
  if ((frame.flags & 2) != 0) {
    TILMARK_TRY(frame.pixels, shp_decode::decode_rle_frame(data, frame.width, frame.height));
    return frame;
  }
  const std::size_t pixels = static_cast<std::size_t>(frame.width) * frame.height;
  if (data.size() < pixels) {
    return std::unexpected(parse_error(
        fmt::format("Frame {} raw data extends past end of file ({} of {} bytes)", index, data.size(), pixels)));
  }
  frame.pixels.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(pixels));
  return frame;
}

// Without a caller's budget, only kFilePixelBudget limits the total.
std::expected<ShpFile, AssetError> ShpFile::from_bytes(std::span<const std::uint8_t> bytes) {
  return from_bytes_with_budget(bytes, std::nullopt);
}

std::expected<ShpFile, AssetError> ShpFile::from_bytes_bounded(std::span<const std::uint8_t> bytes,
                                                               std::uint64_t pixel_budget) {
  return from_bytes_with_budget(bytes, pixel_budget);
}

// Charges each frame's header area to both budgets before decoding it, so an oversized frame is
// refused before its pixels are allocated. With a caller's budget of 1000 and two 20x30 frames,
// the first leaves 400 and the second fails. One bad frame fails the whole file.
std::expected<ShpFile, AssetError> ShpFile::from_bytes_with_budget(std::span<const std::uint8_t> bytes,
                                                                   std::optional<std::uint64_t> pixel_budget) {
  TILMARK_TRY(const ShpHeaders headers, ShpHeaders::parse(bytes));
  ShpFile file;
  file.width = headers.width;
  file.height = headers.height;
  file.frames.reserve(headers.frame_count);  // the headers are present, 24 bytes each
  std::uint64_t file_left = kFilePixelBudget;
  for (std::size_t i = 0; i < headers.frame_count; ++i) {
    const std::uint64_t pixels = area(headers.frame_header(i));
    if (pixel_budget) {
      if (pixels > *pixel_budget)
        return std::unexpected(parse_error("Decoded frames exceed the presentation pixel budget"));
      *pixel_budget -= pixels;
    }
    if (pixels > file_left) {
      return std::unexpected(
          parse_error(fmt::format("Decoded frames exceed the {}-pixel file budget", kFilePixelBudget)));
    }
    file_left -= pixels;
    TILMARK_TRY(ShpFrame frame, frame_at(bytes, headers, i));
    file.frames.push_back(std::move(frame));
  }
  return file;
}

std::expected<ShpFrame, AssetError> ShpFile::decode_frame(std::span<const std::uint8_t> bytes, std::size_t index) {
  TILMARK_TRY(const ShpHeaders headers, ShpHeaders::parse(bytes));
  if (index >= headers.frame_count) return std::unexpected(out_of_range(index, headers.frame_count));
  return frame_at(bytes, headers, index);
}

// Unlike decode_frame, this does not treat empty frames specially: one with a zero data offset is
// an error here.
std::expected<std::span<const std::uint8_t>, AssetError> ShpFile::encoded_frame_data(
    std::span<const std::uint8_t> bytes, std::size_t index) {
  TILMARK_TRY(const ShpHeaders headers, ShpHeaders::parse(bytes));
  if (index >= headers.frame_count) return std::unexpected(out_of_range(index, headers.frame_count));
  return frame_data_at(bytes, index, u32_at(headers.frame_header(index), 20));
}

std::expected<std::vector<std::uint8_t>, AssetError> ShpFile::frame_to_rgba(std::size_t index,
                                                                            const pal_file::Palette& palette) const {
  if (index >= frames.size()) {
    return std::unexpected(
        out_of_range(index, static_cast<std::uint16_t>(std::min<std::size_t>(frames.size(), 0xFFFF))));
  }
  const ShpFrame& frame = frames[index];
  // Four bytes per stored pixel; a frame without pixels gives an empty vector, not an error.
  std::vector<std::uint8_t> rgba(frame.pixels.size() * 4);
  std::uint8_t* out = rgba.data();
  for (const std::uint8_t p : frame.pixels) {
    const pal_file::Color c = palette.color(p);
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = p == 0 ? 0 : 255;
    out += 4;
  }
  return rgba;
}

std::expected<std::pair<std::uint16_t, std::uint16_t>, AssetError> ShpFile::canvas_size_from_bytes(
    std::span<const std::uint8_t> bytes) {
  TILMARK_TRY(const ShpHeaders headers, ShpHeaders::parse(bytes));
  return std::pair{headers.width, headers.height};
}

std::expected<std::uint16_t, AssetError> ShpFile::frame_count_from_bytes(std::span<const std::uint8_t> bytes) {
  TILMARK_TRY(const ShpHeaders headers, ShpHeaders::parse(bytes));
  return headers.frame_count;
}

// Sides and position are read as signed, unlike in frame_at: a stored 0xFFFF is -1 here and 65535
// there. A malformed file header is still an error; only a bad index gives zeros.
std::expected<FrameBounds, AssetError> ShpFile::frame_bounds_from_bytes(std::span<const std::uint8_t> bytes,
                                                                        std::size_t index) {
  TILMARK_TRY(const ShpHeaders headers, ShpHeaders::parse(bytes));
  if (index >= headers.frame_count) return FrameBounds{};
  const auto header = headers.frame_header(index);
  auto s16 = [&](std::size_t at) { return static_cast<std::int32_t>(static_cast<std::int16_t>(u16_at(header, at))); };
  return FrameBounds{s16(0), s16(2), s16(4), s16(6)};
}

// A file whose headers do not parse also gives 0, so the result alone does not show that frame 0
// exists.
std::size_t ShpFile::largest_frame_from_bytes(std::span<const std::uint8_t> bytes) {
  const auto headers = ShpHeaders::parse(bytes);
  // The count is taken as signed here, so 0x8000 frames or more also give 0.
  if (!headers || static_cast<std::int16_t>(headers->frame_count) < 0) return 0;
  std::size_t best = 0;
  std::int32_t best_area = 0;
  for (std::size_t i = 0; i < headers->frame_count; ++i) {
    const auto header = headers->frame_header(i);
    // Signed 16-bit sides, product in 32 bits (it cannot overflow).
    const std::int32_t a = static_cast<std::int16_t>(u16_at(header, 4)) * static_cast<std::int16_t>(u16_at(header, 6));
    // The strict comparison keeps the earliest of equal frames: areas 12, 40, 40 give index 1.
    // Starting from 0 leaves out empty frames.
    if (a > best_area) {
      best_area = a;
      best = i;
    }
  }
  return best;
}

std::expected<std::array<std::uint8_t, 3>, AssetError> ShpFile::frame_radar_color_from_bytes(
    std::span<const std::uint8_t> bytes, std::size_t index) {
  TILMARK_TRY(const ShpHeaders headers, ShpHeaders::parse(bytes));
  if (index >= headers.frame_count) return std::array<std::uint8_t, 3>{};
  const auto header = headers.frame_header(index);
  return std::array<std::uint8_t, 3>{header[12], header[13], header[14]};
}

}  // namespace assets::shp_file
