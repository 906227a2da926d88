/*
 * Draws an offscreen colour texture onto another target at a chosen origin and scale. create sets
 * up the uniform buffer, bind group layout, textures and pipeline; place uploads the origin and
 * scale; draw then issues one scissored triangle whose fragment shader works out the source texels
 * for each pixel. place has to come before the first draw, because the shader divides by the
 * uploaded scale. add_framed builds a second pipeline that reads the same colour texture and
 * placement buffer, so one place call serves both. Resizing replaces the textures and the bind
 * groups that name them but keeps buffers, layouts and pipelines.
 */
#include "render/scaled_copy.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

namespace render {
namespace {

namespace tu = gpu::texture_usage;

// Vertices 0, 1 and 2 become (-1, -1), (3, -1) and (-1, 3), one triangle over the whole target.
// When shrinking, a pixel's footprint is projected into the source and texels are weighted by
// overlap: at scale 0.5 it spans 2 x 2 texels, and the sum is multiplied by 0.25. The fixed 4 x 4
// loop may visit texels outside the footprint, for which cover gives 0. When magnifying, only
// pixels across a seam blend: at scale 1.5 and origin 0, the pixel at 1.5 covers source 0.667 to
// 1.333, so t is 0.5.
constexpr std::string_view kScaledCopy = R"(
layout(set = 0, binding = 0) uniform texture2D t_source;
layout(set = 0, binding = 1) uniform Params {
  vec2 origin;
  float scale;
  float sharp;
} params;
#ifdef ENTRY_FS_FRAMED
layout(set = 0, binding = 2) uniform FrameParams {
  vec4 rect;
  vec4 border_color;
  vec4 style;
} frame;
#endif

#ifdef VERTEX
void main() {
  int i = gl_VertexIndex;
  float x = float((i << 1) & 2);
  float y = float(i & 2);
  gl_Position = vec4(2.0 * x - 1.0, 2.0 * y - 1.0, 0.0, 1.0);
}
#else
layout(location = 0) out vec4 out_colour;

vec4 texel(ivec2 p) {
  ivec2 size = textureSize(t_source, 0);
  return texelFetch(t_source, clamp(p, ivec2(0), size - 1), 0);
}

float cover(float lo, float hi, float t) { return max(min(hi, t + 1.0) - max(lo, t), 0.0); }

vec4 scaled(vec2 position) {
  vec2 centre = (position - params.origin) / params.scale;
  if (params.sharp > 0.5) return texel(ivec2(floor(centre)));
  if (params.scale < 1.0) {
    vec2 lo = (position - 0.5 - params.origin) / params.scale;
    vec2 hi = (position + 0.5 - params.origin) / params.scale;
    ivec2 first = ivec2(floor(lo));
    ivec2 last = ivec2(ceil(hi));
    vec4 sum = vec4(0.0);
    if (last.x - first.x <= 4 && last.y - first.y <= 4) {
      for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
          vec2 t = vec2(first + ivec2(i, j));
          sum += texel(first + ivec2(i, j)) * cover(lo.x, hi.x, t.x) * cover(lo.y, hi.y, t.y);
        }
      }
    } else {
      for (int y = first.y; y < last.y; ++y) {
        for (int x = first.x; x < last.x; ++x) {
          sum += texel(ivec2(x, y)) * cover(lo.x, hi.x, float(x)) * cover(lo.y, hi.y, float(y));
        }
      }
    }
    return sum * params.scale * params.scale;
  }
  float half_step = 0.5 / params.scale;
  vec2 first = floor(centre - half_step);
  vec2 t = clamp((centre + half_step - (first + 1.0)) * params.scale, 0.0, 1.0);
  ivec2 f = ivec2(first);
  vec4 top = mix(texel(f), texel(f + ivec2(1, 0)), t.x);
  vec4 bottom = mix(texel(f + ivec2(0, 1)), texel(f + ivec2(1, 1)), t.x);
  return mix(top, bottom, t.y);
}

