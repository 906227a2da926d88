#pragma once

// Animated picture frame streams: a PNG, APNG or WebP picture decoded one
// frame at a time onto one RGBA canvas (straight alpha), with each frame's
// region, blending and disposal applied, so every frame handed out is the
// whole picture to show.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "assets/picture_file.h"
#include "assets/picture_png.h"
#include "assets/picture_webp.h"

namespace assets::picture_frames {

using picture_file::PictureError;

struct Region {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Decodes a picture frame by frame; keeps its own copy of the file bytes.
// Used by one thread at a time.
class FrameStream {
 public:
  static std::expected<FrameStream, PictureError> open(std::span<const std::uint8_t> bytes);

  // Nothing once every declared frame was handed out (or after an error);
  // otherwise the canvas after the next frame, valid until the next call.
  std::optional<std::expected<std::span<const std::uint8_t>, PictureError>> next_frame();

  std::uint64_t frame_count() const { return frame_count_; }
  std::pair<std::uint32_t, std::uint32_t> size() const { return {width_, height_}; }
  // The delay of the frame handed out last; nothing before the first frame,
  // for a PNG frame without frame control and for a still WebP.
  std::optional<std::uint32_t> delay_ms() const { return delay_ms_; }

 private:
  struct PngFrames {
    picture_png::PngFrameReader reader;
    std::vector<std::uint8_t> frame;  // one decoded frame, the reader's output format
    std::vector<std::uint8_t> saved;  // region rows kept for the "previous" disposal
    Region disposal_region;
    std::uint8_t disposal_op = 0;
  };
  struct WebpFrames {
    std::vector<picture_webp::AnmfFrame> frames;  // empty for a still file
    std::vector<std::uint8_t> scratch;
    std::vector<std::uint8_t> frame_file;  // a stand-alone WebP of one ANMF frame
    bool disposal_pending = false;
    Region disposal_region;
  };

  FrameStream(std::vector<std::uint8_t> bytes, std::uint32_t width, std::uint32_t height, std::uint64_t frame_count,
              std::variant<PngFrames, WebpFrames> decoder);
  // The decoders' spans point into `bytes`, whose buffer moves with it.
  static std::expected<FrameStream, PictureError> open_png(std::vector<std::uint8_t> bytes);
  static std::expected<FrameStream, PictureError> open_webp(std::vector<std::uint8_t> bytes);
  std::expected<void, PictureError> next_png(PngFrames& png);
  std::expected<void, PictureError> next_webp(WebpFrames& webp);
  bool on_canvas(const Region& r) const;
  void clear_region(const Region& r);

  std::vector<std::uint8_t> bytes_;
  std::vector<std::uint8_t> canvas_;
  std::variant<PngFrames, WebpFrames> decoder_;
  std::uint64_t frame_count_ = 0;
  std::uint64_t produced_ = 0;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::optional<std::uint32_t> delay_ms_;
};

struct PictureFrames {
  std::vector<std::vector<std::uint8_t>> frames;  // full canvas copies, in frame order
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  static std::expected<PictureFrames, PictureError> decode(std::span<const std::uint8_t> bytes);
};

// Blends a straight-alpha source pixel over a canvas pixel (0 < alpha < 255).
void blend_over(std::uint8_t* canvas_pixel, const std::uint8_t* source_rgba);

// Decodes the two warm-up pictures once per process; logs a warning when
// libwebp cannot decode one, and never fails.
void warm_libwebp();

}  // namespace assets::picture_frames
