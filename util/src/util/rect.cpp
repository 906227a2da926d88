/*
 * Clips and merges rectangles one axis at a time, x with width and then y with height. Clipping
 * and union deal with empty input before any edge arithmetic, while a blit of equal sizes is
 * clipped first and tested for emptiness last. Edge sums go through the wrapping helpers, so they
 * wrap at 32 bits.
 */
#include "util/rect.h"
#include "util/wrapping.h"

namespace util::rect {

namespace {

// Clips one axis (origin, size) against [lo, lo + extent); false when empty.
bool clip_axis(std::int32_t& origin, std::int32_t& size, std::int32_t lo, std::int32_t extent) {
  if (origin < lo) {
    // The difference is negative here, so this drops the part before lo. Origin -3, size 10, lo 0,
    // extent 5 gives size 7, which the far edge then cuts to 5.
    size = util::wrapping::add(size, util::wrapping::sub(origin, lo));
    if (size < 1) return false;
    origin = lo;
  }
  if (util::wrapping::add(lo, extent) < util::wrapping::add(origin, size)) {
    size = util::wrapping::sub(util::wrapping::add(lo, extent), origin);
    if (size < 1) return false;
  }
  return true;
}

void grow_axis(std::int32_t& origin, std::int32_t& size, std::int32_t r_origin, std::int32_t r_size) {
  if (r_origin < origin) {
    // Size grows by what the origin moves, so the far edge stays put for the test below. Growing
    // origin 0, size 10 by origin 5, size 10 gives 15 - 0 + 1 = 16.
    size = util::wrapping::add(size, util::wrapping::sub(origin, r_origin));
    origin = r_origin;
  }
  std::int32_t far = util::wrapping::add(r_origin, r_size);
  if (far > util::wrapping::add(origin, size)) size = util::wrapping::add(util::wrapping::sub(far, origin), 1);
}

// An unscaled copy: source and target clipped together, keeping equal sizes.
void clip_together(std::int32_t& s, std::int32_t& s_size, std::int32_t s_extent, std::int32_t& t, std::int32_t& t_size,
                   std::int32_t t_extent) {
  // Both sizes shrink with every cut. Source -2, size 10, extent 20 onto target 5, extent 12
  // becomes source 0, target 7, size 8; the target overshoots by 3, leaving 5.
  if (s < 0) {
    t = util::wrapping::sub(t, s);
    t_size = util::wrapping::add(t_size, s);
    s_size = util::wrapping::add(s_size, s);
    s = 0;
  }
  std::int32_t overshoot = util::wrapping::sub(util::wrapping::add(s, s_size), s_extent);
  if (overshoot > 0) {
    t_size = util::wrapping::sub(t_size, overshoot);
    s_size = util::wrapping::sub(s_extent, s);
  }
  if (t < 0) {
    s = util::wrapping::sub(s, t);
    s_size = util::wrapping::add(s_size, t);
    t_size = util::wrapping::add(t_size, t);
    t = 0;
  }
  overshoot = util::wrapping::sub(util::wrapping::add(t, t_size), t_extent);
  if (overshoot > 0) {
    s_size = util::wrapping::sub(s_size, overshoot);
    t_size = util::wrapping::sub(t_extent, t);
  }
}

}  // namespace

Rect clip_rect(const Rect& rect, const Rect& bounds) {
  if (rect.empty() || bounds.empty()) return Rect{};
  Rect r = rect;
  if (!clip_axis(r.x, r.width, bounds.x, bounds.width)) return Rect{};
  if (!clip_axis(r.y, r.height, bounds.y, bounds.height)) return Rect{};
  return r;
}

Rect union_native_draw_bounds(std::optional<Rect>& accumulation, const Rect& rect) {
  if (!accumulation || accumulation->empty()) {
    accumulation = rect;
    return rect;
  }
  if (rect.empty()) return *accumulation;
  Rect& a = *accumulation;
  grow_axis(a.x, a.width, rect.x, rect.width);
  grow_axis(a.y, a.height, rect.y, rect.height);
  return a;
}

std::optional<std::pair<Rect, Rect>> clip_blit_rects(Rect& source, const Rect& source_bounds, Rect& target,
                                                     const Rect& target_bounds) {
  // Equal sizes mean no scaling, so a cut on one side must shift the other; different sizes are
  // clipped independently.
  if (source.width == target.width && source.height == target.height) {
    clip_together(source.x, source.width, source_bounds.width, target.x, target.width, target_bounds.width);
    clip_together(source.y, source.height, source_bounds.height, target.y, target.height, target_bounds.height);
  } else {
    source = clip_rect(source, source_bounds);
    target = clip_rect(target, target_bounds);
  }
  if (source.empty() || target.empty()) return std::nullopt;
  return std::pair{source, target};
}

}  // namespace util::rect
