/*
 * Shifts the picture inside a rectangle by whole pixels and leaves the rest of the output as it
 * was. The output is copied to a scratch texture, cleared to black and put back piece by piece,
 * since source and destination would overlap in a direct copy. The scratch texture stays between
 * calls and is replaced only when the output's size or format changes.
 */
#include "render/screen_presentation.h"

#include <algorithm>
#include <limits>

namespace render {

util::Result<> ScreenPresentationPass::apply_offset_px(const gpu::Device& device, gpu::CommandEncoder& encoder,
                                                       const gpu::Texture& output, PixelRect rect, std::int32_t dx,
                                                       std::int32_t dy) {
  if (dx == 0 && dy == 0) return {};
  const std::uint32_t w_out = output.width();
  const std::uint32_t h_out = output.height();
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t x0 = std::min(rect.x, w_out);
  std::uint32_t y0 = std::min(rect.y, h_out);
  // Summed in 64 bits so that a huge rect can't wrap round; the edges are then cut to the output.
  auto x1 = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(std::min<std::uint64_t>(std::uint64_t{rect.x} + rect.width, kMax), w_out));
  auto y1 = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(std::min<std::uint64_t>(std::uint64_t{rect.y} + rect.height, kMax), h_out));
  if (x0 >= x1 || y0 >= y1) return {};

  if (!scratch_ || scratch_->width() != w_out || scratch_->height() != h_out || scratch_->format() != output.format()) {
    TILMARK_TRY(scratch_, device.create_texture({"Shake Native Output Snapshot", w_out, h_out, output.format(),
                                                 gpu::texture_usage::kCopySrc | gpu::texture_usage::kCopyDst}));
  }
  const gpu::Texture& scratch = *scratch_;
  TILMARK_TRY_VOID(encoder.copy_texture_to_texture(output, 0, 0, scratch, 0, 0, w_out, h_out));
  // The clear wipes the whole output, so it must follow the snapshot, and the area outside the
  // rect has to be restored below.
  TILMARK_TRY_VOID(encoder.clear_pass("Shake Native Output Clear", output, {0, 0, 0, 1}));
  auto keep = [&](std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) -> util::Result<> {
    if (width == 0 || height == 0) return {};
    return encoder.copy_texture_to_texture(scratch, x, y, output, x, y, width, height);
  };
  // Top and bottom bands span the full width, left and right only the rows between, so no pixel is
  // copied twice.
  TILMARK_TRY_VOID(keep(0, 0, w_out, y0));
  TILMARK_TRY_VOID(keep(0, y1, w_out, h_out - y1));
  TILMARK_TRY_VOID(keep(0, y0, x0, y1 - y0));
  TILMARK_TRY_VOID(keep(x1, y0, w_out - x1, y1 - y0));

  std::int64_t w = x1 - x0;
  std::int64_t h = y1 - y0;
  // Keeps the source columns that stay inside after the move. With w = 100, dx = 10 copies columns
  // 0 to 89 to 10 to 99 and leaves 0 to 9 black; dx = -10 copies 10 to 99 to 0 to 89.
  std::int64_t sx = std::max<std::int64_t>(-std::int64_t{dx}, 0);
  std::int64_t ex = w - std::max<std::int64_t>(dx, 0);
  std::int64_t sy = std::max<std::int64_t>(-std::int64_t{dy}, 0);
  std::int64_t ey = h - std::max<std::int64_t>(dy, 0);
  // A shift as large as the rect leaves nothing to copy, so it stays black.
  if (sx >= ex || sy >= ey) return {};
  return encoder.copy_texture_to_texture(
      scratch, static_cast<std::uint32_t>(x0 + sx), static_cast<std::uint32_t>(y0 + sy), output,
      static_cast<std::uint32_t>(x0 + sx + dx), static_cast<std::uint32_t>(y0 + sy + dy),
      static_cast<std::uint32_t>(ex - sx), static_cast<std::uint32_t>(ey - sy));
}

}  // namespace render
