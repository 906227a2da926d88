/*
 * Steps an object's forward and sideways tilt by one frame, reading and writing the angles and
 * velocities in its RockingState. The cases are tried in order: sinking, then crashing, then the
 * damped swing, and only the swing can report a roll-over. Sums are formed as V values and go
 * through chop before being stored, so where that happens affects the result.
 */
#include "sim/rocking/rocking_system.h"

#include "rules/object_type.h"
#include "sim/game_entity/game_entity.h"
#include "sim/rocking/arith.h"
#include "util/direction_tables/quantize.h"

namespace sim::rocking::rocking_system {

namespace {

using namespace arith;

// The single nearest 0.002.
constexpr std::uint32_t kOutwardDamping = 0x3B03126Fu;
// The pull back toward level, a double of its own.
constexpr std::uint64_t kReturnPull = 0x3F747AE158000000ull;
// The double nearest 0.01: a sinking hull's tilt per frame.
constexpr std::uint64_t kSinkingTiltStep = 0x3F847AE147AE147Bull;

}  // namespace

bool updates(const game_entity::GameEntity& object) {
  // Sinking counts even without a rocking state, because update creates one on demand.
  if (object.sinking.active) return true;
  return object.rocking && (object.crash.crashing || !object.rocking->at_rest());
}

void advance_axis(Axis axis, bool sideways, NativeF32Bits limit) {
  const V e = f64(kDeadZone);
  const V minus_e = neg(e);
  const V a = state(axis.angle);
  const V v = state(axis.velocity);
  const V l = f32(limit);
  const V right = f32(kRightAngle);
  const bool above = gt(a, e);
  const bool below = lt(a, minus_e);
  const bool beyond = gt(a, right) || lt(a, neg(right));

  // Zero velocity ends the swing: the angle snaps to level from wherever it is.
  if (eq(v, i32(0))) {
    axis.angle = NativeF32Bits{};
    if (above || below) axis.velocity = NativeF32Bits{};
    return;
  }

  const V sum = add(v, a);
  NativeF32Bits stored = chop(sum);
  axis.angle = stored;
  V next = f32(stored);
  // The sideways limit test sees the sum before chop, the forward one the stored angle.
  const V s = sideways ? sum : next;

  if (beyond) {
    const V damping = f32(kOutwardDamping);
    // Past a right angle the speed grows outward, with neither limit nor pull back.
    axis.velocity = chop(above ? add(v, damping) : sub(v, damping));
  } else {
    V held = v;
    // Clamps only on the step that crosses the limit. The velocity zeroed here gets the pull below
    // in the same call, so the next frame does not take the zero-velocity exit.
    if ((gt(s, l) && lt(a, l)) || (lt(s, neg(l)) && gt(a, neg(l)))) {
      stored = gt(s, l) ? limit : chop(neg(l));
      axis.angle = stored;
      next = f32(stored);
      axis.velocity = NativeF32Bits{};
      held = i32(0);
    }
    const bool away = above ? gt(held, i32(0)) : lt(held, i32(0));
    // Above level and short of the limit, an outward velocity of 0.01 drops to about 0.008
    // sideways but about 0.005 forwards.
    const V d = sideways && away ? f32(kOutwardDamping) : f64(kReturnPull);
    axis.velocity = chop(above ? sub(held, d) : add(held, d));
  }

  // Compares with the side the step began on, so a swing through level stops there instead of
  // overshooting.
  if ((above && lt(next, e)) || (below && gt(next, minus_e))) {
    axis.angle = NativeF32Bits{};
    axis.velocity = NativeF32Bits{};
  }
}

bool update(game_entity::GameEntity& object, const rules::object_type::ObjectType& type, std::int32_t frame) {
  if (object.sinking.active && !object.rocking) object.rocking.emplace();
  if (!object.rocking) return false;
  RockingState& rock = *object.rocking;

  if (object.sinking.active) {
    const V forwards = state(rock.angle_forwards);
    const V quarter = f32(kQuarterLimit);
    // Tested before the step, so the last tilt may end slightly past the limit.
    if (ge(abs(forwards), quarter)) return false;
    const std::uint8_t direction =
        util::direction_tables::quantize::dir_from_facing16(object.body_facing_current(frame));
    const V step = f64(kSinkingTiltStep);
    // Facing east through south the hull tips one way, otherwise the other.
    rock.angle_forwards = chop(direction >= 1 && direction <= 5 ? add(forwards, step) : sub(forwards, step));
    return false;
  }

  if (object.crash.crashing) {
    // Crash velocities are never reduced here, so the spin keeps its rate.
    rock.angle_forwards = chop(add(state(rock.vel_forwards), state(rock.angle_forwards)));
    rock.angle_sideways = chop(add(state(rock.vel_sideways), state(rock.angle_sideways)));
    if (type.movement.balloon_hover) {
      const V quarter = f32(kQuarterLimit);
      const NativeF32Bits minus_quarter = chop(neg(quarter));
      // The nose may rise without limit.
      if (lt(f32(rock.angle_forwards), neg(quarter))) rock.angle_forwards = minus_quarter;
      const V sideways = f32(rock.angle_sideways);
      if (lt(sideways, neg(quarter))) {
        rock.angle_sideways = minus_quarter;
      } else if (ge(sideways, quarter)) {
        rock.angle_sideways = NativeF32Bits::from_bits(kQuarterLimit);
      }
    }
    return false;
  }

  advance_axis({rock.angle_sideways, rock.vel_sideways}, true, NativeF32Bits::from_bits(kQuarterLimit));
  // Affects the forward axis only; structures always keep the quarter limit.
  const bool slowed = object.foot_speed.crush_slowdown && object.category != game_entity::EntityCategory::Structure;
  advance_axis({rock.angle_forwards, rock.vel_forwards}, false,
               NativeF32Bits::from_bits(slowed ? kCrushSlowedLimit : kQuarterLimit));
  return self_destruct::needs_damage(rock);
}

}  // namespace sim::rocking::rocking_system