void main() {
  vec4 colour = scaled(gl_FragCoord.xy);
#ifdef ENTRY_FS_FRAMED
  vec2 half_size = frame.rect.zw / 2.0;
  vec2 centre = frame.rect.xy + half_size;
  float radius = clamp(frame.style.x, 0.0, min(half_size.x, half_size.y));
  float stroke = max(frame.style.y, 0.0);
  vec2 p = gl_FragCoord.xy - centre;
  vec2 q = abs(p) - (half_size - radius);
  float dist = length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - radius;
  float outer = clamp(0.5 - dist, 0.0, 1.0);
  if (outer <= 0.0) discard;
  float inner = clamp(0.5 - (dist + stroke), 0.0, 1.0);
  float border = clamp((outer - inner) / outer, 0.0, 1.0);
  out_colour = vec4(mix(colour.rgb, frame.border_color.rgb, frame.border_color.a * border), outer * frame.style.z);
#else
  out_colour = colour;
#endif
}
#endif
)";

// One source serves all stages, with the defines choosing the parts. The version line must stay
// first, and the extension is needed because texelFetch reads a texture without a sampler.
std::string program(bool vertex, bool framed) {
  return fmt::format("#version 450\n#extension GL_EXT_samplerless_texture_functions : require\n{}{}{}",
                     vertex ? "#define VERTEX\n" : "", framed ? "#define ENTRY_FS_FRAMED\n" : "", kScaledCopy);
}

bool srgb(gpu::TextureFormat format) {
  return format == gpu::TextureFormat::Rgba8UnormSrgb || format == gpu::TextureFormat::Bgra8UnormSrgb;
}

// The standard sRGB decoding curve, with its linear piece near black; byte 128 gives about 0.216.
float srgb_channel_to_linear(std::uint8_t byte) {
  float c = static_cast<float>(byte) / 255.0f;
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// Both shader modules are locals that the descriptor points to, so they must live until the
// pipeline has been created.
util::Result<gpu::RenderPipeline> copy_pipeline(const gpu::Device& device, const std::string& label,
                                                const gpu::BindGroupLayout& layout, gpu::TextureFormat format,
                                                std::optional<gpu::TextureFormat> depth, bool framed) {
  TILMARK_TRY(gpu::ShaderModule vs, device.create_shader_module(label, gpu::ShaderStage::Vertex, program(true, false)));
  TILMARK_TRY(gpu::ShaderModule fs,
              device.create_shader_module(label, gpu::ShaderStage::Fragment, program(false, framed)));
  gpu::RenderPipelineDescriptor d;
  d.label = label;
  d.vertex = &vs;
  d.fragment = &fs;
  d.color_format = format;
  // The framed shader puts edge coverage times opacity in alpha, which needs blending; the plain
  // copy overwrites the target pixel, alpha included.
  d.blend = framed ? gpu::BlendMode::AlphaOver : gpu::BlendMode::Replace;
  // Needed when the pass has a depth attachment, since pipeline and pass must agree on its format.
  // Always lets the copy through whatever depth is there.
  if (depth) d.depth = gpu::DepthState{*depth, false, gpu::CompareFunction::Always};
  d.bind_group_layouts = {&layout};
  return device.create_render_pipeline(d);
}

}  // namespace

util::Result<gpu::Texture> create_depth_target(const gpu::Device& device, const std::string& label, std::uint32_t width,
                                               std::uint32_t height) {
  return device.create_texture({label, std::max(width, 1u), std::max(height, 1u), gpu::TextureFormat::Depth32Float,
                                tu::kCopySrc | tu::kCopyDst | tu::kTextureBinding | tu::kRenderAttachment});
}

