/*
 * Moves texture pixels to the CPU through a mappable buffer. encode and encode_r8 accept or refuse
 * a format and hand over to encode_rect, which gets the row sizes from readback_layout, creates
 * the buffer and records the copy. The PendingTextureReadback that comes out carries the buffer,
 * both row sizes and the swap flag to finish. In between, the caller submits the encoder and keeps
 * the submission index, which finish needs to wait before it maps the buffer and unpacks the rows.
 */
#include "render/frame_readback.h"

#include <cstring>
#include <utility>

#include <fmt/format.h>

namespace render::frame_readback {

FrameReadbackError FrameReadbackError::zero_size(std::uint32_t width, std::uint32_t height) {
  return {Kind::ZeroSize, fmt::format("frame readback requires non-zero dimensions, got {}x{}", width, height)};
}
FrameReadbackError FrameReadbackError::unsupported_format(gpu::TextureFormat format) {
  return {Kind::UnsupportedFormat,
          fmt::format("frame readback does not support {} here", gpu::texture_format_name(format))};
}
FrameReadbackError FrameReadbackError::row_size_overflow(std::uint32_t width) {
  return {Kind::RowSizeOverflow, fmt::format("frame readback row-size arithmetic overflowed for width {}", width)};
}
FrameReadbackError FrameReadbackError::not_submitted() {
  return {Kind::NotSubmitted, "frame readback submission did not reach the GPU"};
}
// The message is formatted while source still holds its text; the return then moves that text into
// the error. The other factories that wrap a source keep this order.
FrameReadbackError FrameReadbackError::map_callback_dropped(std::string source) {
  std::string message = fmt::format("frame readback map callback was dropped: {}", source);
  return {Kind::MapCallbackDropped, std::move(message), std::move(source)};
}
FrameReadbackError FrameReadbackError::mapped_range_failed(std::string source) {
  std::string message = fmt::format("frame readback mapped range failed: {}", source);
  return {Kind::MappedRangeFailed, std::move(message), std::move(source)};
}
FrameReadbackError FrameReadbackError::map_failed(std::string source) {
  std::string message = fmt::format("frame readback map failed: {}", source);
  return {Kind::MapFailed, std::move(message), std::move(source)};
}
FrameReadbackError FrameReadbackError::poll_failed(std::string source) {
  std::string message = fmt::format("frame readback device poll failed: {}", source);
  return {Kind::PollFailed, std::move(message), std::move(source)};
}
FrameReadbackError FrameReadbackError::short_mapping(std::uint64_t mapped, std::uint64_t required) {
  return {Kind::ShortMapping,
          fmt::format("mapped frame length {} is smaller than required padded length {}", mapped, required)};
}

// For 100 x 10 pixels of 4 bytes, row_bytes is 400, padded_row_bytes is (400 + 255) & ~255 = 512
// and buffer_size is 10 x 512 = 5120.
std::expected<ReadbackLayout, FrameReadbackError> readback_layout(std::uint32_t width, std::uint32_t height,
                                                                  std::uint32_t bytes_per_pixel) {
  if (width == 0 || height == 0) return std::unexpected(FrameReadbackError::zero_size(width, height));
  // Two 32-bit factors cannot overflow a 64-bit product. The check below accepts at most
  // 0xFFFFFF00, so adding 255 still fits in 32 bits and the cast to row_bytes loses nothing.
  std::uint64_t row = std::uint64_t{width} * bytes_per_pixel;
  // Rounding up to 256 must not overflow 32 bits either.
  if (row > std::uint64_t{0xFFFFFFFFu} - 0xFFu) {
    return std::unexpected(FrameReadbackError::row_size_overflow(width));
  }
  ReadbackLayout layout;
  layout.row_bytes = static_cast<std::uint32_t>(row);
  layout.padded_row_bytes = (layout.row_bytes + 255u) & ~255u;
  layout.buffer_size = std::uint64_t{height} * layout.padded_row_bytes;
  return layout;
}

util::Result<PendingTextureReadback> encode_rect(const gpu::Device& device, gpu::CommandEncoder& encoder,
                                                 const gpu::Texture& texture, Origin origin, Size size,
                                                 std::uint32_t bytes_per_pixel, bool swap_red_blue) {
  auto layout = readback_layout(size.width, size.height, bytes_per_pixel);
  if (!layout) return std::unexpected(util::Error(layout.error()));
  // row_bytes comes from the caller's bytes_per_pixel while the copy follows the texture's format,
  // so a mismatch would make finish cut rows in the wrong places.
  if (bytes_per_pixel != gpu::bytes_per_texel(texture.format())) {
    return util::fail("frame readback of {} bytes a pixel from a {} texture", bytes_per_pixel,
                      gpu::texture_format_name(texture.format()));
  }
  // Map-read is for mapped_read in finish, copy-destination for the copy recorded next, whose rows
  // are spaced by the padded size because it takes only multiples of 256.
  auto buffer = device.create_buffer(
      {"Texture Readback", layout->buffer_size, gpu::buffer_usage::kMapRead | gpu::buffer_usage::kCopyDst});
  if (!buffer) return std::unexpected(std::move(buffer.error()));
  if (auto copied = encoder.copy_texture_to_buffer(texture, origin.x, origin.y, size.width, size.height, *buffer,
                                                   layout->padded_row_bytes);
      !copied) {
    return std::unexpected(std::move(copied.error()));
  }
  return PendingTextureReadback{std::move(*buffer),       size.width,   size.height, layout->row_bytes,
                                layout->padded_row_bytes, swap_red_blue};
}

// The format argument alone decides the swap; encode_rect compares only texel sizes, so format has
// to name the texture's real channel order.
util::Result<PendingTextureReadback> encode(const gpu::Device& device, gpu::CommandEncoder& encoder,
                                            const gpu::Texture& texture, gpu::TextureFormat format, std::uint32_t width,
                                            std::uint32_t height) {
  bool swap = false;
  switch (format) {
    case gpu::TextureFormat::Rgba8Unorm:
    case gpu::TextureFormat::Rgba8UnormSrgb:
      swap = true;
      break;
    case gpu::TextureFormat::Bgra8Unorm:
    case gpu::TextureFormat::Bgra8UnormSrgb:
      break;
    default:
      return std::unexpected(util::Error(FrameReadbackError::unsupported_format(format)));
  }
  return encode_rect(device, encoder, texture, {0, 0}, {width, height}, 4, swap);
}

// A single channel has nothing to reorder, so the swap flag is false.
util::Result<PendingTextureReadback> encode_r8(const gpu::Device& device, gpu::CommandEncoder& encoder,
                                               const gpu::Texture& texture, Origin origin, Size size) {
  switch (texture.format()) {
    case gpu::TextureFormat::R8Unorm:
    case gpu::TextureFormat::R8Snorm:
    case gpu::TextureFormat::R8Uint:
    case gpu::TextureFormat::R8Sint:
    case gpu::TextureFormat::Stencil8:
      break;
    default:
      return std::unexpected(util::Error(FrameReadbackError::unsupported_format(texture.format())));
  }
  return encode_rect(device, encoder, texture, origin, size, 1, false);
}

std::expected<std::vector<std::uint8_t>, FrameReadbackError> finish(PendingTextureReadback pending,
                                                                    const gpu::Device& device,
                                                                    std::optional<gpu::SubmissionIndex> submission,
                                                                    std::chrono::nanoseconds timeout) {
  // `pending` is a by-value parameter: its buffer is released on every return.
  if (!submission) return std::unexpected(FrameReadbackError::not_submitted());
  // mapped_read refuses a buffer whose last use was not waited for, so the wait has to come first.
  // A failed wait is reported as PollFailed.
  if (auto waited = device.wait(*submission, timeout); !waited) {
    return std::unexpected(FrameReadbackError::poll_failed(waited.error().message()));
  }
  auto mapped = pending.buffer.mapped_read();
  if (!mapped) return std::unexpected(FrameReadbackError::map_failed(mapped.error().message()));
  // Counts the last row's padding too, matching the buffer_size requested in encode_rect, and
  // keeps the row copies below inside the mapping.
  std::uint64_t required = std::uint64_t{pending.height} * pending.padded_row_bytes;
  if (mapped->size() < required) return std::unexpected(FrameReadbackError::short_mapping(mapped->size(), required));
  std::vector<std::uint8_t> bytes(std::size_t{pending.height} * pending.row_bytes);
  // Drops the padding: with rows of 400 bytes padded to 512, row 2 is read at 1024 and written at
  // 800.
  for (std::uint32_t row = 0; row < pending.height; ++row) {
    std::memcpy(bytes.data() + std::size_t{row} * pending.row_bytes,
                mapped->data() + std::size_t{row} * pending.padded_row_bytes, pending.row_bytes);
  }
  // Exchanges bytes 0 and 2 of each pixel, so R, G, B, A becomes B, G, R, A. This works on the
  // copy, as the mapped bytes are read-only.
  if (pending.swap_red_blue) {
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) std::swap(bytes[i], bytes[i + 2]);
  }
  return bytes;
}

}  // namespace render::frame_readback
