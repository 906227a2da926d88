// 10,000 sprites of 32 x 32 pixels drawn by the batch renderer into a
// 1280 x 720 target on the machine's Vulkan device (the CPU rasterizer on CI):
// one iteration uploads the instances through the frame's staging belt (they
// move by a pixel each frame, so every frame uploads), draws them from one
// page, submits and waits.

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "render/batch.h"
#include "render/batch_instances.h"
#include "render/gpu.h"

namespace {

using namespace render;

// Draws one large layer of sprites offscreen, frame after frame, and waits for the device each
// time, so an iteration covers the GPU's work as well as the recording. The context, renderer,
// camera, page and depth texture are made once before the loop. In the loop the moved instances go
// to the pool under a key, the pool hands back the buffer for that key, and the draw reads it in
// the same command encoder. A failing step marks the benchmark as skipped and returns.
void BM_BatchSprites1280x720(benchmark::State& state) {
  auto context = gpu::GpuContext::new_offscreen(1280, 720, gpu::kPrimaryBackends);
  if (!context) {
    state.SkipWithError(context.error().message().c_str());
    return;
  }
  const gpu::Device& device = context->device();
  auto renderer = batch::BatchRenderer::create(device, context->surface_format());
  if (!renderer || !renderer->update_camera({1280, 720}, {0, 0}, 1, 0, 720)) {
    state.SkipWithError("batch renderer failed");
    return;
  }
  std::vector<std::uint8_t> rgba(32 * 32 * 4);
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 7);
  auto page = renderer->create_texture_on_device(rgba, 32, 32, std::nullopt);
  // The depth texture has the size of the target, as attachments of one pass must match.
  auto depth = device.create_texture(
      {"Depth Texture", 1280, 720, gpu::TextureFormat::Depth32Float, gpu::texture_usage::kRenderAttachment});
  if (!page || !depth) {
    state.SkipWithError("page or depth texture failed");
    return;
  }
  constexpr int kSprites = 10'000;
  std::vector<batch::SpriteInstance> sprites(kSprites);
  for (int i = 0; i < kSprites; ++i) {
    batch::SpriteInstance& s = sprites[i];
    // The limits are 1280 - 32 and 720 - 32, so sprites start wholly inside the target: number 100
    // starts at (1204, 484).
    s.position = {static_cast<float>((i * 37) % 1248), static_cast<float>((i * 53) % 688)};
    s.size = {32, 32};
    s.uv_size = {1, 1};
    s.tint = {1, 1, 1};
    s.alpha = 1;
    s.fx_params = {1, 0, 0, 0};
  }
  batch::InstanceBufferPool pool;
  const gpu::Texture& target = *context->capture_target();
  for (auto _ : state) {
    // Wraps at the right edge: 1247 goes back to 0. The positions are small whole numbers, which a
    // float holds exactly.
    for (auto& s : sprites) s.position[0] = static_cast<float>((static_cast<int>(s.position[0]) + 1) % 1248);
    auto encoder = device.create_command_encoder("Frame");
    {
      // The upload object's scope closes before the render pass opens, because buffer copies
      // cannot be recorded inside a pass.
      auto uploads = pool.record_uploads(device, *encoder);
      if (!uploads.upload("object_layer", sprites)) {
        state.SkipWithError("upload failed");
        return;
      }
    }
    batch::PooledDraw drawn = pool.get("object_layer");
    {
      // Clears to black and to the farthest depth, 1.0, so nothing from the last frame hides a
      // sprite. The pass goes out of scope before the encoder is moved into submit.
      auto pass = encoder->begin_render_pass("Main Pass", {&target, gpu::Color{0, 0, 0, 1}},
                                             gpu::DepthAttachment{&*depth, 1.0f});
      if (!pass || !renderer->draw_passthrough_range(*pass, *page, *drawn.buffer, {0, drawn.count})) {
        state.SkipWithError("draw failed");
        return;
      }
    }
    auto submitted = device.submit(std::move(*encoder));
    if (!submitted || !device.wait(*submitted, std::chrono::seconds(30))) {
      state.SkipWithError("frame failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_BatchSprites1280x720)->Unit(benchmark::kMillisecond);

}  // namespace
