#pragma once

// The batch renderer: the one object through which 2-D drawing records GPU
// work. It owns the sprite and stroke pipelines, their bind group layouts, the
// world and UI camera uniforms with their bind groups, the placeholder
// textures every page binding needs, and the draw operations that record one
// instanced draw (six vertices per instance) into a pass the caller began.
//
// Built so far: the plain batch pipelines (Overlay Write, Overlay and Frame
// Passthrough, Surface Stores, Depth Test), both stroke forms and the two
// ZSprite pipelines. The smooth chrome, encoded UI, ZDepth, counted and voxel
// pipelines are not built yet; their draws are absent.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "render/batch_instances.h"
#include "render/gpu.h"
#include "util/error.h"

namespace render::batch {

// The camera record at group 0, binding 0 of every batch program (40 bytes).
struct CameraUniform {
  std::array<float, 2> screen_size{1024, 768};
  std::array<float, 2> camera_pos{0, 0};
  float zoom = 1;
  float world_origin_y = 0;
  float world_height = 1;
  // Bit flags held in a float: 1 depth view, 2 smooth shadows.
  float flags = 0;
  float native_z_origin_y = 0;
  float native_z_pan = 0;

  // round(camera_pos.y + native_z_origin_y) - trunc(native_z_pan), ties to
  // even: the world row whose native Z is the seed 32768.
  std::int64_t native_z_origin_row() const;
  // (top, bottom) world rows of a view `view_height` tall (0: the target's
  // height over the zoom), saturating at the 32-bit limits.
  std::pair<std::int32_t, std::int32_t> view_rows(float view_height) const;

  friend bool operator==(const CameraUniform&, const CameraUniform&) = default;
};
static_assert(sizeof(CameraUniform) == 40);

inline constexpr float kCameraFlagDepthView = 1;
inline constexpr float kCameraFlagSmoothShadows = 2;

// Rounds to a whole number, ties away from zero.
float round_half_away(float value);

// The tactical A plane and its source record as the world camera binds them.
struct TacticalAPlane {
  gpu::Texture plane;  // float texture, red = A / 255, one texel per world pixel
  gpu::Buffer source;  // TacticalASource: origin (2 x f32), enabled, fog strength
};

// Makes the neutral A source: a 1x1 "Neutral tactical A" holding 127 and a
// "Tactical A source origin" record with origin (0, 0), enabled 0, fog 1000.
util::Result<TacticalAPlane> neutral_a_source(const gpu::Device& device);

// A page a batch pipeline samples at group 1.
struct BatchTexture {
  gpu::BindGroup binding;
  gpu::Texture view;
  gpu::Texture index_view;
  std::optional<gpu::BindGroup> hd_binding;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  // The HD binding when there is one and the interface HD switch is on.
  const gpu::BindGroup& shown_binding(bool interface_hd) const {
    return interface_hd && hd_binding ? *hd_binding : binding;
  }
};

// A render target page and its texture.
struct RenderTargetPage {
  BatchTexture page;
  gpu::Texture texture;
};

// An indexed page and its index plane.
struct IndexedPage {
  BatchTexture page;
  gpu::Texture indices;
};

// Instance ranges: (first, count) or, where the operation says so, (start, end).
struct InstanceRange {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  static InstanceRange between(std::uint32_t start, std::uint32_t end) {
    return {start, end > start ? end - start : 0};
  }
};

class BatchRenderer {
 public:
  // Builds the renderer for targets of the surface format.
  static util::Result<BatchRenderer> create(const gpu::Device& device, gpu::TextureFormat surface_format);

  gpu::TextureFormat surface_format() const { return surface_format_; }
  const gpu::BindGroupLayout& camera_layout() const { return camera_layout_; }
  const gpu::BindGroupLayout& page_layout() const { return page_layout_; }
  const gpu::RenderPipeline& overlay_pipeline() const { return overlay_write_; }
  const gpu::BindGroup& camera_bind_group() const { return world_camera_group_; }
  const gpu::BindGroup& surface_camera_bind_group() const { return surface_camera_group_; }
  const gpu::BindGroup& ui_camera_bind_group() const { return ui_camera_group_; }
  bool draws_ui_encoded() const { return false; }

  // The interface HD switch that chooses a page's HD twin.
  void set_interface_hd(bool on) { interface_hd_ = on; }
  bool interface_hd() const { return interface_hd_; }

