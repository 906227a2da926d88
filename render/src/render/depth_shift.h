#pragma once

// Moves a kept layer of native depth under a scrolled camera: each target
// pixel takes the kept word at an offset plus a row delta (empty pixels stay
// empty), so a cached picture keeps valid depth without being redrawn.

#include <cstdint>

#include "render/gpu.h"
#include "render/scaled_copy.h"
#include "util/error.h"

namespace render {

class DepthShift {
 public:
  static util::Result<DepthShift> create(const gpu::Device& device);
  // "Depth shift" over the kept depth texture and the shift record.
  util::Result<gpu::BindGroup> bind(const gpu::Texture& kept) const;
  // Writes the shift (the frame that last read it must have completed), then
  // a depth-only pass "Depth shift" on the target, limited to the scissor.
  util::Result<> encode(gpu::CommandEncoder& encoder, const gpu::Texture& target, const gpu::BindGroup& group,
                        PixelRect scissor, std::int32_t dx, std::int32_t dy, std::int32_t rows) const;

 private:
  DepthShift() = default;
  const gpu::Device* device_ = nullptr;
  gpu::BindGroupLayout layout_{nullptr};
  gpu::RenderPipeline pipeline_{nullptr};
  gpu::Buffer shift_{nullptr};
};

}  // namespace render