util::Result<ScaledSurface> ScaledSurface::create(const gpu::Device& device, std::string label,
                                                  gpu::TextureFormat colour_format, std::uint32_t width,
                                                  std::uint32_t height,
                                                  std::optional<gpu::TextureFormat> depth_format) {
  ScaledSurface s;
  // Only a pointer is kept, so the device must outlive the surface.
  s.device_ = &device;
  s.label_ = std::move(label);
  s.format_ = colour_format;
  s.width_ = width;
  s.height_ = height;
  // Four floats, laid out as the shader's Params block. The buffer and the layout have to exist
  // before make_targets, which binds them.
  TILMARK_TRY(s.params_,
              device.create_buffer({s.label_, 16, gpu::buffer_usage::kUniform | gpu::buffer_usage::kCopyDst}));
  const std::array<gpu::BindGroupLayoutEntry, 2> entries{
      {{0, gpu::BindingKind::FloatTexture}, {1, gpu::BindingKind::UniformBuffer}}};
  TILMARK_TRY(s.layout_, device.create_bind_group_layout(s.label_, entries));
  TILMARK_TRY_VOID(s.make_targets());
  TILMARK_TRY(s.pipeline_, copy_pipeline(device, s.label_, s.layout_, colour_format, depth_format, false));
  return s;
}

// Builds everything into locals first and moves them into the members at the end, so a failed step
// leaves the earlier textures and plain group in place. Sizes are raised to 1 for the textures
// only; width_ and height_ keep what was asked, even zero.
util::Result<> ScaledSurface::make_targets() {
  TILMARK_TRY(
      gpu::Texture colour,
      device_->create_texture({fmt::format("{} Color RT", label_), std::max(width_, 1u), std::max(height_, 1u), format_,
                               tu::kCopySrc | tu::kCopyDst | tu::kTextureBinding | tu::kRenderAttachment}));
  TILMARK_TRY(gpu::Texture depth, create_depth_target(*device_, fmt::format("{} Depth RT", label_), width_, height_));
  const std::array<gpu::BindGroupEntry, 2> entries{{{0, nullptr, 0, 0, &colour}, {1, &params_, 0, 16, nullptr}}};
  TILMARK_TRY(gpu::BindGroup group, device_->create_bind_group(label_, layout_, entries));
  // The framed group names the colour texture too, so it has to be rebuilt with it or it would go
  // on showing the old one.
  if (framed_) {
    const std::array<gpu::BindGroupEntry, 3> framed{
        {{0, nullptr, 0, 0, &colour}, {1, &params_, 0, 16, nullptr}, {2, &framed_->params, 0, 48, nullptr}}};
    TILMARK_TRY(framed_->group, device_->create_bind_group(fmt::format("{} Framed", label_), framed_->layout, framed));
  }
  colour_ = std::move(colour);
  depth_ = std::move(depth);
  group_ = std::move(group);
  return {};
}

// Needs the colour texture and placement buffer from create, as its group binds both. The depth
// format has to suit the pass that draw_framed will be used in.
util::Result<> ScaledSurface::add_framed(std::optional<gpu::TextureFormat> depth_format) {
  std::string name = fmt::format("{} Framed", label_);
  // Three vec4 values of 16 bytes each, matching FrameParams in the shader.
  TILMARK_TRY(gpu::Buffer params, device_->create_buffer({fmt::format("{} Frame Params", label_), 48,
                                                          gpu::buffer_usage::kUniform | gpu::buffer_usage::kCopyDst}));
  const std::array<gpu::BindGroupLayoutEntry, 3> entries{{{0, gpu::BindingKind::FloatTexture},
                                                          {1, gpu::BindingKind::UniformBuffer},
                                                          {2, gpu::BindingKind::UniformBuffer}}};
  TILMARK_TRY(gpu::BindGroupLayout layout, device_->create_bind_group_layout(name, entries));
  const std::array<gpu::BindGroupEntry, 3> bound{
      {{0, nullptr, 0, 0, &colour_}, {1, &params_, 0, 16, nullptr}, {2, &params, 0, 48, nullptr}}};
  TILMARK_TRY(gpu::BindGroup group, device_->create_bind_group(name, layout, bound));
  TILMARK_TRY(gpu::RenderPipeline pipeline, copy_pipeline(*device_, label_, layout, format_, depth_format, true));
  // Assigned only after every piece exists, so a failure keeps the earlier variant usable.
  framed_ = Framed{std::move(params), std::move(layout), std::move(group), std::move(pipeline)};
  return {};
}

