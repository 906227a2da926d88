#pragma once

// 8-bit RGB colours scaled and blended with the retail x87 arithmetic and
// converted back to bytes by truncation and clamping.

#include <cstdint>

#include "util/native_x87.h"

namespace util::native_color {

struct Rgb8 {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const Rgb8&, const Rgb8&) = default;
};

// Fails with NonFiniteInput "f32" for an infinite or NaN factor.
native_x87::X87Result<Rgb8> scale_rgb8(const Rgb8& colour, native_x87::NativeF32Bits factor);
// from (1 - t) + to t per channel; t is not limited to 0..1.
native_x87::X87Result<Rgb8> interpolate_rgb8(const Rgb8& from, const Rgb8& to, native_x87::NativeF32Bits t);

}  // namespace util::native_color
