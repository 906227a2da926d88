/*
 * Moves pictures between native and zoomed size. One scaled surface holds the native picture and
 * is drawn enlarged into the window; a second one supplies the layout and parameters for reducing
 * a zoomed frame. The stored geometry drives everything: set_geometry updates the sizes and then
 * calls place, which writes the scale and position that later draws use.
 */
#include "render/upscale_pass.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace render {

// Scales the edges instead of the size, so rects that touch still touch afterwards. At scale 1.5,
// x 1 with width 1 covers 2 to 3, and its neighbour at x 2 covers 3 to 5. A rect beyond the window
// collapses to zero size at the border.
PixelRect scale_frame_rect(std::uint32_t window_width, std::uint32_t window_height, PixelRect rect, float scale) {
  auto edge = [scale](std::uint64_t source, std::uint32_t limit) {
    double scaled = std::round(static_cast<double>(source) * static_cast<double>(scale));
    return static_cast<std::uint32_t>(std::min(scaled, static_cast<double>(limit)));
  };
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t left = edge(rect.x, window_width);
  // The sum is made in 64 bits because x plus width can exceed 32 bits and would wrap to a small
  // right edge.
  std::uint32_t right = edge(std::min<std::uint64_t>(std::uint64_t{rect.x} + rect.width, kMax), window_width);
  std::uint32_t top = edge(rect.y, window_height);
  std::uint32_t bottom = edge(std::min<std::uint64_t>(std::uint64_t{rect.y} + rect.height, kMax), window_height);
  return {left, top, right - left, bottom - top};
}

util::Result<UpscalePass> UpscalePass::create(const gpu::Device& device, gpu::TextureFormat surface_format,
                                              ZoomGeometry geometry) {
  TILMARK_TRY(ScaledSurface zoom, ScaledSurface::create(device, "Zoom", surface_format, geometry.src_width,
                                                        geometry.src_height, std::nullopt));
  // The surface's own picture is not used, because shrink() binds the caller's source instead; 1 x
  // 1 is enough.
  TILMARK_TRY(ScaledSurface shrink, ScaledSurface::create(device, "Zoom shrink", surface_format, 1, 1, std::nullopt));
  UpscalePass pass(std::move(zoom), std::move(shrink));
  pass.device_ = &device;
  TILMARK_TRY(pass.depth_, create_depth_target(device, "Match composition Depth RT", geometry.frame_width(),
                                               geometry.frame_height()));
  pass.geometry_ = geometry;
  TILMARK_TRY_VOID(pass.place());
  return pass;
}

util::Result<> UpscalePass::set_geometry(ZoomGeometry geometry) {
  if (geometry == geometry_) return {};
  TILMARK_TRY_VOID(zoom_.resize(geometry.src_width, geometry.src_height));
  // The depth target follows the zoomed frame size, so moving the frame within the window keeps
  // the existing one.
  if (geometry.frame_width() != geometry_.frame_width() || geometry.frame_height() != geometry_.frame_height()) {
    TILMARK_TRY(depth_, create_depth_target(*device_, "Match composition Depth RT", geometry.frame_width(),
                                            geometry.frame_height()));
  }
  // Must come before place(), which reads the stored geometry.
  geometry_ = geometry;
  return place();
}

util::Result<> UpscalePass::place() {
  float scale = geometry_.scale();
  TILMARK_TRY_VOID(
      zoom_.place(geometry_.sharp(), static_cast<float>(geometry_.x), static_cast<float>(geometry_.y), scale));
  // The reduction uses the inverse scale: at 250 percent the zoom is 2.5 and the shrink 0.4. Whole
  // multiples such as 200 are sharp for the zoom, but the shrink is sharp only at 100, where
  // pixels map one to one.
  return shrink_.place(geometry_.percent == 100, 0, 0, 1.0f / scale);
}

util::Result<> UpscalePass::draw_from(gpu::CommandEncoder& encoder, const gpu::Texture& target,
                                      const gpu::BindGroup* group) const {
  // The pass begins before the size check, so an empty frame still clears the target to black.
  TILMARK_TRY(gpu::RenderPass pass, encoder.begin_render_pass("Zoom Pass", {&target, gpu::Color{0, 0, 0, 1}}));
  std::uint32_t width = geometry_.frame_width();
  std::uint32_t height = geometry_.frame_height();
  if (width == 0 || height == 0) return {};
  // The scissor must lie inside the target.
  std::uint32_t x = std::min(geometry_.x, target.width());
  std::uint32_t y = std::min(geometry_.y, target.height());
  // x and y are already limited to the target, so the subtractions can't wrap. With a target 1920
  // wide, x 100 and width 1900, 1820 pixels remain.
  PixelRect rect{x, y, std::min(width, target.width() - x), std::min(height, target.height() - y)};
  return zoom_.draw(pass, group, rect);
}

util::Result<> UpscalePass::present(gpu::CommandEncoder& encoder, const gpu::Texture& source,
                                    const gpu::Texture& target) const {
  TILMARK_TRY_VOID(encoder.clear_pass("Zoom bars", target, {0, 0, 0, 1}));
  // Gives 0 when the position lies at or past the target's end, where an unsigned subtraction
  // would wrap to a huge size.
  auto room = [](std::uint32_t size, std::uint32_t at) { return size > at ? size - at : 0u; };
  std::uint32_t width = std::min(source.width(), room(target.width(), geometry_.x));
  std::uint32_t height = std::min(source.height(), room(target.height(), geometry_.y));
  if (width == 0 || height == 0) return {};
  return encoder.copy_texture_to_texture(source, 0, 0, target, geometry_.x, geometry_.y, width, height);
}

util::Result<> UpscalePass::shrink(gpu::CommandEncoder& encoder, const gpu::Texture& source,
                                   const gpu::Texture& target) const {
  // The source can differ from call to call, so the bind group is made anew each time, with the
  // source at binding 0 and the shrink parameters at binding 1.
  const std::array<gpu::BindGroupEntry, 2> entries{
      {{0, nullptr, 0, 0, &source}, {1, &shrink_.params(), 0, 16, nullptr}}};
  TILMARK_TRY(gpu::BindGroup group, device_->create_bind_group("Zoom shrink", shrink_.layout(), entries));
  TILMARK_TRY(gpu::RenderPass pass, encoder.begin_render_pass("Zoom shrink", {&target, std::nullopt}));
  std::uint32_t width = std::min(geometry_.src_width, target.width());
  std::uint32_t height = std::min(geometry_.src_height, target.height());
  if (width == 0 || height == 0) return {};
  return shrink_.draw(pass, &group, {0, 0, width, height});
}

}  // namespace render
