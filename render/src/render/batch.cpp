/*
 * Owns the GPU pipelines, cameras and fallback textures for instanced sprite drawing, and records
 * the draws into a render pass. create builds everything once. After that a frame updates the
 * cameras, then the native z origin, then the shroud, and only then records its draws. Group 0
 * holds a camera with its tactical A source, group 1 a texture page, and group 2 a z shape. CPU
 * copies of the camera records mirror the buffers, so unchanged records are not uploaded again,
 * and the copies must change together with the buffers.
 */
#include "render/batch.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

#include <fmt/format.h>

#include "render/batch_shaders.h"
#include "util/panic.h"

namespace render::batch {
namespace {

using gpu::BindingKind;
namespace tu = gpu::texture_usage;
namespace bu = gpu::buffer_usage;

// The span points into the given record, which has to outlive it. The record is uploaded as raw
// bytes, so its field order is also the layout the buffers hold.
std::span<const std::uint8_t> camera_bytes(const CameraUniform& camera) {
  return {reinterpret_cast<const std::uint8_t*>(&camera), sizeof(CameraUniform)};
}

// Converting a double outside the range of the integer type is undefined, so both ends are caught
// before the cast.
std::int32_t saturate_i32(double value) {
  if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(value);
}

// Creates a texture and fills it whole. The rows are packed without padding, so the bytes must
// number width * height * texel size, and extra adds usages beyond sampling and copying.
util::Result<gpu::Texture> filled_texture(const gpu::Device& device, std::string label, std::uint32_t width,
                                          std::uint32_t height, gpu::TextureFormat format,
                                          std::span<const std::uint8_t> bytes, gpu::TextureUsages extra = 0) {
  TILMARK_TRY(gpu::Texture texture,
              device.create_texture({std::move(label), width, height, format,
                                     static_cast<gpu::TextureUsages>(tu::kTextureBinding | tu::kCopyDst | extra)}));
  TILMARK_TRY_VOID(device.write_texture(texture, 0, 0, width, height, bytes, width * gpu::bytes_per_texel(format)));
  return texture;
}

enum class Program : std::uint8_t { Sprite, Stroke, ZSprite };

util::Result<gpu::ShaderModule> module(const gpu::Device& device, std::string_view label, std::string_view entry,
                                       Program program) {
  // The stage comes from the entry name alone: a vs_ prefix means vertex and anything else means
  // fragment. A new entry point has to follow this naming.
  gpu::ShaderStage stage = entry.starts_with("vs_") ? gpu::ShaderStage::Vertex : gpu::ShaderStage::Fragment;
  std::string text = program == Program::Stroke    ? batch_shaders::stroke(entry)
                     : program == Program::ZSprite ? batch_shaders::zsprite(entry)
                                                   : batch_shaders::sprite(entry);
  // A failed compile reports both the label and the entry, since several modules share one label.
  return util::with_context(device.create_shader_module(label, stage, text), "{} entry {}", label, entry);
}

}  // namespace

// Halves move away from zero, 2.5 to 3 and -2.5 to -3, whatever rounding mode is set.
float round_half_away(float value) { return std::round(value); }

std::int64_t CameraUniform::native_z_origin_row() const {
  // nearbyint follows the current rounding mode, by default halves to even, unlike the rounding in
  // view_rows. With camera 100, origin 20.5 and pan 3.7 the row is 120, and the pan cut to 3
  // leaves 117.
  double row = std::nearbyint(static_cast<double>(camera_pos[1]) + static_cast<double>(native_z_origin_y));
  return static_cast<std::int64_t>(row) - static_cast<std::int64_t>(std::trunc(native_z_pan));
}

std::pair<std::int32_t, std::int32_t> CameraUniform::view_rows(float view_height) const {
  double top = std::round(static_cast<double>(camera_pos[1]) + static_cast<double>(native_z_origin_y));
  // Without a positive view height the rows come from the screen: 600 pixels at zoom 2 show 300
  // rows. With a top of 120 the result is {120, 420}.
  double h = view_height > 0 ? view_height : static_cast<double>(screen_size[1]) / static_cast<double>(zoom);
  std::int32_t t = saturate_i32(top);
  // The sum is formed in double, so a top near the integer limit saturates instead of overflowing.
  return {t, saturate_i32(static_cast<double>(t) + std::round(h))};
}

float depth_view_flag() {
  // The environment is read once, on the first call, so later changes have no effect. Setting the
  // variable to any value turns the flag on.
  static const float flag = std::getenv("DU2_DEBUG_DEPTH_VIEW") != nullptr ? kCameraFlagDepthView : 0.0f;
  return flag;
}

// Makes the source that is bound when no shroud applies. The shader layout needs a plane and an
// origin record in any case, so a 1x1 plane goes with a record whose enabled field is 0.
util::Result<TacticalAPlane> neutral_a_source(const gpu::Device& device) {
  const std::uint8_t a = 127;
  TILMARK_TRY(gpu::Texture plane,
              filled_texture(device, "Neutral tactical A", 1, 1, gpu::TextureFormat::R8Unorm, std::span(&a, 1)));
  TILMARK_TRY(gpu::Buffer source, device.create_buffer({"Tactical A source origin", 16, bu::kUniform}));
  std::array<std::uint32_t, 4> record{0, 0, 0, 1000};  // origin (0.0, 0.0) as bits, enabled 0, fog 1000
  TILMARK_TRY_VOID(device.write_buffer(source, 0, {reinterpret_cast<const std::uint8_t*>(record.data()), 16}));
  return TacticalAPlane{std::move(plane), std::move(source)};
}

// Builds every resource in order of dependence. TILMARK_TRY leaves at the first failure, so a
// caller gets either a complete renderer or the error.
util::Result<BatchRenderer> BatchRenderer::create(const gpu::Device& device, gpu::TextureFormat surface_format) {
  BatchRenderer r;
  // The device is only borrowed and must outlive the renderer, because later uploads and bind
  // groups go through this pointer.
  r.device_ = &device;
  r.surface_format_ = surface_format;

  // These bindings must agree with the entries in camera_group: the camera record, the tactical A
  // plane and that plane's origin record.
  const std::array<gpu::BindGroupLayoutEntry, 3> camera_entries{
      {{0, BindingKind::UniformBuffer}, {1, BindingKind::FloatTexture}, {2, BindingKind::UniformBuffer}}};
  TILMARK_TRY(r.camera_layout_, device.create_bind_group_layout("Batch Camera BGL", camera_entries));
  // Binding 2 is left out, and source_bind_group skips the same number. The two lists have to
  // change together.
  const std::array<gpu::BindGroupLayoutEntry, 5> page_entries{{{0, BindingKind::FloatTexture},
                                                               {1, BindingKind::Sampler},
                                                               {3, BindingKind::UintTexture},
                                                               {4, BindingKind::FloatTexture},
                                                               {5, BindingKind::FloatTexture}}};
  TILMARK_TRY(r.page_layout_, device.create_bind_group_layout("Batch Texture BGL", page_entries));

  const std::uint8_t one = 1;
  const std::array<std::uint8_t, 4> zeros{};
  // Pages made without an index plane bind this single texel, because the layout demands a texture
  // at binding 3.
  TILMARK_TRY(r.index_placeholder_, filled_texture(device, "SHP source palette indices", 1, 1,
                                                   gpu::TextureFormat::R8Uint, std::span(&one, 1)));
  // An Rg8 texel takes two bytes, so the 1x1 texture uses half of the zeros and the 2x1 texture
  // below uses all four.
  TILMARK_TRY(r.house_placeholder_,
              filled_texture(device, "Batch Texture", 1, 1, gpu::TextureFormat::Rg8Unorm, std::span(zeros).first(2)));
  TILMARK_TRY(r.menu_twin_house_placeholder_,
              filled_texture(device, "Batch Texture", 2, 1, gpu::TextureFormat::Rg8Unorm, zeros));
  TILMARK_TRY(r.ramps_placeholder_,
              filled_texture(device, "Batch Texture", 1, 1, gpu::TextureFormat::Rgba8Unorm, zeros));
  // 256 * 16 texels of four bytes are 16,384 zeros, kept until write_picture_ramps replaces them.
  const std::vector<std::uint8_t> ramps(256 * 16 * 4, 0);
  TILMARK_TRY(r.picture_house_ramps_,
              filled_texture(device, "Picture house ramps", 256, 16, gpu::TextureFormat::Rgba8UnormSrgb, ramps));

  TILMARK_TRY(r.world_camera_buffer_, device.create_buffer({"Camera Uniform", 40, bu::kUniform | bu::kCopyDst}));
  // The first upload makes the buffer equal to its CPU copy. Without it, write_camera would skip a
  // first record that equals the default, and the buffer would stay unset.
  TILMARK_TRY_VOID(device.write_buffer(r.world_camera_buffer_, 0, camera_bytes(r.world_camera_)));
  // The neutral source has to exist before the camera groups, as each of them binds a plane.
  TILMARK_TRY(r.neutral_a_, neutral_a_source(device));
  TILMARK_TRY(r.surface_camera_group_, r.camera_group(r.world_camera_buffer_, *r.neutral_a_));
  // Both groups read the same world camera buffer. The surface group keeps the neutral plane for
  // good, while bind_shroud swaps the world group.
  r.world_camera_group_ = r.surface_camera_group_;
  TILMARK_TRY(r.ui_camera_buffer_, device.create_buffer({"UI Camera Uniform", 40, bu::kUniform | bu::kCopyDst}));
  TILMARK_TRY_VOID(device.write_buffer(r.ui_camera_buffer_, 0, camera_bytes(r.ui_camera_)));
  TILMARK_TRY(r.ui_camera_group_, r.camera_group(r.ui_camera_buffer_, *r.neutral_a_));

  TILMARK_TRY(gpu::ShaderModule vs_main, module(device, "Batch Shader", "vs_main", Program::Sprite));
  TILMARK_TRY(gpu::ShaderModule vs_depth, module(device, "Batch Shader", "vs_depth", Program::Sprite));
  TILMARK_TRY(gpu::ShaderModule vs_frame, module(device, "Batch Shader", "vs_frame", Program::Sprite));
  TILMARK_TRY(gpu::ShaderModule fs_main, module(device, "Batch Shader", "fs_main", Program::Sprite));
  TILMARK_TRY(gpu::ShaderModule fs_store, module(device, "Batch Shader", "fs_surface_store", Program::Sprite));

  // Sprite pipelines differ only in their shaders and depth state, while the instance layout,
  // blending and the two bind group layouts are shared.
  auto batch_pipeline = [&](std::string label, const gpu::ShaderModule& vs, const gpu::ShaderModule& fs,
                            std::optional<gpu::DepthState> depth) {
    gpu::RenderPipelineDescriptor d;
    d.label = std::move(label);
    d.vertex = &vs;
    d.fragment = &fs;
    d.vertex_buffer = sprite_instance_layout();
    d.color_format = surface_format;
    d.blend = gpu::BlendMode::AlphaOver;
    d.depth = depth;
    d.bind_group_layouts = {&r.camera_layout_, &r.page_layout_};
    return device.create_render_pipeline(d);
  };
  using gpu::CompareFunction;
  // With Always and no write the depth buffer neither rejects these draws nor changes, yet the
  // pipeline still fits a pass that has a depth attachment.
  const gpu::DepthState no_write{gpu::TextureFormat::Depth32Float, false, CompareFunction::Always};
  // LessEqual lets a later sprite paint over an earlier one at the same depth, and the write makes
  // it hide what is drawn behind it afterwards.
  TILMARK_TRY(r.overlay_write_,
              batch_pipeline("Batch Pipeline (Overlay Write)", vs_depth, fs_main,
                             gpu::DepthState{gpu::TextureFormat::Depth32Float, true, CompareFunction::LessEqual}));
  TILMARK_TRY(r.overlay_passthrough_,
              batch_pipeline("Batch Pipeline (Overlay Passthrough)", vs_main, fs_main, no_write));
  TILMARK_TRY(r.frame_passthrough_, batch_pipeline("Batch Pipeline (Frame Passthrough)", vs_frame, fs_main, no_write));
  TILMARK_TRY(r.surface_stores_, batch_pipeline("Batch Pipeline (Surface Stores)", vs_main, fs_store, no_write));

  TILMARK_TRY(gpu::ShaderModule vs_stroke, module(device, "Surface strokes", "vs_stroke", Program::Stroke));
  TILMARK_TRY(gpu::ShaderModule vs_stroke_block, module(device, "Surface strokes", "vs_stroke_block", Program::Stroke));
  TILMARK_TRY(gpu::ShaderModule fs_stroke, module(device, "Surface strokes", "fs_stroke", Program::Stroke));
  // The two variants differ in how a pixel is covered: one point, or a block of two triangles.
  // Strokes sample no page, so the layout stops at the camera group and draw gets a null page.
  auto stroke_pipeline = [&](bool block) {
    gpu::RenderPipelineDescriptor d;
    d.label = "Surface strokes (7BA610/4C0750)";
    d.vertex = block ? &vs_stroke_block : &vs_stroke;
    d.fragment = &fs_stroke;
    d.topology = block ? gpu::PrimitiveTopology::TriangleList : gpu::PrimitiveTopology::PointList;
    d.vertex_buffer = stroke_piece_layout();
    d.color_format = surface_format;
    d.blend = gpu::BlendMode::AlphaOver;
    d.depth = no_write;
    d.bind_group_layouts = {&r.camera_layout_};
    return device.create_render_pipeline(d);
  };
  TILMARK_TRY(r.stroke_block_, stroke_pipeline(true));
  TILMARK_TRY(r.stroke_point_, stroke_pipeline(false));
  // Less rejects fragments at a depth equal to the stored one. As nothing is written, sprites in
  // this pipeline do not hide each other.
  TILMARK_TRY(r.depth_test_,
              batch_pipeline("Batch Pipeline (Depth Test)", vs_depth, fs_main,
                             gpu::DepthState{gpu::TextureFormat::Depth32Float, false, CompareFunction::Less}));

  // This is group 2, used by the z sprite pipelines alone: the shape as a float texture and the
  // skip table as integers.
  const std::array<gpu::BindGroupLayoutEntry, 2> zshape_entries{
      {{0, BindingKind::FloatTexture}, {1, BindingKind::UintTexture}}};
  TILMARK_TRY(r.zshape_layout_, device.create_bind_group_layout("ZShape BGL", zshape_entries));
  const std::vector<std::uint8_t> skips(1024 * 32, 0);
  TILMARK_TRY(r.zshape_skips_,
              filled_texture(device, "ZShape skip table", 1024, 32, gpu::TextureFormat::R8Uint, skips));
  const std::uint8_t neutral_shape = 0x80;
  TILMARK_TRY(gpu::Texture default_shape, filled_texture(device, "Default ZShape (neutral)", 1, 1,
                                                         gpu::TextureFormat::R8Unorm, std::span(&neutral_shape, 1)));
  // zshape_bind_group reads the layout and the skip table from the renderer, so both must be in
  // place by now.
  TILMARK_TRY(r.default_zshape_, r.zshape_bind_group(default_shape));
  TILMARK_TRY(gpu::ShaderModule zs_vs, module(device, "ZSprite Shader", "vs_main", Program::ZSprite));
  TILMARK_TRY(gpu::ShaderModule zs_fs, module(device, "ZSprite Shader", "fs_main", Program::ZSprite));
  TILMARK_TRY(gpu::ShaderModule zs_write, module(device, "ZSprite Shader", "fs_write", Program::ZSprite));
  // The fragment shader and the depth write go together, fs_main without writing and fs_write with
  // it. Both calls below must keep that pairing.
  auto zsprite_pipeline = [&](std::string label, const gpu::ShaderModule& fs, bool write) {
    gpu::RenderPipelineDescriptor d;
    d.label = std::move(label);
    d.vertex = &zs_vs;
    d.fragment = &fs;
    d.vertex_buffer = sprite_instance_layout();
    d.color_format = surface_format;
    d.blend = gpu::BlendMode::AlphaOver;
    d.depth = gpu::DepthState{gpu::TextureFormat::Depth32Float, write, CompareFunction::Less};
    d.bind_group_layouts = {&r.camera_layout_, &r.page_layout_, &r.zshape_layout_};
    return device.create_render_pipeline(d);
  };
  TILMARK_TRY(r.zsprite_read_, zsprite_pipeline("ZSprite Pipeline (read-only)", zs_fs, false));
  TILMARK_TRY(r.zsprite_write_, zsprite_pipeline("ZSprite Pipeline (read + write)", zs_write, true));
  return r;
}

// Every shape is bound together with the one shared skip table, so a caller supplies only the
// shape.
util::Result<gpu::BindGroup> BatchRenderer::zshape_bind_group(const gpu::Texture& shape) const {
  const std::array<gpu::BindGroupEntry, 2> entries{{{0, nullptr, 0, 0, &shape}, {1, nullptr, 0, 0, &zshape_skips_}}};
  return device_->create_bind_group("Default ZShape BG", zshape_layout_, entries);
}

util::Result<> BatchRenderer::draw_zsprite_range(gpu::RenderPass& pass, const BatchTexture& page,
                                                 const gpu::BindGroup& zshape, const gpu::Buffer& buffer,
                                                 InstanceRange range, bool write) const {
  return draw_zsprites(pass, write ? zsprite_write_ : zsprite_read_, page, zshape, buffer, range);
}

util::Result<> BatchRenderer::draw_zsprites(gpu::RenderPass& pass, const gpu::RenderPipeline& pipeline,
                                            const BatchTexture& page, const gpu::BindGroup& zshape,
                                            const gpu::Buffer& buffer, InstanceRange range) const {
  // An empty range returns before touching the pass, so the pipeline and groups set earlier stay
  // as they were.
  if (range.count == 0) return {};
  TILMARK_TRY_VOID(pass.set_pipeline(pipeline));
  TILMARK_TRY_VOID(pass.set_bind_group(0, world_camera_group_));
  TILMARK_TRY_VOID(pass.set_bind_group(1, page.shown_binding(interface_hd_)));
  TILMARK_TRY_VOID(pass.set_bind_group(2, zshape));
  TILMARK_TRY_VOID(pass.set_vertex_buffer(buffer, 0));
  // Six vertices make the two triangles of one quad. The quad is repeated for each instance,
  // starting at range.first in the buffer.
  return pass.draw(6, range.count, 0, range.first);
}

// The 40 and 16 bytes are the full sizes of the camera and origin buffers. Later writes to those
// buffers reach existing groups, so a new group is needed only when a resource itself is
// exchanged.
util::Result<gpu::BindGroup> BatchRenderer::camera_group(const gpu::Buffer& camera, const TacticalAPlane& plane) const {
  const std::array<gpu::BindGroupEntry, 3> entries{
      {{0, &camera, 0, 40, nullptr}, {1, nullptr, 0, 0, &plane.plane}, {2, &plane.source, 0, 16, nullptr}}};
  return device_->create_bind_group("Camera and tactical A source", camera_layout_, entries);
}

util::Result<> BatchRenderer::write_camera(const gpu::Buffer& buffer, CameraUniform& cache,
                                           const CameraUniform& record) {
  // The comparison is by bytes, so 0.0 against -0.0 counts as a change and costs an upload, while
  // an identical NaN does not.
  if (std::memcmp(&cache, &record, sizeof(CameraUniform)) == 0) return {};
  TILMARK_TRY_VOID(device_->write_buffer(buffer, 0, camera_bytes(record)));
  // The copy changes only after the upload succeeded, so a failed write is tried again on the next
  // call. The cache passed in must be the one that belongs to the buffer.
  cache = record;
  ++camera_writes_;
  return {};
}

// The short form keeps the UI at zoom 1 and leaves smooth shadows off.
util::Result<> BatchRenderer::update_camera(std::array<float, 2> screen_size, std::array<float, 2> camera_pos,
                                            float zoom, float world_origin_y, float world_height) {
  return update_cameras(screen_size, camera_pos, false, zoom, 1.0f, world_origin_y, world_height);
}

util::Result<> BatchRenderer::update_cameras(std::array<float, 2> screen_size, std::array<float, 2> camera_pos,
                                             bool smooth_shadows, float world_zoom, float ui_zoom, float world_origin_y,
                                             float world_height) {
  // Both cameras use whole-pixel positions, so 10.5 becomes 11 and sprites do not shift by
  // fractions while scrolling.
  std::array<float, 2> rounded{round_half_away(camera_pos[0]), round_half_away(camera_pos[1])};
  float height = std::max(world_height, 1.0f);
  // The two native z fields at the end are reset to 0, so update_native_z_origin has to run after
  // this call. Once it has stored other values, even an unchanged camera differs from its copy
  // here and is uploaded again.
  CameraUniform world{screen_size, rounded,
                      world_zoom,  world_origin_y,
                      height,      depth_view_flag() + (smooth_shadows ? kCameraFlagSmoothShadows : 0.0f),
                      0,           0};
  // The UI record shares the position and differs in its zoom and its flags, which stay 0: neither
  // the depth view nor smooth shadows apply to it.
  CameraUniform ui{screen_size, rounded, ui_zoom, world_origin_y, height, 0, 0, 0};
  TILMARK_TRY_VOID(write_camera(world_camera_buffer_, world_camera_, world));
  return write_camera(ui_camera_buffer_, ui_camera_, ui);
}

util::Result<> BatchRenderer::update_native_z_origin(std::int32_t pan, float origin_rows) {
  float pan_rows = static_cast<float>(pan);
  // The call is skipped only if both cameras already hold the values, since either may have been
  // reset on its own.
  if (world_camera_.native_z_origin_y == origin_rows && world_camera_.native_z_pan == pan_rows &&
      ui_camera_.native_z_origin_y == origin_rows && ui_camera_.native_z_pan == pan_rows) {
    return {};
  }
  const std::array<float, 2> fields{origin_rows, pan_rows};
  std::span<const std::uint8_t> bytes{reinterpret_cast<const std::uint8_t*>(fields.data()), 8};
  // The two fields follow eight floats, hence byte offset 32. Writing just these 8 bytes leaves
  // the rest of each record alone.
  TILMARK_TRY_VOID(device_->write_buffer(world_camera_buffer_, 32, bytes));
  TILMARK_TRY_VOID(device_->write_buffer(ui_camera_buffer_, 32, bytes));
  // The copies are patched as well. Otherwise write_camera would compare against values the
  // buffers no longer hold and might skip a needed upload.
  world_camera_.native_z_origin_y = ui_camera_.native_z_origin_y = origin_rows;
  world_camera_.native_z_pan = ui_camera_.native_z_pan = pan_rows;
  camera_writes_ += 2;
  return {};
}

util::Result<> BatchRenderer::bind_shroud(const std::optional<TacticalAPlane>& shroud) {
  if (shroud) {
    // Passing the plane that is already live keeps its group, so this can be called every frame
    // without building a new one.
    if (live_shroud_ && live_shroud_->plane.state() == shroud->plane.state()) return {};
    TILMARK_TRY(gpu::BindGroup group, camera_group(world_camera_buffer_, *shroud));
    // The group is built before anything is replaced, so a failure leaves the previous shroud
    // fully in place.
    world_camera_group_ = std::move(group);
    live_shroud_ = shroud;
    return {};
  }
  if (live_shroud_) {
    // Without a shroud the world group goes back to the neutral plane, and resetting the optional
    // lets go of the old one.
    world_camera_group_ = surface_camera_group_;
    live_shroud_.reset();
  }
  return {};
}

// The new buffer takes the UI camera as it is now, and later updates do not reach it. Cameras
// therefore have to be updated before this call.
util::Result<std::pair<gpu::Buffer, gpu::BindGroup>> BatchRenderer::create_ui_camera() const {
  TILMARK_TRY(gpu::Buffer buffer,
              device_->create_buffer({"Surface UI Camera Uniform", 40, bu::kUniform | bu::kCopyDst}));
  TILMARK_TRY_VOID(device_->write_buffer(buffer, 0, camera_bytes(ui_camera_)));
  TILMARK_TRY(gpu::BindGroup group, camera_group(buffer, *neutral_a_));
  return std::pair{std::move(buffer), std::move(group)};
}

// Gives two views of one projection, the shrouded group first and the neutral one second. Without
// a shroud both are the same group.
util::Result<std::pair<gpu::BindGroup, gpu::BindGroup>> BatchRenderer::create_frame_world_cameras(
    const std::optional<TacticalAPlane>& shroud, float zoom) {
  // Starting from the UI record brings along the rounded position and the native z fields but none
  // of the world flags. Only the zoom is replaced.
  CameraUniform record = ui_camera_;
  record.zoom = zoom;
  std::shared_ptr<gpu::Texture::State> plane = shroud ? shroud->plane.state() : nullptr;
  std::shared_ptr<gpu::Buffer::State> source = shroud ? shroud->source.state() : nullptr;
  // The cache holds one entry and hits only if the record, the plane and the origin buffer all
  // match. Switching between two zooms within a frame rebuilds it each time.
  if (frame_cameras_ && std::memcmp(&frame_cameras_->record, &record, sizeof(CameraUniform)) == 0 &&
      frame_cameras_->plane == plane && frame_cameras_->source == source) {
    return std::pair{frame_cameras_->shroud, frame_cameras_->neutral};
  }
  // A changed record gets its own buffer instead of overwriting the old one, so groups handed out
  // earlier keep their projection.
  TILMARK_TRY(gpu::Buffer buffer, device_->create_buffer({"Frame world projection", 40, bu::kUniform}));
  TILMARK_TRY_VOID(device_->write_buffer(buffer, 0, camera_bytes(record)));
  TILMARK_TRY(gpu::BindGroup neutral, camera_group(buffer, *neutral_a_));
  gpu::BindGroup shrouded = neutral;
  if (shroud) {
    TILMARK_TRY(shrouded, camera_group(buffer, *shroud));
  }
  frame_cameras_ = FrameCameras{record, plane, source, shrouded, neutral};
  return std::pair{std::move(shrouded), std::move(neutral)};
}

util::Result<std::optional<gpu::Buffer>> BatchRenderer::upload_shell_instances(
    std::span<const SpriteInstance> instances) {
  // With nothing to draw there is no buffer to return, and the caller has to test for that.
  if (instances.empty()) return std::nullopt;
  auto count = static_cast<std::uint32_t>(instances.size());
  if (!shell_buffer_ || shell_capacity_ < count) {
    // Capacity grows to the next power of two and is at least 256: 100 instances get 256 and 300
    // get 512. A slowly growing list thus seldom needs a new buffer.
    std::uint32_t capacity = std::max<std::uint32_t>(std::bit_ceil(count), 256);
    auto made = device_->create_buffer({"Persistent Shell Scratch Instances",
                                        std::uint64_t{capacity} * kSpriteInstanceStride, bu::kVertex | bu::kCopyDst});
    // Failing to allocate stops the program here, while a failed upload below is returned as an
    // error.
    util::check_invariant(made.has_value(), "shell scratch buffer");
    shell_buffer_ = std::move(*made);
    shell_capacity_ = capacity;
    // The new buffer has none of the old contents, so the remembered bytes are dropped to force an
    // upload.
    shell_bytes_.clear();
  }
  auto bytes = record_bytes(instances);
  // Equal contents skip the upload. All calls share one buffer, so a new list replaces the records
  // of the one before it.
  if (!std::ranges::equal(bytes, shell_bytes_)) {
    TILMARK_TRY_VOID(device_->write_buffer(*shell_buffer_, 0, bytes));
    shell_bytes_.assign(bytes.begin(), bytes.end());
  }
  return shell_buffer_;
}

// The order and numbers follow the page layout. Binding 1 is the sampler and names no texture, and
// the last two bindings get the fallback textures made in create.
util::Result<gpu::BindGroup> BatchRenderer::source_bind_group(const gpu::Texture& colour,
                                                              const gpu::Texture& indices) const {
  const std::array<gpu::BindGroupEntry, 5> entries{{{0, nullptr, 0, 0, &colour},
                                                    {1, nullptr, 0, 0, nullptr},
                                                    {3, nullptr, 0, 0, &indices},
                                                    {4, nullptr, 0, 0, &house_placeholder_},
                                                    {5, nullptr, 0, 0, &ramps_placeholder_}}};
  return device_->create_bind_group("Batch Texture BG", page_layout_, entries);
}

util::Result<BatchTexture> BatchRenderer::page(gpu::Texture colour, std::optional<gpu::Texture> indices) const {
  gpu::Texture index_view = indices ? std::move(*indices) : index_placeholder_;
  TILMARK_TRY(gpu::BindGroup binding, source_bind_group(colour, index_view));
  // The size is read while colour still holds its texture, because the return statement moves it
  // away.
  std::uint32_t width = colour.width();
  std::uint32_t height = colour.height();
  return BatchTexture{std::move(binding), std::move(colour), std::move(index_view), std::nullopt, width, height};
}

// Checks both byte counts before creating anything on the GPU. A 4x2 page needs 32 colour bytes
// and, if it has an index plane, 8 index bytes.
util::Result<BatchTexture> BatchRenderer::create_texture_on_device(
    std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
    std::optional<std::span<const std::uint8_t>> indices) const {
  auto refuse = [&](std::string why) { return util::fail("batch page {}x{}: {}", width, height, why); };
  if (width == 0 || height == 0) return refuse("empty size");
  // Widening to 64 bits first keeps a large width and height from wrapping round to a size that
  // happens to match.
  if (rgba.size() != std::uint64_t{width} * height * 4) {
    return refuse(fmt::format("{} colour bytes for {} texels", rgba.size(), std::uint64_t{width} * height));
  }
  std::optional<gpu::Texture> plane;
  if (indices) {
    if (indices->size() != std::uint64_t{width} * height) {
      return refuse(fmt::format("{} index bytes for {} texels", indices->size(), std::uint64_t{width} * height));
    }
    TILMARK_TRY(plane, filled_texture(*device_, "SHP source palette indices", width, height, gpu::TextureFormat::R8Uint,
                                      *indices));
  }
  // The sRGB format makes sampling return linear colour, so the bytes are passed on as they were
  // encoded.
  TILMARK_TRY(gpu::Texture colour,
              filled_texture(*device_, "Batch Texture", width, height, gpu::TextureFormat::Rgba8UnormSrgb, rgba));
  return page(std::move(colour), std::move(plane));
}

util::Result<RenderTargetPage> BatchRenderer::create_render_target_texture(std::uint32_t width, std::uint32_t height,
                                                                           gpu::TextureFormat format) const {
  TILMARK_TRY(gpu::Texture texture,
              device_->create_texture({"Batch Render Target", width, height, format,
                                       tu::kRenderAttachment | tu::kTextureBinding | tu::kCopySrc | tu::kCopyDst}));
  // The page and the returned texture refer to the same GPU texture: one side samples what the
  // other renders. A single pass cannot do both at once.
  TILMARK_TRY(BatchTexture target, page(texture, std::nullopt));
  return RenderTargetPage{std::move(target), std::move(texture)};
}

util::Result<IndexedPage> BatchRenderer::create_indexed_page(std::uint32_t width, std::uint32_t height,
                                                             const gpu::Texture& palette_rows) const {
  TILMARK_TRY(gpu::Texture indices,
              device_->create_texture({"SHP atlas palette indices", width, height, gpu::TextureFormat::R8Uint,
                                       tu::kTextureBinding | tu::kCopyDst}));
  // The palette rows take the colour slot and the new, still unfilled index texture takes the
  // index slot. The caller fills the latter through the returned handle.
  TILMARK_TRY(BatchTexture indexed, page(palette_rows, indices));
  // page took its size from the palette texture, so it is replaced by the size of the atlas, which
  // is what the sprites are cut from.
  indexed.width = width;
  indexed.height = height;
  return IndexedPage{std::move(indexed), std::move(indices)};
}

util::Result<> BatchRenderer::write_picture_ramps(std::span<const std::uint8_t> bytes) const {
  // The size must be exact, 256 * 16 * 4 bytes in rows of 1024. Only the texture's contents
  // change, so groups that bind it stay valid.
  if (bytes.size() != 256 * 16 * 4) return util::fail("picture house ramps: {} bytes for 16,384", bytes.size());
  return device_->write_texture(picture_house_ramps_, 0, 0, 256, 16, bytes, 1024);
}

// Shared path of the draws that use at most two groups. The page is null for strokes, whose layout
// has no group 1, and an empty range leaves the pass untouched.
util::Result<> BatchRenderer::draw(gpu::RenderPass& pass, const gpu::RenderPipeline& pipeline,
                                   const gpu::BindGroup& camera, const gpu::BindGroup* page, const gpu::Buffer& buffer,
                                   std::uint32_t vertices, InstanceRange range) const {
  if (range.count == 0) return {};
  TILMARK_TRY_VOID(pass.set_pipeline(pipeline));
  TILMARK_TRY_VOID(pass.set_bind_group(0, camera));
  if (page != nullptr) TILMARK_TRY_VOID(pass.set_bind_group(1, *page));
  TILMARK_TRY_VOID(pass.set_vertex_buffer(buffer, 0));
  return pass.draw(vertices, range.count, 0, range.first);
}

// The passthrough draws that take a page end up here and differ in the camera group they pass on.
// This choice alone decides which projection applies and whether the shroud can darken the result.
util::Result<> BatchRenderer::draw_passthrough_range_bound(gpu::RenderPass& pass, const BatchTexture& page,
                                                           const gpu::Buffer& buffer, const gpu::BindGroup& camera,
                                                           InstanceRange range) const {
  return draw(pass, overlay_passthrough_, camera, &page.shown_binding(interface_hd_), buffer, 6, range);
}

util::Result<> BatchRenderer::draw_passthrough_range(gpu::RenderPass& pass, const BatchTexture& page,
                                                     const gpu::Buffer& buffer, InstanceRange range) const {
  // The world group carries the shroud while one is bound.
  return draw_passthrough_range_bound(pass, page, buffer, world_camera_group_, range);
}

util::Result<> BatchRenderer::draw_with_buffer_passthrough(gpu::RenderPass& pass, const BatchTexture& page,
                                                           const gpu::Buffer& buffer, std::uint32_t count) const {
  // The surface group has the same projection as the world group but keeps the neutral plane, so a
  // live shroud has no effect here.
  return draw_passthrough_range_bound(pass, page, buffer, surface_camera_group_, {0, count});
}

util::Result<> BatchRenderer::draw_with_buffer_passthrough_range(gpu::RenderPass& pass, const BatchTexture& page,
                                                                 const gpu::Buffer& buffer, InstanceRange range) const {
  return draw_passthrough_range_bound(pass, page, buffer, surface_camera_group_, range);
}

util::Result<> BatchRenderer::draw_with_buffer_ui_passthrough(gpu::RenderPass& pass, const BatchTexture& page,
                                                              const gpu::Buffer& buffer, std::uint32_t count) const {
  return draw_passthrough_range_bound(pass, page, buffer, ui_camera_group_, {0, count});
}

// Takes a ready bind group in place of a page, so the choice made through interface_hd_ is left to
// the caller. The end index is turned into a count by InstanceRange::between.
util::Result<> BatchRenderer::draw_passthrough_group(gpu::RenderPass& pass, const gpu::BindGroup& group,
                                                     const gpu::Buffer& buffer, const gpu::BindGroup& camera,
                                                     std::uint32_t start, std::uint32_t end) const {
  return draw(pass, overlay_passthrough_, camera, &group, buffer, 6, InstanceRange::between(start, end));
}

util::Result<> BatchRenderer::draw_with_buffer_no_depth(gpu::RenderPass& pass, const BatchTexture& page,
                                                        const gpu::Buffer& buffer, std::uint32_t count) const {
  // The overlay-write pipeline tests with LessEqual and stores depth, so these sprites affect
  // depth-tested draws that follow in the pass.
  return draw(pass, overlay_write_, surface_camera_group_, &page.shown_binding(interface_hd_), buffer, 6, {0, count});
}

util::Result<> BatchRenderer::draw_frame_passthrough_range(gpu::RenderPass& pass, const BatchTexture& page,
                                                           const gpu::Buffer& buffer, const gpu::BindGroup& camera,
                                                           std::uint32_t start, std::uint32_t end) const {
  // Positions come from vs_frame instead of vs_main, and the camera is the caller's choice, for
  // example a group from create_frame_world_cameras.
  return draw(pass, frame_passthrough_, camera, &page.shown_binding(interface_hd_), buffer, 6,
              InstanceRange::between(start, end));
}

util::Result<> BatchRenderer::draw_surface_stores(gpu::RenderPass& pass, const BatchTexture& page,
                                                  const gpu::Buffer& buffer, std::uint32_t count) const {
  // Uses fs_surface_store for its colour and leaves depth alone. The world group is bound, so the
  // fragment shader sees the live shroud plane.
  return draw(pass, surface_stores_, world_camera_group_, &page.shown_binding(interface_hd_), buffer, 6, {0, count});
}

util::Result<> BatchRenderer::draw_depth_test_range(gpu::RenderPass& pass, const BatchTexture& page,
                                                    const gpu::Buffer& buffer, InstanceRange range) const {
  return draw(pass, depth_test_, world_camera_group_, &page.shown_binding(interface_hd_), buffer, 6, range);
}

util::Result<> BatchRenderer::draw_surface_strokes(gpu::RenderPass& pass, const gpu::Buffer& buffer,
                                                   std::uint32_t piece_count) const {
  // At zoom exactly 1 a stroke pixel covers one screen pixel and a point is enough. At other zooms
  // it becomes a block of six vertices. The zoom is that of the last successful camera update, so
  // cameras must be set first.
  bool points = world_camera_.zoom == 1.0f;
  return draw(pass, points ? stroke_point_ : stroke_block_, world_camera_group_, nullptr, buffer,
              points ? kStrokePixelsPerPiece : kStrokePixelsPerPiece * 6, {0, piece_count});
}

}  // namespace render::batch
