#pragma once

// A scaled surface: an offscreen colour and depth target of a native size,
// with the scaled-copy pipeline that puts its pixels on a larger (or smaller)
// target. Whole scales copy blocks, magnifications between whole scales
// blend only the seams by coverage, shrinks average by area. The framed
// variant clips to a rounded rectangle with an anti-aliased border.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "render/gpu.h"
#include "util/error.h"

namespace render {

struct PixelRect {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Corner radius and border width in pixels, border colour bytes, border
// alpha byte and opacity.
struct FrameStyle {
  float corner_radius = 0;
  float border_width = 0;
  std::array<std::uint8_t, 3> border_rgb{};
  std::uint8_t border_alpha = 0;
  float opacity = 1;
};

// A plain depth32float target of at least 1 x 1.
util::Result<gpu::Texture> create_depth_target(const gpu::Device& device, const std::string& label, std::uint32_t width,
                                               std::uint32_t height);

class ScaledSurface {
 public:
  static util::Result<ScaledSurface> create(const gpu::Device& device, std::string label,
                                            gpu::TextureFormat colour_format, std::uint32_t width, std::uint32_t height,
                                            std::optional<gpu::TextureFormat> depth_format);
  // Adds the framed variant (replacing any earlier one).
  util::Result<> add_framed(std::optional<gpu::TextureFormat> depth_format);
  util::Result<> resize(std::uint32_t width, std::uint32_t height);
  // Source pixel (0, 0) lands at the origin; `scale` target pixels a source pixel.
  util::Result<> place(bool sharp, float origin_x, float origin_y, float scale);
  // Nothing for an empty rect; else a scissored full-target triangle.
  util::Result<> draw(gpu::RenderPass& pass, const gpu::BindGroup* group, PixelRect rect) const;
  util::Result<> draw_framed(gpu::RenderPass& pass, PixelRect rect, const FrameStyle& style);

  const gpu::Texture& color_texture() const { return colour_; }
  const gpu::Texture& depth_texture() const { return depth_; }
  const gpu::BindGroupLayout& layout() const { return layout_; }
  const gpu::Buffer& params() const { return params_; }
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }

 private:
  ScaledSurface() = default;
  util::Result<> make_targets();

  struct Framed {
    gpu::Buffer params;
    gpu::BindGroupLayout layout;
    gpu::BindGroup group;
    gpu::RenderPipeline pipeline;
  };

  const gpu::Device* device_ = nullptr;
  std::string label_;
  gpu::TextureFormat format_ = gpu::TextureFormat::Rgba8UnormSrgb;
  gpu::Texture colour_{nullptr};
  gpu::Texture depth_{nullptr};
  gpu::Buffer params_{nullptr};
  gpu::BindGroupLayout layout_{nullptr};
  gpu::BindGroup group_{nullptr};
  gpu::RenderPipeline pipeline_{nullptr};
  std::optional<Framed> framed_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
};

}  // namespace render
