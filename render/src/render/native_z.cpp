/*
 * Does the integer arithmetic behind sprite depth and the packed words that go with it. ZSeed is
 * the only part with state, carrying the vertical pan from one view to the next; the free
 * functions depend on their arguments alone. Words built by the blit_policy helpers are taken
 * apart again by ors_colour_word, so both sides must agree on the bit layout.
 */
#include "render/native_z.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace render::native_z {

// Call once per frame, since each call uses up the redraw request and makes its view the next
// reference. Only vertical movement adds to the pan: y from 100 to 120 adds 20 and lowers seed()
// by 20. Horizontal movement only decides whether the step counts, and a step that doesn't count
// leaves the pan as it was.
std::int32_t ZSeed::frame(ViewRect view) {
  bool redraw = redraw_;
  redraw_ = false;
  if (has_previous_) {
    if (previous_.width != view.width || previous_.height != view.height) {
      pan_ = 0;
    } else {
      // Widened to 64 bits so that far-apart coordinates can't overflow the subtraction.
      std::int64_t dx = std::int64_t{view.x} - previous_.x;
      std::int64_t dy = std::int64_t{view.y} - previous_.y;
      if (std::llabs(dy) < view.height && std::llabs(dx) < view.width && !redraw) {
        pan_ = static_cast<std::int32_t>(pan_ + dy);
      }
    }
  }
  has_previous_ = true;
  previous_ = view;
  return pan_;
}

std::int32_t sprite_row_z(std::uint32_t entry, std::int32_t screen_top, std::int32_t height, std::int32_t z_adjust,
                          std::int32_t row) {
  struct Gradient {
    std::int64_t increment, threshold, step;
  };
  // Z moves by step each time the accumulated increments reach the threshold: one nearer per row,
  // two nearer per three rows, or one farther per three rows.
  constexpr Gradient kGradients[3]{{1, 1, -1}, {2, 3, -1}, {1, 3, 1}};
  if (entry > 2) entry = 0;
  const Gradient& g = kGradients[entry];
  std::int64_t r = std::max(row, 0);
  std::int64_t seed = 0;
  std::int64_t accumulator = 0;
  if (entry == 2) {
    // This gradient is anchored at the bottom row. The seed and starting accumulator are chosen so
    // that row height - 1 lands on raw cut to a multiple of 3. With height 7, top 0 and no
    // adjustment, raw is 32762, the seed 32758 and the accumulator 2, and row 6 gives 32758 + 8 /
    // 3 = 32760.
    std::int64_t raw = ((std::int64_t{kSeed} - height - screen_top + 1) & 0xFFFF) + z_adjust;
    seed = raw / 3 * 3 - std::int64_t{height} / 3;
    std::int64_t remainder = std::int64_t{height} % 3;
    if (remainder == 0) {
      seed += 1;
    } else {
      accumulator = 3 - remainder;
    }
  } else {
    std::int64_t quantum = entry == 1 ? 3 : 1;
    // The word wraps to 16 bits before z_adjust is added, so the sum may leave that range. Entry 1
    // starts on a multiple of 3: 32768 becomes 32766.
    seed = (((std::int64_t{kSeed} - screen_top) & 0xFFFF) + z_adjust) / quantum * quantum;
  }
  return static_cast<std::int32_t>(seed + g.step * ((accumulator + r * g.increment) / g.threshold));
}

std::uint32_t pack_z_gradient(std::uint32_t word, bool extended) { return extended ? word | kExtendedZShape : word; }
std::uint32_t pack_building_z_gradient(bool has_shape, bool extended) {
  if (!has_shape) return 2;
  return extended ? 0x302 : 0x202;
}
std::uint32_t pack_voxel_z_gradient(std::uint32_t word, bool split) { return split ? word | 0x1400 : word | 0x1000; }
std::uint32_t shp_frame_flag(bool run_length_encoded) { return run_length_encoded ? 0 : kRawFrame; }
// Tests bits 11 and 12 together: kUnitComposite must be set and kOverlayLinearShape clear. The
// split bit has no influence.
bool unit_composite(std::uint32_t word) { return ((word >> 11) & 3) == 2; }

float depth_for_row(float row, float origin, float height) {
  return std::clamp(1.0f - (row - origin) / std::max(height, 1.0f), 0.001f, 0.999f);
}

