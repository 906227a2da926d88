/*
 * Turns a push into new rocking velocities: distance and strength give a force, the weight divides
 * it, and the shared lean splits it between the two axes by facing. The tests for no effect come
 * before the state is created, so a refused push leaves an absent state absent.
 */
#include "sim/rocking/impulse.h"

#include "sim/rocking/arith.h"

namespace sim::rocking::impulse {

namespace {

using namespace arith;

// The singles nearest 0.04, 2.5e-5, 0.01 and 0.05.
constexpr std::uint32_t kNearForce = 0x3D23D70Au;
constexpr std::uint32_t kFalloff = 0x37D1B717u;
constexpr std::uint32_t kWeakest = 0x3C23D70Au;
constexpr std::uint32_t kStrongest = 0x3D4CCCCDu;

}  // namespace

bool apply_rocker_impulse(std::optional<RockingState>& state, const RockerImpulse& impulse) {
  if (!impulse.applies) return false;
  V dx = difference(impulse.object[0], impulse.source[0]);
  V dy = difference(impulse.source[1], impulse.object[1]);
  const V dz = difference(impulse.object[2], impulse.source[2]);
  const V d = root(add(add(mul(dx, dx), mul(dy, dy)), mul(dz, dz)), "finite squared rocker distance");

  const SinCos facing = facing_sin_cos(impulse.facing);

  // The weight divides with masked exceptions: 0 gives an infinity or a NaN.
  const V push = as_double(mul(sub(f32(kNearForce), mul(d, f32(kFalloff))), f32(impulse.strength)));
  const V weight = as_double(div(i32(impulse.weight), i32(65536)));
  // At 400 leptons with strength 1 and weight 65536, h is 0.04 - 400 x 2.5e-5 = 0.03.
  V h = f32(chop(div(push, weight)));

  if (lt(abs(d), f64(kDeadZone))) return false;
  // A NaN compares false both ways, so it needs its own test. An infinity from a zero weight under
  // a positive push goes on to the cap.
  if (h.is_nan() || lt(h, f32(kWeakest))) return false;
  if (gt(h, f32(kStrongest))) h = f32(kStrongest);

  const Lean lean = arith::lean(dx, dy, facing);
  if (!state) state.emplace();
  V forwards = mul(lean.k, h);
  if (!impulse.full) forwards = mul(forwards, f64(0x3FE0000000000000ull));
  state->vel_forwards = chop(forwards);
  state->vel_sideways = chop(neg(mul(lean.s, h)));
  return true;
}

}  // namespace sim::rocking::impulse
