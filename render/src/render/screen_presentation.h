#pragma once

// Screen shake: the finished picture inside a rectangle moves by a
// whole-pixel offset, the strip it leaves turns black, and the rest of the
// picture stays. Works by texture copies through a kept scratch snapshot.

#include <cstdint>
#include <optional>

#include "render/gpu.h"
#include "render/scaled_copy.h"
#include "util/error.h"

namespace render {

class ScreenPresentationPass {
 public:
  // Nothing for a zero offset or a rect wholly outside the output. The output
  // needs the copy-source, copy-destination and render-attachment usages.
  util::Result<> apply_offset_px(const gpu::Device& device, gpu::CommandEncoder& encoder, const gpu::Texture& output,
                                 PixelRect rect, std::int32_t dx, std::int32_t dy);

 private:
  std::optional<gpu::Texture> scratch_;
};

}  // namespace render