float stored_native_depth(std::int64_t z) { return static_cast<float>(z & 0xFFFF) / 65535.0f; }
// Rounding to nearest undoes the float error, so each 16-bit word survives the trip through
// stored_native_depth.
std::uint32_t decoded_native_z(float depth) {
  return static_cast<std::uint32_t>(std::lround(static_cast<double>(depth) * 65535.0));
}

bool shp_candidate_may_be_negative(std::int32_t top, std::int32_t height, std::int32_t z_adjust,
                                   std::int32_t origin_row) {
  std::int64_t d = std::int64_t{origin_row} - top;
  std::int64_t e = d - height + 32768;
  // Different 64K blocks mean the 16-bit word wraps somewhere over the sprite's height, so the
  // answer is yes without looking further.
  if (((d + 32769) & ~std::int64_t{0xFFFF}) != (e & ~std::int64_t{0xFFFF})) return true;
  return (e & 0xFFFF) + z_adjust - height - 130 < 0;
}

ZShapeOrigin zshape_origin(ZShapeOrigin anchor, std::int32_t x, std::int32_t y, std::uint32_t foundation_width,
                           std::uint32_t foundation_height, std::int32_t adjust_x, std::int32_t adjust_y,
                           ZShapeOrigin offset) {
  std::int32_t fw = std::max<std::int32_t>(static_cast<std::int32_t>(foundation_width & 0xFFFF), 1);
  std::int32_t fh = std::max<std::int32_t>(static_cast<std::int32_t>(foundation_height & 0xFFFF), 1);
  // A 1 x 1 foundation adds nothing, as 2 * 15 - 30 = 0; 3 x 2 adds 30 to x and 45 to y.
  return {(fw - fh) * 30 + x - anchor.x - adjust_x - offset.x,
          y + (fw + fh) * 15 - anchor.y - adjust_y - offset.y - 30};
}

float zshape_lead_skip(std::int32_t a, float x) {
  // Under the default rounding mode ties go to the even number: a = 10 with x = 7.5 skips 2, with
  // x = 6.5 skips 4.
  double rounded = std::nearbyint(static_cast<double>(x));
  double skip = static_cast<double>(a) - rounded;
  skip = std::clamp(skip, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                    static_cast<double>(std::numeric_limits<std::int32_t>::max()));
  return static_cast<float>(std::max(skip, 0.0));
}

std::int32_t ground_anchored_z_adjust(std::int32_t level, std::int32_t z) {
  // Unsigned arithmetic makes an overflow wrap instead of being undefined.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(z) - 15u * static_cast<std::uint32_t>(level));
}

std::uint32_t native_half_word(std::uint32_t word) { return (word >> 1) & 0x7BEF; }
std::uint32_t native_rgb565_word(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return std::uint32_t{r} >> 3 << 11 | std::uint32_t{g} >> 2 << 5 | std::uint32_t{b} >> 3;
}

namespace blit_policy {
// The selector must fit in eight bits here and in the next two, or it would reach the mode bits;
// translucent masks its own.
std::uint32_t opaque(std::uint32_t selector) { return selector << 8 | 0x10000; }
std::uint32_t z_read(std::uint32_t selector) { return selector << 8 | 0x20000; }
std::uint32_t z_none(std::uint32_t selector) { return selector << 8; }
std::uint32_t translucent(std::uint32_t selector, std::uint32_t level) {
  return level << 16 | (selector & 0xFF) << 8 | 1;
}
std::uint32_t ors_colour_word(std::uint32_t policy, std::uint32_t colour) {
  // Translucent words hold a level where others hold the mode, so bit 0 has to be tested before
  // the mode is read.
  if ((policy & 1) != 0) return 0;
  std::uint32_t selector = (policy >> 8) & 0xFF;
  switch ((policy >> 16) & 0xFF) {
    case 1:
      return selector == 1 || selector == 2 ? 1 : colour;
    case 2:
      return 1;
    default:
      return 0;
  }
}
}  // namespace blit_policy

std::uint32_t building_piece_order(std::uint8_t kind) {
  // The ranks are a permutation of 0 to 8, so no two kinds tie.
  constexpr std::uint32_t kRanks[9]{0, 2, 3, 4, 5, 6, 7, 1, 8};
  return kind < 9 ? kRanks[kind] : kind;
}

}  // namespace render::native_z