  // Cameras. The buffers are written through the device: the previous frame
  // that read them must have completed (the layer refuses otherwise).
  util::Result<> update_camera(std::array<float, 2> screen_size, std::array<float, 2> camera_pos, float zoom,
                               float world_origin_y, float world_height);
  util::Result<> update_cameras(std::array<float, 2> screen_size, std::array<float, 2> camera_pos, bool smooth_shadows,
                                float world_zoom, float ui_zoom, float world_origin_y, float world_height);
  util::Result<> update_native_z_origin(std::int32_t pan, float origin_rows);
  const CameraUniform& camera_uniform() const { return world_camera_; }
  const CameraUniform& ui_camera_uniform() const { return ui_camera_; }
  // Camera buffer writes made so far (unchanged records are not written).
  std::uint64_t camera_writes() const { return camera_writes_; }
  // Binds the shroud's A plane into the world camera bind group (none: back
  // to the neutral plane); the same plane twice builds one bind group.
  util::Result<> bind_shroud(const std::optional<TacticalAPlane>& shroud);

  // A "Surface UI Camera Uniform" holding the UI camera record, and its bind
  // group over the neutral plane.
  util::Result<std::pair<gpu::Buffer, gpu::BindGroup>> create_ui_camera() const;
  // The UI camera record at the given zoom, bound with the shroud's plane
  // (first) and the neutral plane (second); the last pair is reused while the
  // record and the shroud stay the same.
  util::Result<std::pair<gpu::BindGroup, gpu::BindGroup>> create_frame_world_cameras(
      const std::optional<TacticalAPlane>& shroud, float zoom);

  // The persistent shell instance buffer: nothing for an empty list; written
  // only when the bytes change (the frame that read it must have completed).
  util::Result<std::optional<gpu::Buffer>> upload_shell_instances(std::span<const SpriteInstance> instances);
  std::uint32_t shell_capacity() const { return shell_capacity_; }

  // Pages.
  util::Result<BatchTexture> create_texture_on_device(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                                      std::uint32_t height,
                                                      std::optional<std::span<const std::uint8_t>> indices) const;
  util::Result<RenderTargetPage> create_render_target_texture(std::uint32_t width, std::uint32_t height,
                                                              gpu::TextureFormat format) const;
  // An indexed page over palette rows (one row per palette, 256 texels wide).
  util::Result<IndexedPage> create_indexed_page(std::uint32_t width, std::uint32_t height,
                                                const gpu::Texture& palette_rows) const;
  util::Result<gpu::BindGroup> source_bind_group(const gpu::Texture& colour, const gpu::Texture& indices) const;
  // 256 x 16 texels, 1024 bytes a row: house h's ramp step s at
  // ((h mod 16) x 16 + s, h / 16).
  util::Result<> write_picture_ramps(std::span<const std::uint8_t> bytes) const;

  // Draws into a pass the caller began. An empty range records nothing.
  util::Result<> draw_passthrough_range_bound(gpu::RenderPass& pass, const BatchTexture& page,
                                              const gpu::Buffer& buffer, const gpu::BindGroup& camera,
                                              InstanceRange range) const;
  util::Result<> draw_passthrough_range(gpu::RenderPass& pass, const BatchTexture& page, const gpu::Buffer& buffer,
                                        InstanceRange range) const;
  util::Result<> draw_with_buffer_passthrough(gpu::RenderPass& pass, const BatchTexture& page,
                                              const gpu::Buffer& buffer, std::uint32_t count) const;
  util::Result<> draw_with_buffer_passthrough_range(gpu::RenderPass& pass, const BatchTexture& page,
                                                    const gpu::Buffer& buffer, InstanceRange range) const;
  util::Result<> draw_with_buffer_ui_passthrough(gpu::RenderPass& pass, const BatchTexture& page,
                                                 const gpu::Buffer& buffer, std::uint32_t count) const;
  util::Result<> draw_passthrough_group(gpu::RenderPass& pass, const gpu::BindGroup& group, const gpu::Buffer& buffer,
                                        const gpu::BindGroup& camera, std::uint32_t start, std::uint32_t end) const;
  // Overlay Write: needs a depth attachment.
  util::Result<> draw_with_buffer_no_depth(gpu::RenderPass& pass, const BatchTexture& page, const gpu::Buffer& buffer,
                                           std::uint32_t count) const;
  util::Result<> draw_frame_passthrough_range(gpu::RenderPass& pass, const BatchTexture& page,
                                              const gpu::Buffer& buffer, const gpu::BindGroup& camera,
                                              std::uint32_t start, std::uint32_t end) const;
  util::Result<> draw_surface_stores(gpu::RenderPass& pass, const BatchTexture& page, const gpu::Buffer& buffer,
                                     std::uint32_t count) const;
  // Depth Test: needs a depth attachment.
  util::Result<> draw_depth_test_range(gpu::RenderPass& pass, const BatchTexture& page, const gpu::Buffer& buffer,
                                       InstanceRange range) const;
  // Z-tested pictures: each fragment's native Z is walked from the instance's
  // rows and gradient word; read-only stores max(z, 0), read + write the low
  // 16 bits. Z-shaped and overlay-shaped pictures are not built yet (their
  // shape is not applied). Needs a depth attachment.
  util::Result<> draw_zsprite_range(gpu::RenderPass& pass, const BatchTexture& page, const gpu::BindGroup& zshape,
                                    const gpu::Buffer& buffer, InstanceRange range, bool write) const;
  util::Result<> draw_zsprites(gpu::RenderPass& pass, const gpu::RenderPipeline& pipeline, const BatchTexture& page,
                               const gpu::BindGroup& zshape, const gpu::Buffer& buffer, InstanceRange range) const;
  const gpu::BindGroup& default_zshape_bind_group() const { return default_zshape_; }
  const gpu::BindGroupLayout& zshape_layout() const { return zshape_layout_; }
  // A z-shape bind group over the shape texture and the skip table.
  util::Result<gpu::BindGroup> zshape_bind_group(const gpu::Texture& shape) const;

