// The fly runtime's speed ramp, target speed, height step and state-hash
// fold.

#include "sim/locomotion/fly_height.h"

#include <algorithm>
#include <compare>

#include "sim/game_entity/motion/locomotor.h"
#include "sim/locomotion/runtime_fold.h"
#include "util/wrapping.h"

namespace sim::locomotion::fly_height {

namespace {

using util::native_x87::NativeF64Bits;
using util::native_x87::X87Chop53;

// Works out a flying unit's speed fractions and its height for one frame. write_target_speed
// chooses the target fraction and may brake the current one, while ramp_speed moves the current
// fraction toward that target. step_height changes nothing in the runtime: it reads target_height
// and the phase flags and returns the new Z for the caller to apply. Fractions are stored as
// double bits and loaded into x87 values for arithmetic, while heights use wrapping 32-bit
// integers.
constexpr std::int32_t kDeckRise = 416;

// Signed division toward zero; the one quotient that overflows wraps.
std::int32_t div_trunc(std::int32_t a, std::int32_t b) {
  // INT32_MIN / -1 is undefined in C++, so this case is a wrapping negation. The divisor must not
  // be 0; the calls here pass 2 and 20.
  if (b == -1) return util::wrapping::sub(0, a);
  return a / b;
}

X87Value constant(std::uint64_t bits) { return speed_value(NativeF64Bits::from_bits(bits)); }

}  // namespace

X87Value speed_value(Real64 bits) {
  return util::native_x87::load_f64_or_stop(bits, "constructor-owned Fly speed is finite");
}

Real64 stored_speed(const X87Value& value) {
  return util::native_x87::store_f64_or_stop(value, "bounded Fly speed store");
}

void FlyRuntime::ramp_speed() {
  const X87Value c = speed_value(current_speed_bits);
  const X87Value t = speed_value(target_speed_bits);
  const auto order = X87Chop53::compare(c, t);
  if (order == std::strong_ordering::equal) return;
  const X87Value tenth = constant(kSpeedTenth);
  if (order == std::strong_ordering::greater) {
    const X87Value next = X87Chop53::sub(c, tenth);
    current_speed_bits =
        X87Chop53::compare(next, t) == std::strong_ordering::greater ? stored_speed(next) : target_speed_bits;
  } else {
    // When the step would reach or pass the target, the target's own bits are copied, so the next
    // comparison finds them equal. From 0.95 toward 1.0 the sum passes 1.0 and the result is
    // exactly 1.0.
    const X87Value next = X87Chop53::add(c, tenth);
    current_speed_bits =
        X87Chop53::compare(next, t) == std::strong_ordering::less ? stored_speed(next) : target_speed_bits;
  }
}

// Steps 5 to 7 (the floor of 0.1, the brake and the creep) follow every
// target, also the full-speed and hunter-seeker ones.
void FlyRuntime::write_target_speed(const FlySpeedFacts& facts) {
  // Each early return leaves both fractions as they were. During take-off that lasts until half
  // the target height: with a target of 600, until height 300.
  if (facts.health < 1 || landing) return;
  if (taking_off && facts.height < div_trunc(target_height, 2)) return;
  if (destination.x == 0 && destination.y == 0 && destination.z == 0) return;

  const X87Value one = constant(kSpeedOne);
  // An ammo of -1 counts as not 0 here, so a type that uses none still qualifies for full speed.
  const bool full = facts.is_aircraft
                        ? facts.overflying || (cruise_mode && (facts.flyby || (facts.strafes && facts.ammo != 0)))
                        : cruise_mode && facts.ammo != 0;
  X87Value target;
  if (full) {
    target = one;
  } else if (facts.hunter_seeker) {
    target = facts.has_target && !taking_off ? one : X87Value::zero();
  } else if (facts.slowdown_distance == 0) {
    // Handled before the division below, which needs a divisor other than 0.
    target = one;
  } else {
    const auto ratio =
        X87Chop53::div(X87Chop53::load_i32(facts.distance), X87Chop53::load_i32(facts.slowdown_distance));
    // Inside the slowdown distance the target falls in proportion: 250 of 500 leptons gives 0.5.
    // Farther out it is capped at 1.
    target = X87Chop53::compare(*ratio, one) == std::strong_ordering::less ? *ratio : one;
  }

  X87Value current = speed_value(current_speed_bits);
  if (X87Chop53::compare(target, constant(kSpeedTenth)) == std::strong_ordering::less) {
    // With a slowdown distance of 500, 40 leptons gives 0.08, so the target becomes 0 and the
    // current fraction is halved. With 1000, 90 leptons gives 0.09, which is raised to 0.1.
    if (facts.distance >= 86) {
      target = constant(kSpeedTenth);
    } else {
      target = X87Value::zero();
      current = X87Chop53::mul(current, constant(kSpeedHalf));
    }
  }
  const X87Value distance = X87Chop53::load_i32(facts.distance);
  if (X87Chop53::compare(distance, current) == std::strong_ordering::less) current = distance;
  // With both fractions at 0 the unit would stop short of its destination, so it creeps at 0.05
  // while at least 1 lepton remains.
  if (target.is_zero() && facts.distance >= 1 && current.is_zero()) current = constant(kSpeedTwentieth);
  target_speed_bits = stored_speed(target);
  current_speed_bits = stored_speed(current);
}

bool FlyRuntime::current_speed_is_positive() const {
  return X87Chop53::compare(speed_value(current_speed_bits), X87Value::zero()) == std::strong_ordering::greater;
}

bool FlyRuntime::current_speed_below_landing_threshold() const {
  // The comparison is strict, so a unit creeping at exactly 0.05 is not yet below the threshold.
  return X87Chop53::compare(speed_value(current_speed_bits), constant(kSpeedTwentieth)) == std::strong_ordering::less;
}

void FlyRuntime::halt() {
  target_speed_bits = NativeF64Bits::from_bits(0);
  current_speed_bits = NativeF64Bits::from_bits(0);
}

FlyHeightStep FlyRuntime::step_height(const FlyHeightInput& in) const {
  const std::int32_t t = target_height;
  const std::int32_t bridge_base = in.over_bridge ? in.bridge_deck_z : util::wrapping::add(in.ground_z, kDeckRise);
  // A unit at or above the deck but not yet on it measures its height from the deck, so that the
  // descent ends there and not on the ground below.
  const bool boards = in.over_bridge && in.z >= in.bridge_deck_z && !in.on_bridge;
  const std::int32_t base = boards || in.on_bridge ? bridge_base : in.ground_z;
  std::int32_t h = util::wrapping::sub(in.z, base);

  FlyHeightStep out{.z = in.z, .height = 0, .on_bridge = in.on_bridge, .descending = false};
  if (in.health >= 1 && h < t) {
    std::int32_t rate = in.carries_passengers ? 10 : 20;
    if (in.hunter_seeker) rate = taking_off ? in.emerge_speed : in.ascent_speed;
    // Comes last, so it overrides both the passenger and the hunter-seeker rate.
    if (in.is_dropship) rate = 16;
    // The remaining gap caps the climb: at height 100 with a target of 110 and a rate of 20, Z
    // rises by 10.
    out.z = util::wrapping::add(in.z, std::min(util::wrapping::sub(t, h), rate));
    out.on_bridge = false;
  } else if (in.health < 1 || h > t) {
    // A dead unit sinks whatever its target height, so this difference can be negative here.
    const std::int32_t e = util::wrapping::sub(h, t);
    std::int32_t step;
    if (in.is_dropship && landing) {
      // A gap of 400 gives 20 + 10 = 30, a gap of 1000 is capped at 38 + 10 = 48, and a gap of 5
      // gives 5.
      step = std::min(e, util::wrapping::add(std::min(div_trunc(e, 20), 38), 10));
    } else if (in.is_dropship) {
      step = std::min(h, t == in.flight_level ? 16 : 6);
    } else if (in.hunter_seeker) {
      step = std::min(e, in.descent_speed);
    } else {
      // A twentieth of the gap, held between 20 and 50: 600 gives 30, 2000 gives 50, and 100 gives
      // 20. A negative gap also gives 20, which keeps a dead unit falling.
      step = std::min(std::max(std::min(e, div_trunc(e, 20)), 20), 50);
    }
    h = util::wrapping::sub(h, step);
    if (in.health < 1 && h < 2) {
      // A dead unit comes to rest 1 above the base, not on it.
      out.z = util::wrapping::add(base, 1);
    } else if (h < 1 && boards) {
      out.z = base;
      out.on_bridge = true;
    } else {
      out.z = util::wrapping::add(base, std::max(h, 0));
    }
    out.descending = true;
  }
  // Measured again because the base may differ from the one used above. With the deck at 516 and
  // the ground at 100, a unit still descending to the deck at Z 580 reports 480, not 64.
  out.height = util::wrapping::sub(out.z, out.on_bridge ? bridge_base : in.ground_z);
  return out;
}

void FlyRuntime::restore_flight_level(std::int32_t level) {
  if (landing || taking_off) return;
  if (X87Chop53::compare(speed_value(target_speed_bits), constant(kSpeedOne)) == std::strong_ordering::less) return;
  // A target height other than 0 is kept, so only a unit told to go down to the surface gets the
  // level back.
  if (target_height == 0) target_height = level;
}

void FlyRuntime::retain_destination(const components::DriveCoord& coord, std::int32_t mode, std::int32_t height,
                                    std::optional<std::int32_t> source_ground) {
  moving = true;
  destination = coord;
  if (mode == 1) destination.z = util::wrapping::add(height, source_ground.value_or(0));
}

void FlyRuntime::fold_hash(util::state_hasher::StateHasher& h) const {
  h.write_i32(target_height);
  h.write_u8(taking_off);
  h.write_u8(landing);
  runtime_fold::fold_coord(h, destination);
  h.write_u8(cruise_mode);
  h.write_u8(moving);
  h.write_u8(landing_effect_latched);
  h.write_u8(airport_bound);
  h.write_i32(fall_counter);
  h.write_u64(target_speed_bits.bits());
  h.write_u64(current_speed_bits.bits());
  // A rate left over from an ended spin does not affect the hash, although operator== still
  // compares it.
  if (spinning) h.write_i32(spin_rate);
}

void settle(movement::locomotor::FlightAttitude& attitude) {
  // A pitch of 2000 goes to 689 and then to 0; a negative pitch is left alone.
  if (attitude.pitch > 0) attitude.pitch = std::max(attitude.pitch - 1311, 0);
}

}  // namespace sim::locomotion::fly_height
