/*
 * Checks scaling and blending of 8-bit RGB triples by a factor passed as the raw bits of a 32-bit
 * float. Both tests run a table of finite factors through one call, then expect a NaN or infinite
 * factor to come back as an error value instead of a colour.
 */
#include "util/native_color.h"

#include <gtest/gtest.h>

#include <bit>

namespace {

using namespace util::native_color;
using util::native_x87::NativeF32Bits;
using util::native_x87::NativeX87Error;
using util::native_x87::X87Format;

NativeF32Bits f(float v) { return NativeF32Bits::from_bits(std::bit_cast<std::uint32_t>(v)); }

TEST(NativeColor, Scale) {
  struct Case {
    Rgb8 colour;
    float factor;
    Rgb8 result;
  };
  // Products are cut, not rounded, and held within 0 to 255: 200 x 1.5 = 300 gives 255, 255 x 0.3
  // = 76.5 gives 76.
  const Case cases[] = {
      {{200, 100, 0}, 1.5f, {255, 150, 0}},  {{255, 255, 255}, 0.5f, {127, 127, 127}},
      {{100, 200, 255}, 0.3f, {30, 60, 76}}, {{1, 2, 3}, 0.1f, {0, 0, 0}},
      {{1, 2, 3}, 1.0f, {1, 2, 3}},          {{1, 2, 3}, -1.0f, {0, 0, 0}},
      {{1, 2, 3}, 0.0f, {0, 0, 0}},          {{1, 2, 3}, -0.0f, {0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(*scale_rgb8(c.colour, f(c.factor)), c.result) << c.factor;
  EXPECT_EQ(scale_rgb8({1, 2, 3}, NativeF32Bits::from_bits(0x7FC00000)).error(),
            NativeX87Error::non_finite_input(X87Format::F32));
}

TEST(NativeColor, Interpolate) {
  struct Case {
    Rgb8 from, to;
    float t;
    Rgb8 result;
  };
  // A t outside 0 to 1 extrapolates before clamping: at -1 the middle channel is 100 - (50 - 100)
  // = 150.
  const Case cases[] = {
      {{0, 0, 0}, {255, 255, 255}, 0.5f, {127, 127, 127}}, {{0, 1, 3}, {1, 2, 4}, 0.5f, {0, 1, 3}},
      {{10, 20, 30}, {40, 50, 60}, 0.0f, {10, 20, 30}},    {{10, 20, 30}, {40, 50, 60}, 1.0f, {40, 50, 60}},
      {{0, 0, 0}, {200, 100, 50}, 2.0f, {255, 200, 100}},  {{100, 100, 100}, {200, 50, 0}, -1.0f, {0, 150, 200}},
      {{0, 0, 0}, {100, 10, 1}, 0.3f, {30, 3, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(*interpolate_rgb8(c.from, c.to, f(c.t)), c.result) << c.t;
  EXPECT_EQ(interpolate_rgb8({}, {}, NativeF32Bits::from_bits(0xFF800000)).error(),
            NativeX87Error::non_finite_input(X87Format::F32));
}

}  // namespace
