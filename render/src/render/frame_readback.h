#pragma once

// Reads GPU textures back to the CPU in two steps around a submission:
// `encode` records a copy into a mappable buffer in the frame's encoder, and
// `finish`, once the work was submitted, waits for it and returns the rows as
// tightly packed bytes (colour readbacks always in blue, green, red, alpha).

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "render/gpu.h"

namespace render::frame_readback {

class FrameReadbackError {
 public:
  enum class Kind : std::uint8_t {
    ZeroSize,
    UnsupportedFormat,
    RowSizeOverflow,
    NotSubmitted,
    MapCallbackDropped,
    MappedRangeFailed,
    MapFailed,
    PollFailed,
    ShortMapping,
  };

  static FrameReadbackError zero_size(std::uint32_t width, std::uint32_t height);
  static FrameReadbackError unsupported_format(gpu::TextureFormat format);
  static FrameReadbackError row_size_overflow(std::uint32_t width);
  static FrameReadbackError not_submitted();
  // The layer keeps readback buffers mapped, so no mapping callback exists to
  // be dropped; the case stays for callers that match on it.
  static FrameReadbackError map_callback_dropped(std::string source);
  static FrameReadbackError mapped_range_failed(std::string source);
  static FrameReadbackError map_failed(std::string source);
  static FrameReadbackError poll_failed(std::string source);
  static FrameReadbackError short_mapping(std::uint64_t mapped, std::uint64_t required);

  Kind kind() const { return kind_; }
  // The wrapped error's text, for the cases that wrap one.
  const std::optional<std::string>& source() const { return source_; }
  const std::string& message() const { return message_; }

 private:
  FrameReadbackError(Kind kind, std::string message, std::optional<std::string> source = std::nullopt)
      : kind_(kind), message_(std::move(message)), source_(std::move(source)) {}

  Kind kind_;
  std::string message_;
  std::optional<std::string> source_;
};

// The buffer rows of a readback region.
struct ReadbackLayout {
  std::uint32_t row_bytes = 0;
  std::uint32_t padded_row_bytes = 0;  // row bytes rounded up to 256
  std::uint64_t buffer_size = 0;       // height x padded row bytes

  friend bool operator==(const ReadbackLayout&, const ReadbackLayout&) = default;
};
std::expected<ReadbackLayout, FrameReadbackError> readback_layout(std::uint32_t width, std::uint32_t height,
                                                                  std::uint32_t bytes_per_pixel);

struct Origin {
  std::uint32_t x = 0, y = 0;
};
struct Size {
  std::uint32_t width = 0, height = 0;
};

struct PendingTextureReadback {
  gpu::Buffer buffer;  // "Texture Readback"
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t row_bytes = 0;
  std::uint32_t padded_row_bytes = 0;
  bool swap_red_blue = false;
};

// Layer refusals (a texture without the copy-source usage, a region outside
// it) come back as util::Error; readback's own cases as FrameReadbackError.
util::Result<PendingTextureReadback> encode_rect(const gpu::Device& device, gpu::CommandEncoder& encoder,
                                                 const gpu::Texture& texture, Origin origin, Size size,
                                                 std::uint32_t bytes_per_pixel, bool swap_red_blue);

// Whole-texture colour readback: rgba8 and bgra8 formats (sRGB or not).
util::Result<PendingTextureReadback> encode(const gpu::Device& device, gpu::CommandEncoder& encoder,
                                            const gpu::Texture& texture, gpu::TextureFormat format, std::uint32_t width,
                                            std::uint32_t height);

// One-byte formats: r8 (any kind) and stencil8, judged by the texture's own format.
util::Result<PendingTextureReadback> encode_r8(const gpu::Device& device, gpu::CommandEncoder& encoder,
                                               const gpu::Texture& texture, Origin origin, Size size);

// Waits for the submission (bounded by the timeout) and returns height x row
// bytes, rows top to bottom. The pending readback is consumed either way.
std::expected<std::vector<std::uint8_t>, FrameReadbackError> finish(PendingTextureReadback pending,
                                                                    const gpu::Device& device,
                                                                    std::optional<gpu::SubmissionIndex> submission,
                                                                    std::chrono::nanoseconds timeout);

}  // namespace render::frame_readback
