/*
 * Supplies the generator's arithmetic on X87Value: conversions, a table-based square root, a
 * logarithm, normal random numbers and table-based sine and cosine. Values move between plain
 * doubles and X87Value through load_f64 and store_f64, and the logarithm itself is computed in
 * ordinary doubles between the two. Results feed random map decisions, so even a regrouped sum can
 * change a map.
 */
#include "map/rmg/x87.h"

#include <bit>
#include <limits>

#include "map/rmg/rng.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/panic.h"
#include "util/retail_trig.h"

namespace map::rmg::x87 {

using util::native_x87::X87Chop53;

namespace {

constexpr double kOne = 1.0;

double native_log(double x) {
  // The fdlibm constants.
  constexpr double kLn2Hi = 6.93147180369123816490e-01;
  constexpr double kLn2Lo = 1.90821492927058770002e-10;
  constexpr double kLg1 = 6.666666666666735130e-01;
  constexpr double kLg2 = 3.999999999940941908e-01;
  constexpr double kLg3 = 2.857142874366239149e-01;
  constexpr double kLg4 = 2.222219843214978396e-01;
  constexpr double kLg5 = 1.818357216161805012e-01;
  constexpr double kLg6 = 1.531383769920937332e-01;
  constexpr double kLg7 = 1.479819860511658591e-01;
  constexpr double kTwo54 = 18014398509481984.0;

  std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  auto hx = static_cast<std::uint32_t>(bits >> 32);
  std::int32_t k = 0;
  // Catches zero, subnormal and negative inputs in one test. Zero gives minus infinity, other
  // negatives give NaN, and subnormals are scaled by 2^54 with k lowered by 54 to make up for it.
  if (hx < 0x00100000u || (hx >> 31) != 0) {
    if ((bits << 1) == 0) return -std::numeric_limits<double>::infinity();
    if ((hx >> 31) != 0) return std::numeric_limits<double>::quiet_NaN();
    k -= 54;
    x *= kTwo54;
    bits = std::bit_cast<std::uint64_t>(x);
    hx = static_cast<std::uint32_t>(bits >> 32);
  } else if (hx >= 0x7FF00000u) {
    return x;
  } else if (hx == 0x3FF00000u && (bits << 32) == 0) {
    return 0.0;
  }
  // x = 2^k (1 + f) with 1 + f in [sqrt(2)/2, sqrt(2)).
  hx += 0x3FF00000u - 0x3FE6A09Eu;
  // Adding the offset beforehand moves the exponent boundary to sqrt(2)/2, which keeps f small:
  // 0.75 gives k = 0 and f = -0.25, while 0.5 gives k = -1 and f = 0.
  k += static_cast<std::int32_t>(hx >> 20) - 0x3FF;
  hx = (hx & 0x000FFFFFu) + 0x3FE6A09Eu;
  bits = (static_cast<std::uint64_t>(hx) << 32) | (bits & 0xFFFFFFFFull);
  x = std::bit_cast<double>(bits);

  const double f = x - 1.0;
  const double hfsq = 0.5 * f * f;
  const double s = f / (2.0 + f);
  const double z = s * s;
  const double w = z * z;
  const double t1 = w * (kLg2 + w * (kLg4 + w * kLg6));
  const double t2 = z * (kLg1 + w * (kLg3 + w * (kLg5 + w * kLg7)));
  const double r = t2 + t1;
  const double dk = static_cast<double>(k);
  // The grouping as the generator fixes it: k ln2_hi + ((f + (k ln2_lo + s (hfsq + R))) - hfsq).
  const double tail = dk * kLn2Lo + s * (hfsq + r);
  return dk * kLn2Hi + ((f + tail) - hfsq);
}

}  // namespace

// A double that cannot be loaded becomes zero without notice, whereas store_f64 stops on a value
// it cannot store.
X87Value load_f64(double value) {
  auto loaded = X87Chop53::load_f64(std::bit_cast<std::uint64_t>(value));
  return loaded ? *loaded : X87Value::zero();
}

X87Value load_word(std::uint32_t word) {
  // A double holds every 32-bit word exactly, so nothing is rounded here.
  return *X87Chop53::load_f64(std::bit_cast<std::uint64_t>(static_cast<double>(word)));
}

X87Value unit_scale() { return *X87Chop53::load_f64(rng::kUnitScaleBits); }

double store_f64(const X87Value& value) {
  auto stored = X87Chop53::store_f64(value);
  if (!stored) util::invariant_failed("generator values stay inside binary64");
  return std::bit_cast<double>(*stored);
}

// The polar method: a point inside the unit circle yields two normal values, one returned and one
// kept, so every second call draws nothing. For a = 0.3 and b = 0.4, s is 0.25 and m about 3.33,
// giving about 1.0 now and 1.33 next time.
double Gaussian::next(rng::RmgRng& rng) {
  if (cached) {
    const X87Value value = *cached;
    cached.reset();
    return store_f64(value);
  }
  const X87Value one = load_f64(kOne);
  for (;;) {
    const X87Value a = unit_to_signed(rng, one);
    const X87Value b = unit_to_signed(rng, one);
    const X87Value s = X87Chop53::add(X87Chop53::mul(b, b), X87Chop53::mul(a, a));
    if (X87Chop53::compare(s, one) != std::strong_ordering::less) continue;
    // Zero must be rejected, as both the logarithm and the division by s would fail on it.
    if (s.is_zero()) continue;
    const X87Value l = ln(s);
    // Computes -2 ln s as a subtraction, which is positive because s is below 1.
    const X87Value r = X87Chop53::sub(X87Chop53::neg(l), l);
    auto q = X87Chop53::div(r, s);
    if (!q) util::invariant_failed("generator values stay inside binary64");
    const X87Value m = approx_sqrt(*q);
    cached = X87Chop53::mul(m, b);
    return store_f64(X87Chop53::mul(m, a));
  }
}

X87Value approx_sqrt(const X87Value& x) {
  if (x.is_zero()) return X87Value::zero();
  const std::uint32_t bits = X87Chop53::store_f32_masked_chop(x);
  // Halves the exponent and looks up the mantissa's root. The index joins the exponent's lowest
  // bit with the top 13 mantissa bits, so inputs that differ only below those share one root. The
  // sign bit is ignored, so x must not be negative.
  const std::int32_t e = static_cast<std::int32_t>((bits >> 23) & 0xFFu) - 127;
  const std::uint32_t index = ((static_cast<std::uint32_t>(e) & 1u) << 13) | ((bits >> 10) & 0x1FFFu);
  // The shift rounds down for negative exponents too: x = 0.5 has e = -1, giving an odd index and
  // a halved exponent of -1.
  const std::uint32_t root =
      util::native_x87::sqrt_approx_table()[index] + (static_cast<std::uint32_t>(e >> 1) << 23) + 0x3F800000u;
  auto loaded = X87Chop53::load_f32(root);
  return loaded ? *loaded : X87Value::zero();
}

X87Value unit_to_signed(rng::RmgRng& rng, const X87Value& one) {
  const X87Value u = load_f64(rng.next_unit());
  return X87Chop53::sub(X87Chop53::add(u, u), one);
}

// Adds up to about 5 cells of random distance, so a dist_sq of 100 lands between 10 and 15. The
// result is the bit pattern of a non-negative float, and such patterns sort as unsigned integers
// in the same order as the distances.
std::uint32_t jittered_distance_key(std::int32_t dist_sq, std::uint32_t word) {
  const X87Value j = X87Chop53::mul(X87Chop53::mul(load_word(word), load_f64(5.0)), unit_scale());
  const X87Value d = approx_sqrt(X87Chop53::load_i32(dist_sq));
  return X87Chop53::store_f32_masked_chop(X87Chop53::add(d, j));
}

X87Value ln(const X87Value& x) { return load_f64(native_log(store_f64(x))); }

X87Value TruncF64::sin() const { return util::retail_trig::TrigTable::embedded().sin_from_table(load_f64(radians)); }

X87Value TruncF64::cos() const { return util::retail_trig::TrigTable::embedded().cos_from_table(load_f64(radians)); }

}  // namespace map::rmg::x87
