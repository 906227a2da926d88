/*
 * Turns the geometry of a shot into integer aim points and velocity vectors, keeping no state
 * between calls. fireat_launch picks a heading, turns a seed vector to it and tilts that to a
 * pitch, asking fireat_arc_pitch and through it arc_angle when the shot is lobbed. Aircraft,
 * shrapnel and EMP shots combine the same turn, tilt and scale steps in orders of their own. Many
 * angles pass through a 16-bit facing and back, which quantises them. Sums are rounded at each
 * addition and random draws advance the shared SimRng, so the order of both is part of the result.
 */
#include "sim/projectile/launch.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "sim/projectile/geometry.h"
#include "sim/rng/sim_rng.h"
#include "util/native_coord.h"
#include "util/native_x87/masked.h"
#include "util/panic.h"
#include "util/retail_trig.h"
#include "util/wrapping.h"

namespace sim::projectile::launch {

namespace {

using native_math::facing;
using native_math::load;
using native_math::radians;
using native_math::store;
using native_math::stored;
using native_math::table_cos;
using native_math::table_sin;
using util::native_x87::MaskedX87Chop53;
using util::native_x87::MaskedX87Value;
using util::native_x87::X87Chop53;

constexpr std::uint64_t kPi = 0x400921FB54442D18ull;
constexpr std::uint64_t kHalfPi = 0x3FF921FB54442D18ull;
constexpr std::uint64_t kTwoPi = 0x401921FB54442D18ull;
constexpr std::uint64_t kScatterDrawScale = 0x3E00400000000000ull;
constexpr std::uint64_t kHighTargetAngle = 0x3FE921D9F4D37C12ull;
constexpr std::uint64_t kLeadFactor = 0x3FECCCCCCCCCCCCDull;
constexpr std::uint64_t kAimedFloor = 0x3FA999999999999Aull;
constexpr std::uint64_t kMissilePitch = 0x3FF921C90FE8FBDAull;
constexpr std::uint64_t kFacingRadians65534 = 0xBF19222D989F5E57ull;
constexpr std::uint64_t kAirburstPitch = 0x40124049D989EE22ull;
constexpr std::uint64_t kFacingRadians65535 = 0xBF1922147658A371ull;
constexpr std::uint64_t kOnyxDrift = 0xBCB1A5FFFFFFDA55ull;
constexpr std::uint64_t kShrapnelPitch = 0x3FE921648732995Cull;

X87Value i32(std::int32_t v) { return X87Chop53::load_i32(v); }
X87Value f64(std::uint64_t bits) { return load(NativeF64Bits::from_bits(bits)); }
X87Value add(const X87Value& a, const X87Value& b) { return X87Chop53::add(a, b); }
X87Value sub(const X87Value& a, const X87Value& b) { return X87Chop53::sub(a, b); }
X87Value mul(const X87Value& a, const X87Value& b) { return X87Chop53::mul(a, b); }
// A quotient that X87Chop53::div does not deliver, such as one with a zero divisor, ends in
// invariant_failed with the caller's sentence, so each caller has to rule out a zero divisor
// first.
X87Value div(const X87Value& a, const X87Value& b, std::string_view sentence) {
  auto q = X87Chop53::div(a, b);
  if (!q) util::invariant_failed(sentence);
  return *q;
}
std::int32_t ftol(const X87Value& v) { return X87Chop53::ftol_i32_low_masked(v); }
bool is_zero(const X87Value& v) { return v.is_zero(); }
bool less(const X87Value& a, const X87Value& b) { return X87Chop53::compare(a, b) < 0; }

const X87Value& part(const X87Vector& v, std::uint8_t i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

X87Value squares(const X87Value& a, const X87Value& b) { return add(mul(a, a), mul(b, b)); }

// Adds the squares in the given order, first two and then the third. Every addition is rounded, so
// another order can give another last bit and, after the root, another length.
X87Value length(const X87Vector& v, Order order) {
  const X87Value& a = part(v, order[0]);
  const X87Value& b = part(v, order[1]);
  const X87Value& c = part(v, order[2]);
  return native_math::sqrt(add(squares(a, b), mul(c, c)));
}

// p0, the quantised pitch of the vector, and the horizontal division by
// its cosine.
X87Vector unpitched(X87Vector v, std::string_view sentence) {
  // The pitch goes through a 16-bit facing before its cosine is taken, so the division undoes the
  // quantised tilt and not the exact one. z stays as it was; both callers overwrite it afterwards
  // with a sine times a length they saved earlier.
  const X87Value p0 = radians(facing(native_math::atan(v.z, native_math::sqrt(squares(v.x, v.y)))));
  if (!is_zero(p0)) {
    const X87Value c = table_cos(p0);
    v.x = stored(div(v.x, c, sentence));
    v.y = stored(div(v.y, c, sentence));
  }
  return v;
}

}  // namespace

ProjectileVelocity stored_vector(const X87Vector& v) { return {store(v.x), store(v.y), store(v.z)}; }
X87Vector loaded_vector(const ProjectileVelocity& v) { return {load(v.x), load(v.y), load(v.z)}; }

// The sine term is subtracted because y grows downwards against the angle: a positive sine moves
// the point to a smaller y. Both results are truncated to integers, and z passes through
// untouched.
Point3 offset_along(const Point3& origin, const X87Value& angle, std::int32_t distance) {
  const X87Value s = table_sin(angle);
  const X87Value c = table_cos(angle);
  const std::int32_t y = ftol(sub(i32(origin[1]), mul(s, i32(distance))));
  const std::int32_t x = ftol(add(mul(c, i32(distance)), i32(origin[0])));
  return {x, y, origin[2]};
}

// The draw is scaled to a raw angle, then quantised to a facing and back, so at most 65536
// directions can come out however many values the draw has.
Point3 scatter_delta(const Point3& origin, std::int32_t distance, std::int32_t angle_draw) {
  const X87Value raw = mul(mul(i32(angle_draw), f64(kScatterDrawScale)), f64(kTwoPi));
  return offset_along(origin, radians(facing(raw)), distance);
}

std::int32_t flak_scatter_distance(const Point3& delta) {
  // x and y take a detour through single precision while z is loaded as an integer. A single holds
  // 24 significant bits, so 16777217 comes back as 16777216; smaller magnitudes survive exactly.
  auto single = [](std::int32_t v) {
    auto bits = X87Chop53::store_f32(i32(v));
    if (!bits) util::invariant_failed("finite scatter delta component");
    auto back = X87Chop53::load_f32(*bits);
    if (!back) util::invariant_failed("finite native launch table value");
    return *back;
  };
  const X87Value a = single(delta[0]);
  const X87Value b = single(delta[1]);
  const X87Value c = i32(delta[2]);
  return ftol(native_math::sqrt(add(squares(a, b), mul(c, c))));
}

Point3 fireat_launch_scatter(const Point3& delta, std::int32_t low, std::int32_t high, std::int32_t weapon_range,
                             bool flak, rng::SimRng& rng) {
  // Measured on the unscattered delta and without touching the generator, so flak and other shots
  // make the same two draw calls.
  const std::int32_t flak_distance = flak ? flak_scatter_distance(delta) : 0;
  const std::int32_t r = rng.next_range_i32_inclusive(low, high);
  std::int32_t distance = r;
  if (flak) {
    // Flak scales the drawn distance by target distance over weapon range. A draw of 300 at
    // distance 512 with range 1024 gives 153600 / 1024 = 150. The product wraps at 32 bits, so a
    // large one may change sign before the division.
    const std::int32_t product = util::wrapping::mul(r, flak_distance);
    // The lowest 32-bit integer divided by -1 does not fit in 32 bits and is undefined in C++, as
    // is division by zero; both cases give distance 0 instead.
    const bool overflows = product == std::numeric_limits<std::int32_t>::min() && weapon_range == -1;
    distance = weapon_range == 0 || overflows ? 0 : product / weapon_range;
  }
  // The angle is requested even when the distance came out 0. Skipping it there would shift every
  // later draw from the same generator.
  const std::int32_t angle_draw = rng.next_range_i32_inclusive(0, 2147483646);
  return scatter_delta(delta, distance, angle_draw);
}

std::int32_t fireat_launch_distance(const Point2& source, const Point2& target, bool wide) {
  const std::int64_t squared = util::native_coord::squared_xy_leptons_for_map(source, target, wide);
  X87Value sum;
  // A wide sum may exceed 32 bits, so it is loaded as a double, while the narrow one is loaded as
  // a 32-bit integer without rounding. Both then go through the same table root and truncation.
  if (wide) {
    // The 64-bit sum rounded to the nearest double.
    auto loaded = X87Chop53::load_f64(std::bit_cast<std::uint64_t>(static_cast<double>(squared)));
    if (!loaded) util::invariant_failed("finite native launch input");
    sum = *loaded;
  } else {
    sum = i32(static_cast<std::int32_t>(squared));
  }
  return ftol(native_math::sqrt(sum));
}

// A forced request wins even without a target. Otherwise the high root is taken when the target
// stands higher above the source than it is far away horizontally: 500 up and about 300 across
// gives true, 300 up and about 500 across gives false. A target level with the source or below it
// returns before the root.
bool high_arc_root(bool forced, const Point3& source, const std::optional<Point3>& target) {
  if (forced) return true;
  if (!target) return false;
  const std::int32_t dz = util::wrapping::sub((*target)[2], source[2]);
  if (dz < 1) return false;
  const X87Value dx = sub(i32(source[0]), i32((*target)[0]));
  const X87Value dy = sub(i32(source[1]), i32((*target)[1]));
  return ftol(native_math::sqrt(squares(dx, dy))) < dz;
}

// x is the horizontal distance, y the height of the target over the source and v the speed. The
// code solves a quadratic for the squared horizontal speed, divides its root by v to get the
// cosine of the launch angle, and looks up the arc cosine. The result is therefore a magnitude
// without up or down; fireat_arc_pitch chooses the sign.
std::optional<X87Value> arc_angle(std::int32_t x, std::int32_t y, std::int32_t v, NativeF64Bits gravity, bool high) {
  // A target above the source gets one fixed angle, whatever the distance, speed, gravity or
  // requested root, so the equations below see y at zero or less.
  if (y > 0) return f64(kHighTargetAngle);
  const auto& acos = util::retail_trig::AcosTable::retail();
  const X87Value vx = i32(v);
  const X87Value yx = i32(y);
  const X87Value xx = i32(x);
  const X87Value g = load(gravity);
  const X87Value vv = mul(vx, vx);
  const X87Value a = stored(sub(vv, mul(yx, g)));
  const X87Value x2 = stored(mul(xx, xx));
  const X87Value k = mul(mul(vv, yx), g);
  // The discriminant, v^4 - 2 v^2 y g - g^2 x^2; below zero the target is out of reach. With v =
  // 10, g = 1 and y = 0, x = 60 gives 10000 - 3600 = 6400, while x = 101 gives 10000 - 10201 and
  // no solution.
  const X87Value d = stored(sub(sub(mul(mul(vv, vx), vx), add(k, k)), mul(mul(g, g), x2)));
  if (less(d, X87Value::zero())) return std::nullopt;
  // A zero x cannot go on to the division by x2. Source and target at one point have no angle; a
  // target straight below gets the arc cosine of 0, a vertical shot, or the NaN lookup when v is 0
  // and there is no cosine to form.
  if (x == 0) {
    if (y == 0) return std::nullopt;
    if (v == 0) return stored(acos.acos_lookup_nan());
    return stored(acos.acos_lookup(X87Value::zero()).second);
  }
  const X87Value q = add(div(mul(yx, yx), x2, "nonzero squared range"), i32(1));
  const X87Value b = stored(add(q, q));
  const X87Value s = native_math::sqrt(d);
  // The smaller root means less horizontal speed and so the steeper arc. Continuing v = 10, g = 1,
  // y = 0, x = 60: a is 100, s about 80 and b is 2, so the low arc has 90 and a cosine near 0.949
  // (about 18 degrees), the high arc 10 and a cosine near 0.316 (about 72 degrees).
  const X87Value n = high ? sub(a, s) : add(s, a);
  const X87Value quotient = stored(div(n, b, "positive finite denominator"));
  if (less(quotient, X87Value::zero())) return std::nullopt;
  // Keeps a zero speed from becoming the divisor of the cosine below.
  if (v == 0) return stored(acos.acos_lookup_nan());
  const X87Value c = stored(div(native_math::sqrt(quotient), vx, "nonzero launch speed"));
  return stored(acos.acos_lookup(c).second);
}

std::optional<std::uint16_t> fireat_arc_pitch(std::int32_t x, std::int32_t y, std::int32_t v, NativeF64Bits g,
                                              bool high) {
  const std::optional<X87Value> a1 = arc_angle(x, y, v, g, high);
  if (!a1) return std::nullopt;
  if (high) return facing(*a1);
  // The low angle has lost its sign in the arc cosine, so a second solution one unit farther out
  // recovers it: when aiming downwards, a farther target needs a smaller tilt. With v = 10, g = 1
  // and y = -10, x = 10 gives about 42 degrees and x = 11 about 39, so the pitch is negated. No
  // solution at x + 1 also negates it. For y above 0 both angles are the same constant and the
  // sign stays positive.
  const std::optional<X87Value> a2 = arc_angle(util::wrapping::add(x, 1), y, v, g, false);
  if (!a2 || less(*a2, *a1)) return facing(X87Chop53::neg(*a1));
  return facing(*a1);
}

std::optional<LaunchVelocity> fireat_launch(const FireAtLaunch& r) {
  const X87Value dx = i32(r.delta[0]);
  const X87Value dy = i32(r.delta[1]);
  const X87Value dz = i32(r.delta[2]);
  // 1, 2.
  const std::int32_t d3 = ftol(native_math::sqrt(add(add(mul(dz, dz), mul(dy, dy)), stored(mul(dx, dx)))));
  // Without radial fire, a vertical or homing shot starts at speed 1. Other shots are capped at
  // half the distance: a delta of (300, 0, 400) is about 500 long, so a speed of 400 becomes 250.
  // The capped value feeds the arc solution below and is returned with the velocity.
  const std::int32_t speed = r.radial_segments == 0 && (r.vertical || r.homing) ? 1 : std::min(r.speed, d3 / 2);
  // 3. Heading.
  std::uint16_t heading = 0;
  // Radial fire takes precedence over a fixed facing. The shots fan out in steps of pi / segments,
  // starting a quarter turn to one side of the source facing: with 4 segments, index 0 is offset
  // by -pi/2 and index 2 by 0.
  if (r.radial_segments > 0) {
    const X87Value step = div(f64(kPi), i32(r.radial_segments), "positive radial segment divisor");
    const X87Value offset = stored(sub(mul(step, i32(r.radial_index)), f64(kHalfPi)));
    heading = facing(add(radians(r.source_facing), offset));
  } else if (r.fixed_facing) {
    heading = *r.fixed_facing;
  } else {
    // dy is negated because y runs against the angle; the turn in step 5 negates the sine to
    // match.
    heading = facing(native_math::atan(i32(util::wrapping::neg(r.delta[1])), dx));
  }
  // 4. Seed.
  const X87Value n = div(i32(speed), native_math::sqrt(i32(10000)), "positive native seed norm");
  X87Vector v{stored(mul(n, i32(100))), stored(mul(n, i32(0))), X87Value::zero()};
  // A speed of 0, which a distance below 2 produces, would leave no vector to turn, so a length of
  // 100 stands in while the returned speed remains 0.
  if (is_zero(v.x) && is_zero(v.y)) v.x = i32(100);
  // 5. Turn.
  const X87Value l = stored(native_math::sqrt(squares(v.x, v.y)));
  const X87Value t = radians(heading);
  v.x = stored(mul(table_cos(t), l));
  v.y = stored(X87Chop53::neg(mul(table_sin(t), l)));
  v.z = X87Value::zero();
  // 6. Pitch.
  const std::int32_t h = ftol(native_math::sqrt(add(mul(dy, dy), stored(mul(dx, dx)))));
  std::uint16_t pitch = 0;
  // The arc comes before any pitch rule. It uses the capped speed, not the requested one, and a
  // missing solution cancels the whole launch.
  if (r.arcing) {
    const auto arc = fireat_arc_pitch(h, r.delta[2], speed, r.gravity, r.high_arc);
    if (!arc) return std::nullopt;
    pitch = *arc;
  } else if (r.pitch_rule == PitchRule::Level) {
    pitch = 0x4000;
  } else if (r.pitch_rule == PitchRule::Down) {
    pitch = 0x8000;
  } else if (std::int64_t{r.delta[2]} >= -200 && r.delta[2] <= 200) {
    pitch = 0x3FFF;
  } else {
    const std::int32_t height = r.launch_height ? *r.launch_height : r.delta[2];
    const X87Value magnitude = height < 0 ? X87Chop53::neg(i32(height)) : i32(height);
    // 20 is taken off the magnitude, except for a launch height below 20, where the numerator
    // would turn negative: 15 stays 15. A height of -120 at distance 500 gives atan(100 / 500),
    // about 11 degrees, negated afterwards to point down.
    const bool small = r.launch_height && less(magnitude, i32(20));
    const X87Value numerator = sub(magnitude, i32(small ? 0 : 20));
    // The floor keeps a horizontal distance of 0 from reaching the arc tangent as a zero
    // denominator.
    const X87Value denominator = less(i32(h), f64(kAimedFloor)) ? f64(kAimedFloor) : i32(h);
    X87Value a = native_math::atan(numerator, denominator);
    if (height < 0) a = X87Chop53::neg(a);
    pitch = facing(a);
  }
  // 7. Apply the pitch.
  const X87Value l3 = stored(native_math::sqrt(add(squares(v.x, v.y), mul(v.z, v.z))));
  v = unpitched(v, "nonzero initial pitch cosine");
  const X87Value rp = radians(pitch);
  v.x = stored(mul(table_cos(rp), v.x));
  v.y = stored(mul(table_cos(rp), v.y));
  v.z = stored(mul(table_sin(rp), l3));
  // 8.
  if (r.homing) v = scale_to_speed(v, 1, kHomingOrder);
  return LaunchVelocity{stored_vector(v), speed};
}

Point3 lead_aim(const Point3& target, std::uint16_t target_facing, std::int32_t distance, std::int32_t projectile_speed,
                std::int32_t target_speed) {
  // Flight time is the distance over the scaled projectile speed, and the lead is that time
  // multiplied by the target's speed. Masked arithmetic lets a projectile speed of 0 pass through
  // as an infinity or NaN instead of breaking an invariant, and the target point is then returned
  // unmoved.
  const MaskedX87Value denominator =
      MaskedX87Chop53::mul(MaskedX87Chop53::load_i32(projectile_speed), MaskedX87Chop53::load_f64(kLeadFactor));
  const MaskedX87Value t = MaskedX87Chop53::div(MaskedX87Chop53::load_i32(distance), denominator);
  // The low word of the 64-bit truncation: 0 for an infinite or undefined
  // lead.
  const std::int32_t lead =
      MaskedX87Chop53::ftol_i32_low_masked(MaskedX87Chop53::mul(t, MaskedX87Chop53::load_i32(target_speed)));
  return offset_along(target, radians(target_facing), lead);
}

std::uint16_t emp_cannon_heading(const Point2& source, std::int32_t tx, std::int32_t ty) {
  // The differences are taken after loading, so far-apart coordinates cannot overflow an integer.
  return facing(native_math::atan(stored(sub(i32(source[1]), i32(ty))), stored(sub(i32(tx), i32(source[0])))));
}

// Rescales the vector to the given length and keeps its direction: (30, 40, 0) at speed 100 has a
// length of about 50, so a factor near 2 gives about (60, 80, 0). An all-zero vector would divide
// by zero and is first replaced by (100, 0, 0).
X87Vector scale_to_speed(const X87Vector& v, std::int32_t speed, Order order) {
  X87Vector out = v;
  if (is_zero(out.x) && is_zero(out.y) && is_zero(out.z)) out.x = i32(100);
  const X87Value len = length(out, order);
  const X87Value factor = div(i32(speed), len, "positive shrapnel velocity length");
  out.x = stored(mul(factor, out.x));
  out.y = stored(mul(factor, out.y));
  out.z = stored(mul(factor, out.z));
  return out;
}

ProjectileVelocity missile_launch_velocity(NativeF64Bits speed) {
  const X87Value p = f64(kMissilePitch);
  const X87Value s = table_sin(p);
  const X87Value c = table_cos(p);
  const X87Value v = load(speed);
  // One angle serves as both heading and pitch: the cosine shortens the horizontal part, which the
  // same sine and cosine then split into x and y.
  return {store(mul(mul(c, c), v)), store(mul(mul(c, s), v)), store(mul(s, v))};
}

ProjectileVelocity airburst_launch_velocity(std::int32_t speed, rng::SimRng& rng) {
  const std::int32_t r = rng.next_range_i32_inclusive(0, 32);
  // The draw selects one of 33 headings, 256 facing steps apart: 0 gives -16383 steps and 32 gives
  // -8191.
  const X87Value a = stored(mul(i32(256 * r - 16383), f64(kFacingRadians65534)));
  const X87Value sa = stored(table_sin(a));
  const X87Value ca = stored(table_cos(a));
  // Integer division drops the remainder, so a speed of 45 counts as 4 and one below 10 gives a
  // zero velocity.
  const X87Value v = i32(speed / 10);
  const X87Value b = f64(kAirburstPitch);
  return {store(mul(mul(table_cos(b), ca), v)), store(mul(mul(table_cos(b), sa), v)), store(mul(table_sin(b), v))};
}

ProjectileVelocity onyx_airburst_launch_velocity(std::int32_t speed, rng::SimRng& rng) {
  const std::int32_t r = rng.next_range_i32_inclusive(0, 31);
  // The low 16 bits of 2048 r, signed: a draw of 16 gives -32768.
  const std::int32_t f = std::int32_t{static_cast<std::int16_t>(static_cast<std::uint16_t>(2048 * r))} - 16383;
  const X87Value a = stored(mul(i32(f), f64(kFacingRadians65535)));
  const X87Value sa = stored(table_sin(a));
  const X87Value ca = stored(table_cos(a));
  const X87Value v = stored(mul(i32(speed), f64(kOnyxDrift)));
  // The full speed goes into z, pointing down; the drawn heading affects just the horizontal part.
  return {store(mul(v, ca)), store(mul(v, sa)), store(i32(util::wrapping::neg(speed)))};
}

ProjectileVelocity aircraft_bullet_velocity(const ProjectileVelocity& template_velocity, const AircraftShot& shot) {
  // With a bare facing, the template is scaled first, then levelled and turned. The aimed case
  // below scales last, so its rounding falls differently and the two orders are not
  // interchangeable.
  if (const auto* level = std::get_if<AircraftFacing>(&shot)) {
    ProjectileVelocity v =
        stored_vector(scale_to_speed(loaded_vector(template_velocity), level->speed, kAircraftOrder));
    v = native_math::apply_pitch(v, 0x4000, kAircraftOrder);
    return native_math::turn_xy(v, level->facing);
  }
  const auto& aimed = std::get<AircraftAimed>(shot);
  const std::int32_t dx = util::wrapping::sub(aimed.target[0], aimed.source[0]);
  const std::int32_t dy = util::wrapping::sub(aimed.target[1], aimed.source[1]);
  const std::int32_t dz = util::wrapping::sub(aimed.target[2], aimed.source[2]);
  const std::uint16_t heading = facing(native_math::atan(i32(util::wrapping::neg(dy)), i32(dx)));
  ProjectileVelocity v = native_math::turn_xy(template_velocity, heading);
  const X87Value hd = stored(native_math::sqrt(squares(i32(dx), i32(dy))));
  const std::uint16_t pitch = facing(native_math::atan(i32(dz), hd));
  v = native_math::apply_pitch(v, pitch, kAircraftOrder);
  return stored_vector(scale_to_speed(loaded_vector(v), aimed.speed, kAircraftOrder));
}

ProjectileVelocity shrapnel_launch_velocity(const Point2& source, const Point2& target, std::int32_t speed,
                                            bool aimed) {
  const X87Value h = radians(facing(
      native_math::atan(stored(sub(i32(source[1]), i32(target[1]))), stored(sub(i32(target[0]), i32(source[0]))))));
  const X87Value l = stored(native_math::sqrt(squares(i32(100), i32(0))));
  X87Vector v{stored(mul(table_cos(h), l)), stored(X87Chop53::neg(mul(table_sin(h), l))), X87Value::zero()};
  // An aimed shot is scaled before the tilt, an unaimed one after it, each with its own summation
  // order. The direction is meant by the same steps in both, but the last bits can differ.
  if (aimed) v = scale_to_speed(v, speed, kShrapnelBeforePitch);
  const X87Value l3 = stored(length(v, aimed ? native_math::kYzx : native_math::kXyz));
  v = unpitched(v, "nonzero existing pitch cosine");
  const X87Value p = f64(kShrapnelPitch);
  v.x = stored(mul(table_cos(p), v.x));
  v.y = stored(mul(table_cos(p), v.y));
  v.z = stored(mul(table_sin(p), l3));
  if (!aimed) v = scale_to_speed(v, speed, kShrapnelAfterPitch);
  return stored_vector(v);
}

ProjectileVelocity emp_cannon_launch_velocity(std::uint16_t heading, std::int32_t speed, std::uint16_t pitch) {
  ProjectileVelocity v = native_math::turn_xy(ProjectileVelocity::from_ints(100, 0, 0), heading);
  // The tilt that follows preserves the length set here, apart from rounding.
  v = stored_vector(scale_to_speed(loaded_vector(v), speed, kEmpOrder));
  return native_math::apply_pitch(v, pitch, native_math::kYzx);
}

}  // namespace sim::projectile::launch
