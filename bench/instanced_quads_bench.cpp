// 10,000 instanced quads of 32 x 32 pixels, alpha-blended into a 1280 x 720
// target on the machine's Vulkan device (the CPU rasterizer on CI): one
// iteration records, submits and waits for the whole frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "render/gpu.h"

namespace {

using namespace render;

// Needs no per-vertex data: gl_VertexIndex picks one of six corners, which make two triangles, and
// the instance supplies origin and size. Pixels are scaled to clip space from -1 to 1, so (640,
// 180) becomes (0, -0.5); the divisor must equal the target size. unpackUnorm4x8 takes red from
// the lowest byte and alpha from the highest.
constexpr std::string_view kQuadVertex = R"(#version 450
layout(location = 0) in ivec2 origin;
layout(location = 1) in ivec2 size;
layout(location = 2) in uint rgba;
layout(location = 0) flat out vec4 colour;
void main() {
  const ivec2 corners[6] = ivec2[6](ivec2(0, 0), ivec2(1, 0), ivec2(0, 1), ivec2(1, 0), ivec2(1, 1), ivec2(0, 1));
  vec2 pixel = vec2(origin + corners[gl_VertexIndex] * size);
  gl_Position = vec4(pixel / vec2(1280.0, 720.0) * 2.0 - 1.0, 0.0, 1.0);
  colour = unpackUnorm4x8(rgba);
}
)";

constexpr std::string_view kFlatFragment = R"(#version 450
layout(location = 0) flat in vec4 colour;
layout(location = 0) out vec4 result;
void main() { result = colour; }
)";

// These bytes go to the vertex buffer as they are: five 4-byte fields, 20 bytes without padding.
// The order must agree with the offsets 0, 8 and 16 in the layout and with the shader's inputs.
struct Quad {
  std::int32_t x, y, width, height;
  std::uint32_t rgba;
};

void BM_InstancedQuads1280x720(benchmark::State& state) {
  auto context = gpu::GpuContext::new_offscreen(1280, 720, gpu::kPrimaryBackends);
  // Without a usable device the benchmark is reported as skipped with the reason, and the rest of
  // the run goes on.
  if (!context) {
    state.SkipWithError(context.error().message().c_str());
    return;
  }
  const gpu::Device& device = context->device();
  auto vs = device.create_shader_module("Quads", gpu::ShaderStage::Vertex, kQuadVertex);
  auto fs = device.create_shader_module("Flat", gpu::ShaderStage::Fragment, kFlatFragment);
  if (!vs || !fs) {
    state.SkipWithError("shader compilation failed");
    return;
  }
  // The buffer advances once per instance, so all six vertices of a quad read the same record.
  gpu::VertexBufferLayout layout{
      sizeof(Quad),
      gpu::VertexStepMode::Instance,
      {{gpu::VertexFormat::Sint32x2, 0, 0}, {gpu::VertexFormat::Sint32x2, 8, 1}, {gpu::VertexFormat::Uint32, 16, 2}}};
  auto pipeline = device.create_render_pipeline({"Quads",
                                                 &*vs,
                                                 &*fs,
                                                 gpu::PrimitiveTopology::TriangleList,
                                                 layout,
                                                 gpu::TextureFormat::Rgba8UnormSrgb,
                                                 gpu::BlendMode::AlphaOver,
                                                 std::nullopt,
                                                 {}});
  if (!pipeline) {
    state.SkipWithError(pipeline.error().message().c_str());
    return;
  }
  constexpr int kQuads = 10'000;
  std::vector<Quad> quads;
  quads.reserve(kQuads);
  for (int i = 0; i < kQuads; ++i) {
    // The moduli are 1280 - 32 and 720 - 32, so each quad lies wholly inside the target. The shift
    // leaves 24 colour bits under a top byte of 0x80, an alpha of about one half, so blending has
    // real work to do. For i = 1 the value is 0x809E3779.
    quads.push_back(
        {(i * 37) % 1248, (i * 53) % 688, 32, 32, 0x80000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8)});
  }
  auto buffer = device.create_buffer({"Quads", quads.size() * sizeof(Quad), gpu::buffer_usage::kVertex});
  std::vector<std::uint8_t> bytes(quads.size() * sizeof(Quad));
  std::memcpy(bytes.data(), quads.data(), bytes.size());
  // The order of the test matters: write_buffer dereferences buffer, so a failed creation must be
  // caught first.
  if (!buffer || !device.write_buffer(*buffer, 0, bytes)) {
    state.SkipWithError("vertex buffer failed");
    return;
  }
  const gpu::Texture& target = *context->capture_target();
  for (auto _ : state) {
    auto encoder = device.create_command_encoder("Frame");
    {
      // The inner braces end the pass before its encoder is moved into submit.
      auto pass = encoder->begin_render_pass("Main Pass", {&target, gpu::Color{0, 0, 0, 1}});
      (void)pass->set_pipeline(*pipeline);
      (void)pass->set_vertex_buffer(*buffer, 0);
      (void)pass->draw(6, kQuads);
    }
    auto submitted = device.submit(std::move(*encoder));
    // Waiting here keeps frames from overlapping, so one iteration is one finished frame.
    if (!submitted || !device.wait(*submitted, std::chrono::seconds(30))) {
      state.SkipWithError("frame failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_InstancedQuads1280x720)->Unit(benchmark::kMillisecond);

}  // namespace