// The same size returns at once and keeps the pixels; a new size starts with new textures, so
// their content must be drawn again. The placement isn't touched, so a caller whose scale depends
// on the size must call place again.
util::Result<> ScaledSurface::resize(std::uint32_t width, std::uint32_t height) {
  if (width == width_ && height == height_) return {};
  width_ = width;
  height_ = height;
  return make_targets();
}

util::Result<> ScaledSurface::place(bool sharp, float origin_x, float origin_y, float scale) {
  // The order follows Params: origin, scale, sharp. The shader tests sharp against 0.5.
  const std::array<float, 4> values{origin_x, origin_y, scale, sharp ? 1.0f : 0.0f};
  return device_->write_buffer(params_, 0, {reinterpret_cast<const std::uint8_t*>(values.data()), 16});
}

// The rect only clips; where the image lands comes from the placement buffer. A group passed in
// must fit layout() and replaces both the source texture and the placement buffer, so place
// affects it only if it was built with params().
util::Result<> ScaledSurface::draw(gpu::RenderPass& pass, const gpu::BindGroup* group, PixelRect rect) const {
  if (rect.width == 0 || rect.height == 0) return {};
  TILMARK_TRY_VOID(pass.set_pipeline(pipeline_));
  TILMARK_TRY_VOID(pass.set_scissor({rect.x, rect.y, rect.width, rect.height}));
  TILMARK_TRY_VOID(pass.set_bind_group(0, group != nullptr ? *group : group_));
  return pass.draw(3, 1);
}

// Here the rect is both the scissor and the rounded shape. The shader takes the signed distance to
// its edge, negative inside, and softens one pixel around it. With a border of 2, a pixel at
// distance -1 gets the full border colour, and one at -3 shows only the image. Without add_framed
// it falls back to the plain draw and the style is ignored.
util::Result<> ScaledSurface::draw_framed(gpu::RenderPass& pass, PixelRect rect, const FrameStyle& style) {
  if (rect.width == 0 || rect.height == 0) return {};
  if (!framed_) return draw(pass, nullptr, rect);
  // An sRGB target encodes what the shader writes, so the border bytes are decoded first to come
  // out as given; other formats take them as they are.
  auto channel = [&](std::uint8_t byte) {
    return srgb(format_) ? srgb_channel_to_linear(byte) : static_cast<float>(byte) / 255.0f;
  };
  const std::array<float, 12> values{static_cast<float>(rect.x),
                                     static_cast<float>(rect.y),
                                     static_cast<float>(rect.width),
                                     static_cast<float>(rect.height),
                                     channel(style.border_rgb[0]),
                                     channel(style.border_rgb[1]),
                                     channel(style.border_rgb[2]),
                                     static_cast<float>(style.border_alpha) / 255.0f,
                                     style.corner_radius,
                                     style.border_width,
                                     std::clamp(style.opacity, 0.0f, 1.0f),
                                     0.0f};
  TILMARK_TRY_VOID(
      device_->write_buffer(framed_->params, 0, {reinterpret_cast<const std::uint8_t*>(values.data()), 48}));
  TILMARK_TRY_VOID(pass.set_pipeline(framed_->pipeline));
  TILMARK_TRY_VOID(pass.set_scissor({rect.x, rect.y, rect.width, rect.height}));
  TILMARK_TRY_VOID(pass.set_bind_group(0, framed_->group));
  return pass.draw(3, 1);
}

}  // namespace render
