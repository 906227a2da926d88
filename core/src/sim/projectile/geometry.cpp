/*
 * Does the arithmetic of projectile flight: moving a point, applying gravity, ramping a speed and
 * measuring lengths. Values are computed as X87Value and handed between functions as double bit
 * patterns, so the places where a value is stored and reloaded, and the order in which squares are
 * added, can decide its last bits. Velocity lengths share magnitude_in_order, while distances
 * between whole points go through table_distance. The functions keep no state between calls, and a
 * number that breaks a required range ends in invariant_failed or an or_stop helper instead of an
 * error result.
 */
#include "sim/projectile/geometry.h"

#include <algorithm>
#include <cstdlib>

#include "util/native_x87/sqrt_approx.h"
#include "util/panic.h"
#include "util/wrapping.h"

namespace sim::projectile {

namespace {

using util::native_x87::X87Chop53;
using util::native_x87::X87Value;

// The sentence states the rule that a failed load would break; callers use the result without a
// check of their own.
X87Value load_or_stop(NativeF64Bits bits, std::string_view sentence) {
  return util::native_x87::load_f64_or_stop(bits, sentence);
}

NativeF64Bits store_or_stop(const X87Value& value, std::string_view sentence) {
  return util::native_x87::store_f64_or_stop(value, sentence);
}

const NativeF64Bits& component(const ProjectileVelocity& v, std::uint8_t index) {
  return index == 0 ? v.x : index == 1 ? v.y : v.z;
}

// Adds the squares as (first + second) + third in the given order. Each addition may drop low
// bits, so another order can change the last bit of the result; keep the order each caller passes.
// The root is a single, and widening it adds no precision.
NativeF64Bits magnitude_in_order(const ProjectileVelocity& v, native_math::Order order) {
  constexpr std::string_view kSentence = "finite represented projectile vector";
  const X87Value a = load_or_stop(component(v, order[0]), kSentence);
  const X87Value b = load_or_stop(component(v, order[1]), kSentence);
  const X87Value c = load_or_stop(component(v, order[2]), kSentence);
  const X87Value sum = X87Chop53::add(X87Chop53::add(X87Chop53::mul(a, a), X87Chop53::mul(b, b)), X87Chop53::mul(c, c));
  auto root = util::native_x87::sqrt_approx_f32(sum);
  if (!root) util::invariant_failed(kSentence);
  return util::native_x87::widen_f32_to_f64(util::native_x87::NativeF32Bits::from_bits(*root));
}

// Callers pass differences of two 32-bit values, so v never reaches the one 64-bit value whose
// negation overflows.
std::int64_t abs64(std::int64_t v) { return v < 0 ? -v : v; }

// Takes one of two routes by the size of the differences. When all are below 2^25 the integer sum
// is exact, axis order cannot matter and initial has no effect. Otherwise initial selects the
// order x, z, y instead of x, y, z for the length routine.
std::int32_t table_distance(const ProjectileCoord& a, const ProjectileCoord& b, bool initial) {
  const std::int64_t dx = std::int64_t{a.x} - b.x;
  const std::int64_t dy = std::int64_t{a.y} - b.y;
  const std::int64_t dz = std::int64_t{a.z} - b.z;
  constexpr std::int64_t kLimit = std::int64_t{1} << 25;
  if (abs64(dx) < kLimit && abs64(dy) < kLimit && abs64(dz) < kLimit) {
    const auto sum = static_cast<std::uint64_t>(dx * dx + dy * dy + dz * dz);
    // Equal points leave here because zero has no leading bit to normalise.
    if (sum == 0) return 0;
    // Below 3 x 2^50: exact in the register.
    auto root = util::native_x87::sqrt_approx_f32(util::native_x87::detail::normalize_u64(sum, false));
    if (!root) util::invariant_failed("a sum of i32 squares is a finite f32");
    auto loaded = X87Chop53::load_f32(*root);
    if (!loaded) util::invariant_failed("a sum of i32 squares is a finite f32");
    return X87Chop53::ftol_i32_low_masked(*loaded);
  }
  // The wrapped differences, as the retail code held them.
  const std::int32_t x = util::wrapping::sub(a.x, b.x);
  const std::int32_t y = util::wrapping::sub(a.y, b.y);
  const std::int32_t z = util::wrapping::sub(a.z, b.z);
  return initial ? util::native_x87::sqrt_approx_length(std::array<std::int32_t, 3>{x, z, y})
                 : util::native_x87::sqrt_approx_length(std::array<std::int32_t, 3>{x, y, z});
}

}  // namespace

std::pair<bool, std::int32_t> bridge_surface_z(const ProjectileTerrain& terrain, const ProjectileCoord& old_point,
                                               const ProjectileCoord& new_point) {
  // The ground is read at the new point even if the bridge is then found under the old one, so a
  // deck without a corrected height lies 416 above the new point's ground.
  const std::int32_t ground = terrain.ground_z(new_point);
  BridgeFacts facts = terrain.bridge_at(new_point.x, new_point.y);
  if (!facts.bridge) facts = terrain.bridge_at(old_point.x, old_point.y);
  if (!facts.bridge) return {false, ground};
  return {true, deck_height(facts, ground)};
}

// Scales every axis by speed / m, where m is the largest axis distance, so speed limits the
// longest axis and not the straight-line length. From (0, 0, 0) to (300, -100, 0) at speed 100, m
// is 300 and the result is (100, -33, 0), the division cutting toward zero.
ProjectileCoord step_toward(const ProjectileCoord& from, const ProjectileCoord& to, std::int32_t speed) {
  if (speed < 1 || from == to) return from;
  const std::int64_t dx = std::int64_t{to.x} - from.x;
  const std::int64_t dy = std::int64_t{to.y} - from.y;
  const std::int64_t dz = std::int64_t{to.z} - from.z;
  const std::int64_t m = std::max({abs64(dx), abs64(dy), abs64(dz)});
  // Landing exactly on the target here also keeps m above speed, and so above zero, for the
  // division below.
  if (m <= speed) return to;
  auto axis = [&](std::int32_t base, std::int64_t d) {
    // A 33-bit signed distance times a positive 32-bit speed fits in 64 bits, and no share exceeds
    // speed because no axis distance exceeds m.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(base) +
                                     static_cast<std::uint32_t>(static_cast<std::uint64_t>(d * speed / m)));
  };
  return {axis(from.x, dx), axis(from.y, dy), axis(from.z, dz)};
}

