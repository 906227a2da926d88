#pragma once

// The upscale pass: how native pixels reach the window. The zoom geometry
// gives the native source size, the zoomed frame size and the frame's place
// in the window; the pass owns the zoomed match's depth target, the native
// "Zoom" surface that interface pages are drawn into and scaled onto the
// window with black bars, the copy that places an already-zoomed match frame,
// and the shrink that brings a zoomed frame back to native size.

#include <cstdint>

#include "render/gpu.h"
#include "render/scaled_copy.h"
#include "util/error.h"

namespace render {

struct ZoomGeometry {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t percent = 100;  // at least 100
  std::uint32_t src_width = 0;
  std::uint32_t src_height = 0;

  std::uint32_t frame_width() const { return src_width * percent / 100; }
  std::uint32_t frame_height() const { return src_height * percent / 100; }
  float scale() const { return static_cast<float>(percent) / 100.0f; }
  bool sharp() const { return percent % 100 == 0; }
  friend bool operator==(const ZoomGeometry&, const ZoomGeometry&) = default;
};

// A source-pixel rect in window pixels, each edge rounded (halves away from
// zero) and clamped to the window.
PixelRect scale_frame_rect(std::uint32_t window_width, std::uint32_t window_height, PixelRect rect, float scale);

class UpscalePass {
 public:
  static util::Result<UpscalePass> create(const gpu::Device& device, gpu::TextureFormat surface_format,
                                          ZoomGeometry geometry);
  util::Result<> set_geometry(ZoomGeometry geometry);
  // Writes both params buffers; the frames that read them must have completed.
  util::Result<> place();

  const ZoomGeometry& geometry() const { return geometry_; }
  std::uint32_t src_width() const { return geometry_.src_width; }
  std::uint32_t src_height() const { return geometry_.src_height; }
  const gpu::Texture& depth_texture() const { return depth_; }
  const gpu::Texture& color_texture() const { return zoom_.color_texture(); }

  util::Result<> draw(gpu::CommandEncoder& encoder, const gpu::Texture& target) const {
    return draw_from(encoder, target, nullptr);
  }
  // "Zoom Pass": clears the target black and scales the zoom surface (or the
  // given bind group's texture) into the frame.
  util::Result<> draw_from(gpu::CommandEncoder& encoder, const gpu::Texture& target, const gpu::BindGroup* group) const;
  // Clears the target black, then copies an already-zoomed frame to (x, y),
  // clipped to the target.
  util::Result<> present(gpu::CommandEncoder& encoder, const gpu::Texture& source, const gpu::Texture& target) const;
  // Area-filters a zoomed frame down to native size into the target.
  util::Result<> shrink(gpu::CommandEncoder& encoder, const gpu::Texture& source, const gpu::Texture& target) const;

 private:
  UpscalePass(ScaledSurface zoom, ScaledSurface shrink) : zoom_(std::move(zoom)), shrink_(std::move(shrink)) {}

  const gpu::Device* device_ = nullptr;
  ScaledSurface zoom_;
  ScaledSurface shrink_;
  gpu::Texture depth_{nullptr};
  ZoomGeometry geometry_;
};

}  // namespace render
