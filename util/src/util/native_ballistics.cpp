/*
 * Works out the gravity of an arc, the launch speed for a range, and whether a given speed can hit
 * a target. Both the speed and the reach test take their gravity from ballistic_gravity, so the
 * choice of setting and the halving for floaters happen in one place. Intermediate results are
 * passed through a double at fixed points, and roots come from the square-root table after a cut
 * to a single. A value that does not fit stops through invariant_failed, while an unreachable
 * target is an ordinary false.
 */
#include "util/native_ballistics.h"

#include "util/native_x87/sqrt_approx.h"
#include "util/panic.h"

namespace util::native_ballistics {

namespace {

using native_x87::X87Chop53;
using native_x87::X87Value;

constexpr std::uint64_t kHalf = 0x3FE0000000000000;
constexpr std::uint64_t kLaunchFactor = 0x3FF3333333333333;  // the double nearest 1.2, below it
constexpr std::uint64_t kZeroDistance = 0x3F50624DD2F1A9FC;  // 0.001

// Dereferences without a check, so pass finite bit patterns only.
X87Value constant(std::uint64_t bits) { return *X87Chop53::load_f64(bits); }
X87Value add(const X87Value& a, const X87Value& b) { return X87Chop53::add(a, b); }
X87Value mul(const X87Value& a, const X87Value& b) { return X87Chop53::mul(a, b); }
X87Value neg(const X87Value& a) { return X87Chop53::neg(a); }

// Stored to a double and loaded back.
X87Value through_double(const X87Value& v, const char* sentence) {
  auto bits = X87Chop53::store_f64(v);
  if (!bits) invariant_failed(sentence);
  return *X87Chop53::load_f64(*bits);
}

// Clears the sign after loading, so the lowest 32-bit value gives 2147483648, which an integer
// absolute value could not hold.
X87Value magnitude(std::int32_t v) {
  X87Value x = X87Chop53::load_i32(v);
  x.negative = false;
  return x;
}

// The table root of v cut to a single, loaded back; 0 for a zero single.
X87Value table_root(const X87Value& v, const char* too_large, const char* not_finite) {
  auto single = X87Chop53::store_f32(v);
  if (!single) invariant_failed(too_large);
  // The sign bit is masked off so that both zeros, and values that become zero when cut to a
  // single, skip the table.
  if ((*single & ~native_x87::kF32Sign) == 0) return X87Value::zero();
  auto root = native_x87::sqrt_approx_f32(*X87Chop53::load_f32(*single));
  if (!root) invariant_failed(not_finite);
  auto loaded = X87Chop53::load_f32(*root);
  if (!loaded) invariant_failed(not_finite);
  return *loaded;
}

bool same_sign(const X87Value& a, const X87Value& b) { return a.negative == b.negative; }

}  // namespace

X87Value ballistic_gravity(const GravitySetting& setting, bool floater) {
  X87Value g;
  if (setting.tag == 0) {
    g = X87Chop53::load_i32(setting.integer_gravity);
  } else {
    auto loaded = X87Chop53::load_f64(setting.double_gravity.bits());
    if (!loaded) invariant_failed("the Helios Gravity= reader drops a non-finite value");
    g = *loaded;
  }
  if (floater) g = mul(g, constant(kHalf));
  return through_double(g, "ballistic gravity fits a double");
}

std::int32_t ballistic_launch_speed(std::int32_t range, const GravitySetting& setting, bool floater) {
  X87Value g = ballistic_gravity(setting, floater);
  // Gravity times range comes first, then the factor. Gravity 6 and range 1000 give just under
  // 7200, whose root near 84.8 truncates to 84.
  X87Value p = mul(mul(g, X87Chop53::load_i32(range)), constant(kLaunchFactor));
  p = through_double(p, "ballistic launch product fits a double");
  X87Value r = table_root(p, "signed32 ballistic inputs fit the native square-root lookup domain",
                          "Sqrt_Approx returns a finite value");
  auto speed = X87Chop53::ftol_i64(r);
  if (!speed) invariant_failed("ballistic speed fits the native signed64 conversion");
  // Keeps the low 32 bits, going through unsigned types.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(*speed)));
}

// Solves for the square of the horizontal speed, (b ± s) / n, where b = v² - g h, n = 2 (h²/d² +
// 1) and s is the root of the discriminant v⁴ - 2 v² h g - g² d². With gravity 5, distance 10 and
// height 0, speed 7 gives 2401 - 2500 and fails, while speed 8 gives 4096 - 2500 and reaches.
bool ballistic_can_reach(std::int32_t speed, std::int32_t distance, std::int32_t height, const GravitySetting& setting,
                         bool floater) {
  X87Value g = ballistic_gravity(setting, floater);
  X87Value v = magnitude(speed);
  // A distance of 0 is replaced by a small one because d2 is the divisor below.
  X87Value d = distance == 0 ? constant(kZeroDistance) : magnitude(distance);
  X87Value h = X87Chop53::load_i32(height);

  X87Value v2 = mul(v, v);
  X87Value d2 = mul(d, d);
  X87Value v4 = mul(mul(v2, v), v);
  X87Value t = mul(mul(v2, h), g);
  X87Value e = add(v4, neg(add(t, t)));
  X87Value discriminant = add(e, neg(mul(mul(g, g), d2)));
  // A zero with its sign bit set is not below zero and goes on as a double root.
  if (discriminant.negative && !discriminant.is_zero()) return false;
  discriminant = through_double(discriminant, "signed32 ballistics stay finite");

  auto q = X87Chop53::div(mul(h, h), d2);
  if (!q) invariant_failed("d² is never zero");
  X87Value r = add(*q, X87Chop53::load_i32(1));
  X87Value n = add(r, r);
  if (n.is_zero()) return false;
  n = through_double(n, "signed32 ballistics stay finite");
  X87Value b = through_double(add(v2, neg(mul(g, h))), "signed32 ballistics stay finite");

  X87Value s = discriminant.is_zero()
                   ? X87Value::zero()
                   : table_root(discriminant, "a finite discriminant has a root", "Sqrt_Approx returns a finite value");
  if (n.is_zero()) invariant_failed("the denominator is not zero");
  X87Value s1 = add(s, b);
  // The quotient's sign follows from comparing signs, so no division is made. Zero is tested apart
  // because its sign bit says nothing here.
  if (s1.is_zero() || same_sign(s1, n)) return true;
  X87Value s2 = add(b, neg(s));
  return s2.is_zero() || same_sign(s2, n);
}

}  // namespace util::native_ballistics
