#pragma once

// Rectangle clipping and union for drawing, in the retail engine's wrapping
// 32-bit arithmetic. A rectangle whose width or height is below 1 is empty;
// an empty result is all four values 0.

#include <cstdint>
#include <optional>
#include <utility>

namespace util::rect {

struct Rect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;

  bool empty() const { return width < 1 || height < 1; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The intersection.
Rect clip_rect(const Rect& rect, const Rect& bounds);
// Grows the accumulation by the rectangle (one unit more than the exact
// union where the rectangle's far edge decides it) and returns it.
Rect union_native_draw_bounds(std::optional<Rect>& accumulation, const Rect& rect);
// Clips a blit's source and target (both changed in place); the pair when
// both are non-empty.
std::optional<std::pair<Rect, Rect>> clip_blit_rects(Rect& source, const Rect& source_bounds, Rect& target,
                                                     const Rect& target_bounds);

}  // namespace util::rect