  // Point form (64 vertices a piece) at world zoom exactly 1, else the block
  // form (384 vertices a piece).
  util::Result<> draw_surface_strokes(gpu::RenderPass& pass, const gpu::Buffer& buffer,
                                      std::uint32_t piece_count) const;

 private:
  BatchRenderer() = default;
  util::Result<> draw(gpu::RenderPass& pass, const gpu::RenderPipeline& pipeline, const gpu::BindGroup& camera,
                      const gpu::BindGroup* page, const gpu::Buffer& buffer, std::uint32_t vertices,
                      InstanceRange range) const;
  util::Result<> write_camera(const gpu::Buffer& buffer, CameraUniform& cache, const CameraUniform& record);
  util::Result<gpu::BindGroup> camera_group(const gpu::Buffer& camera, const TacticalAPlane& plane) const;
  util::Result<BatchTexture> page(gpu::Texture colour, std::optional<gpu::Texture> indices) const;

  const gpu::Device* device_ = nullptr;
  gpu::TextureFormat surface_format_ = gpu::TextureFormat::Rgba8UnormSrgb;
  gpu::BindGroupLayout camera_layout_{nullptr};
  gpu::BindGroupLayout page_layout_{nullptr};
  gpu::Texture index_placeholder_{nullptr};
  gpu::Texture house_placeholder_{nullptr};
  gpu::Texture menu_twin_house_placeholder_{nullptr};
  gpu::Texture ramps_placeholder_{nullptr};
  gpu::Texture picture_house_ramps_{nullptr};
  gpu::Buffer world_camera_buffer_{nullptr};
  gpu::Buffer ui_camera_buffer_{nullptr};
  std::optional<TacticalAPlane> neutral_a_;
  gpu::BindGroup surface_camera_group_{nullptr};
  gpu::BindGroup world_camera_group_{nullptr};
  gpu::BindGroup ui_camera_group_{nullptr};
  std::optional<TacticalAPlane> live_shroud_;
  gpu::RenderPipeline overlay_write_{nullptr};
  gpu::RenderPipeline overlay_passthrough_{nullptr};
  gpu::RenderPipeline frame_passthrough_{nullptr};
  gpu::RenderPipeline surface_stores_{nullptr};
  gpu::RenderPipeline stroke_block_{nullptr};
  gpu::RenderPipeline stroke_point_{nullptr};
  gpu::RenderPipeline depth_test_{nullptr};
  gpu::BindGroupLayout zshape_layout_{nullptr};
  gpu::Texture zshape_skips_{nullptr};
  gpu::BindGroup default_zshape_{nullptr};
  gpu::RenderPipeline zsprite_read_{nullptr};
  gpu::RenderPipeline zsprite_write_{nullptr};
  struct FrameCameras {
    CameraUniform record;
    std::shared_ptr<gpu::Texture::State> plane;
    std::shared_ptr<gpu::Buffer::State> source;
    gpu::BindGroup shroud;
    gpu::BindGroup neutral;
  };
  std::optional<FrameCameras> frame_cameras_;
  std::optional<gpu::Buffer> shell_buffer_;
  std::uint32_t shell_capacity_ = 0;
  std::vector<std::uint8_t> shell_bytes_;
  CameraUniform world_camera_;
  CameraUniform ui_camera_;
  std::uint64_t camera_writes_ = 0;
  bool interface_hd_ = false;
};

// The depth-view flag: 1 when DU2_DEBUG_DEPTH_VIEW is set at the first call,
// read once per process.
float depth_view_flag();

}  // namespace render::batch
