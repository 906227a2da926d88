/*
 * Redraws a kept depth texture into another one, displaced by a pixel offset and with a row delta
 * added to each 16-bit depth word. create builds the pipeline and one 16-byte uniform buffer, bind
 * ties that buffer to a kept texture, and encode fills it and records the pass. All bind groups
 * share the buffer, so it holds one shift at a time. The device is kept by pointer and has to
 * outlive the object.
 */
#include "render/depth_shift.h"

#include <array>

namespace render {
namespace {

// One triangle covers the whole target: vertices 0, 1 and 2 land at (-1,-1), (3,-1) and (-1,3), so
// no vertex buffer is needed.
constexpr std::string_view kVertex = R"(#version 450
void main() {
  int i = gl_VertexIndex;
  vec2 corner = vec2(float((i << 1) & 2), float(i & 2));
  gl_Position = vec4(2.0 * corner - 1.0, 0.0, 1.0);
}
)";

// Kept texels are read clamped to the kept layer.
constexpr std::string_view kFragment = R"(#version 450
#extension GL_EXT_samplerless_texture_functions : require
layout(set = 0, binding = 0) uniform texture2D kept;
layout(set = 0, binding = 1) uniform Shift {
  ivec2 offset;
  int rows;
  int pad;
} shift;
void main() {
  ivec2 size = textureSize(kept, 0);
  ivec2 p = clamp(ivec2(floor(gl_FragCoord.xy)) + shift.offset, ivec2(0), size - 1);
  uint z = uint(round(texelFetch(kept, p, 0).r * 65535.0));
  gl_FragDepth = z == 65535u ? 1.0 : float((z + uint(shift.rows)) & 0xFFFFu) / 65535.0;
}
)";

}  // namespace

util::Result<DepthShift> DepthShift::create(const gpu::Device& device) {
  DepthShift d;
  d.device_ = &device;
  const std::array<gpu::BindGroupLayoutEntry, 2> entries{
      {{0, gpu::BindingKind::FloatTexture}, {1, gpu::BindingKind::UniformBuffer}}};
  TILMARK_TRY(d.layout_, device.create_bind_group_layout("Depth shift", entries));
  TILMARK_TRY(gpu::ShaderModule vs, device.create_shader_module("Depth shift", gpu::ShaderStage::Vertex, kVertex));
  TILMARK_TRY(gpu::ShaderModule fs, device.create_shader_module("Depth shift", gpu::ShaderStage::Fragment, kFragment));
  gpu::RenderPipelineDescriptor p;
  p.label = "Depth shift";
  p.vertex = &vs;
  p.fragment = &fs;
  p.depth_only = true;
  // Always with depth writes on makes the pass replace what the target held within the scissor,
  // whichever value is nearer.
  p.depth = gpu::DepthState{gpu::TextureFormat::Depth32Float, true, gpu::CompareFunction::Always};
  p.bind_group_layouts = {&d.layout_};
  TILMARK_TRY(d.pipeline_, device.create_render_pipeline(p));
  TILMARK_TRY(d.shift_,
              device.create_buffer({"Depth shift", 16, gpu::buffer_usage::kUniform | gpu::buffer_usage::kCopyDst}));
  return d;
}

util::Result<gpu::BindGroup> DepthShift::bind(const gpu::Texture& kept) const {
  const std::array<gpu::BindGroupEntry, 2> entries{{{0, nullptr, 0, 0, &kept}, {1, &shift_, 0, 16, nullptr}}};
  return device_->create_bind_group("Depth shift", layout_, entries);
}

util::Result<> DepthShift::encode(gpu::CommandEncoder& encoder, const gpu::Texture& target, const gpu::BindGroup& group,
                                  PixelRect scissor, std::int32_t dx, std::int32_t dy, std::int32_t rows) const {
  // The layout matches the shader's Shift block: offset, rows, then padding to 16 bytes. A word of
  // 100 with rows 5 becomes 105, and 65535 stays as it is.
  const std::array<std::int32_t, 4> shift{dx, dy, rows, 0};
  TILMARK_TRY_VOID(device_->write_buffer(shift_, 0, {reinterpret_cast<const std::uint8_t*>(shift.data()), 16}));
  // The target must not be the kept texture in the group, since the pass writes the one while
  // sampling the other.
  TILMARK_TRY(gpu::RenderPass pass,
              encoder.begin_render_pass("Depth shift", {nullptr, std::nullopt}, gpu::DepthAttachment{&target, {}}));
  TILMARK_TRY_VOID(pass.set_pipeline(pipeline_));
  TILMARK_TRY_VOID(pass.set_bind_group(0, group));
  TILMARK_TRY_VOID(pass.set_scissor({scissor.x, scissor.y, scissor.width, scissor.height}));
  return pass.draw(3, 1);
}

}  // namespace render