NativeF64Bits projectile_gravity(std::int32_t general_gravity, bool halve) {
  X87Value g = X87Chop53::load_i32(general_gravity);
  // The constant is 0.5; halving after the conversion keeps the fraction, so a gravity of 3
  // becomes 1.5 and not 1.
  if (halve) g = X87Chop53::mul(g, load_or_stop(NativeF64Bits::from_bits(0x3FE0000000000000ull), "finite gravity"));
  return store_or_stop(g, "finite projectile gravity");
}

// Gravity is taken off before the move, so the candidate already falls at the new speed. With z
// 100, vertical velocity 10, gravity 6 and floater set, gravity is 3, the new velocity 7 and the
// candidate z 107. The candidate keeps its fractions; quantized cuts them.
std::pair<CandidatePoint, ProjectileVelocity> ordinary_motion_candidate(const ProjectileCoord& position,
                                                                        const ProjectileVelocity& velocity,
                                                                        std::int32_t general_gravity, bool floater) {
  const X87Value g = load_or_stop(projectile_gravity(general_gravity, floater), "finite gravity");
  const X87Value vx = load_or_stop(velocity.x, "finite velocity");
  const X87Value vy = load_or_stop(velocity.y, "finite velocity");
  const X87Value vz = load_or_stop(velocity.z, "finite velocity");
  const NativeF64Bits vz2 = store_or_stop(X87Chop53::sub(vz, g), "finite gravity-adjusted velocity");
  // Reloading the stored double makes the position use exactly the vertical velocity that is
  // returned.
  const X87Value vz2_value = load_or_stop(vz2, "finite gravity-adjusted velocity");
  auto axis = [&](std::int32_t at, const X87Value& v) {
    return store_or_stop(X87Chop53::add(X87Chop53::load_i32(at), v), "finite ordinary candidate");
  };
  CandidatePoint candidate{axis(position.x, vx), axis(position.y, vy), axis(position.z, vz2_value)};
  return {candidate, ProjectileVelocity{velocity.x, velocity.y, vz2}};
}

