/*
 * Scales one colour or blends two, channel by channel, with both paths ending in to_byte, which
 * brings the result back to 0 to 255.
 */
#include "util/native_color.h"

namespace util::native_color {

namespace {

using native_x87::X87Chop53;
using native_x87::X87Value;

std::uint8_t to_byte(const X87Value& p) {
  if (p.is_zero() || p.negative) return 0;
  if (X87Chop53::compare(p, X87Chop53::load_i32(255)) > 0) return 255;
  return static_cast<std::uint8_t>(X87Chop53::ftol_i32_low_masked(p));
}

}  // namespace

native_x87::X87Result<Rgb8> scale_rgb8(const Rgb8& colour, native_x87::NativeF32Bits factor) {
  auto f = X87Chop53::load_f32(factor.bits());
  if (!f) return std::unexpected(f.error());
  // A factor of zero or less gives black at once.
  if (f->is_zero() || f->negative) return Rgb8{};
  auto channel = [&](std::uint8_t c) -> std::uint8_t {
    return c == 0 ? 0 : to_byte(X87Chop53::mul(X87Chop53::load_i32(c), *f));
  };
  return Rgb8{channel(colour.red), channel(colour.green), channel(colour.blue)};
}

native_x87::X87Result<Rgb8> interpolate_rgb8(const Rgb8& from, const Rgb8& to, native_x87::NativeF32Bits t) {
  auto w = X87Chop53::load_f32(t.bits());
  if (!w) return std::unexpected(w.error());
  // A weight outside 0 to 1 extrapolates: t = 2 from 100 to 200 gives 100 * -1 + 200 * 2 = 300,
  // clamped to 255.
  X87Value u = X87Chop53::add(X87Chop53::load_i32(1), X87Chop53::neg(*w));
  auto channel = [&](std::uint8_t a, std::uint8_t b) {
    return to_byte(
        X87Chop53::add(X87Chop53::mul(X87Chop53::load_i32(a), u), X87Chop53::mul(X87Chop53::load_i32(b), *w)));
  };
  return Rgb8{channel(from.red, to.red), channel(from.green, to.green), channel(from.blue, to.blue)};
}

}  // namespace util::native_color