// Rescales the vector so that its length becomes its truncated old length plus acceleration,
// keeping the direction. The limit is tested against the old length only, so the last step can end
// above max_speed, after which the vector is returned unchanged.
ProjectileVelocity vertical_velocity_ramp(const ProjectileVelocity& velocity, std::int32_t acceleration,
                                          std::int32_t max_speed) {
  const std::int32_t s = X87Chop53::ftol_i32_low_masked(
      load_or_stop(projectile_velocity_magnitude_double(velocity), "finite native Vertical speed conversion"));
  if (max_speed <= s) return velocity;
  ProjectileVelocity v = velocity;
  auto zero = [](NativeF64Bits bits) { return (bits.bits() & ~util::native_x87::kF64Sign) == 0; };
  // A zero vector has no direction and would make the divisor zero, so it is pointed along x. Its
  // length 100 cancels out: with acceleration 5 the ratio is about 0.05 and the new x about 5.
  // Masking the sign makes -0.0 count as zero.
  if (zero(v.x) && zero(v.y) && zero(v.z)) v.x = native_math::f64_of(100);
  const X87Value m = load_or_stop(magnitude_in_order(v, native_math::kZyx), "finite native Vertical speed conversion");
  auto r = X87Chop53::div(X87Chop53::load_i32(util::wrapping::add(s, acceleration)), m);
  if (!r) util::invariant_failed("nonzero native Vertical denominator");
  auto scaled = [&](NativeF64Bits bits) {
    return store_or_stop(X87Chop53::mul(*r, load_or_stop(bits, "finite Vertical velocity")),
                         "finite ramped Vertical velocity");
  };
  return {scaled(v.x), scaled(v.y), scaled(v.z)};
}

NativeF64Bits projectile_velocity_magnitude_double(const ProjectileVelocity& v) {
  return magnitude_in_order(v, native_math::kXyz);
}

std::int32_t magnitude_int(const ProjectileVelocity& v) {
  return X87Chop53::ftol_i32_low_masked(
      load_or_stop(projectile_velocity_magnitude_double(v), "finite represented projectile vector"));
}

std::uint16_t speed_of(const ProjectileVelocity& v) {
  const X87Value m = load_or_stop(projectile_velocity_magnitude_double(v), "finite represented projectile vector");
  auto whole = X87Chop53::ftol_i64(m);
  // A magnitude too large for 64 bits gives no whole number and is treated like any other excess:
  // 70000 gives 65535, and 12.9 gives 12.
  if (!whole || *whole >= 65535) return 65535;
  return static_cast<std::uint16_t>(std::max<std::int64_t>(*whole, 0));
}

ProjectileCoord quantized(const CandidatePoint& candidate) {
  auto axis = [](NativeF64Bits bits) {
    auto whole = X87Chop53::ftol_i64(load_or_stop(bits, "finite collision input"));
    // A coordinate outside 32 bits stops here and is not wrapped, unlike the additions in
    // moved_by.
    if (!whole || *whole < INT32_MIN || *whole > INT32_MAX)
      util::invariant_failed("representable collision coordinate");
    return static_cast<std::int32_t>(*whole);
  };
  return {axis(candidate.x), axis(candidate.y), axis(candidate.z)};
}

// The fraction is cut on each call and not carried over, so a velocity of 0.9 on an axis never
// moves that axis.
ProjectileCoord moved_by(const ProjectileCoord& position, const ProjectileVelocity& velocity) {
  const ProjectileCoord step = quantized(velocity);
  return {util::wrapping::add(position.x, step.x), util::wrapping::add(position.y, step.y),
          util::wrapping::add(position.z, step.z)};
}

CandidatePoint as_doubles(const ProjectileCoord& point) {
  return {native_math::f64_of(point.x), native_math::f64_of(point.y), native_math::f64_of(point.z)};
}

std::int32_t proximity_check_distance(const ProjectileCoord& a, const ProjectileCoord& b) {
  return table_distance(a, b, false);
}

// Differs from proximity_check_distance only when some axis difference reaches 2^25.
std::int32_t proximity_initial_distance(const ProjectileCoord& a, const ProjectileCoord& b) {
  return table_distance(a, b, true);
}

}  // namespace sim::projectile
