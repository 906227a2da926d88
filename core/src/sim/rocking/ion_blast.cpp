/*
 * Measures an object's distance from a blast on screen, and tilts the object by the slope of a
 * wave travelling outward from the blast. The tilt takes the distance in space and the stage,
 * finds the wave's phase and slope there, and splits the slope over the two axes through the
 * shared lean. It overwrites the angles instead of adding to them.
 */
#include "sim/rocking/ion_blast.h"

#include "sim/rocking/arith.h"
#include "util/lepton.h"
#include "util/wrapping.h"

namespace sim::rocking::ion_blast {

namespace {

using namespace arith;

// One unit in the last place above the double nearest 7.1125: the wave's
// travel per stage.
constexpr std::uint64_t kStageTravel = 0x401C733333333334ull;
// The doubles nearest 0.11 and 2 pi.
constexpr std::uint64_t kWaveNumber = 0x3FBC28F5C28F5C29ull;
constexpr std::uint64_t kTwoPi = 0x401921FB54442D18ull;
// 3.5 as a double.
constexpr std::uint64_t kAmplitude = 0x400C000000000000ull;

}  // namespace

std::int32_t projected_radius(const Point& blast, const Point& object) {
  const auto b = util::lepton::project_absolute_lepton_xy(blast[0], blast[1]);
  const auto o = util::lepton::project_absolute_lepton_xy(object[0], object[1]);
  const std::int32_t bz = util::native_x87::adjust_for_z_standard(blast[2]);
  const std::int32_t oz = util::native_x87::adjust_for_z_standard(object[2]);
  const V dx = i32(util::wrapping::sub(o[0], b[0]));
  // Height moves a point up the screen, so each z adjustment is taken off its own projected y
  // before the two are compared.
  const V dy = i32(util::wrapping::sub(util::wrapping::sub(o[1], oz), util::wrapping::sub(b[1], bz)));
  const V length = root(add(mul(dx, dx), mul(dy, dy)), "finite projected ion distance");
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(M::ftol_i32_low_masked(length)) + 8u);
}

bool apply(std::optional<RockingState>& state, const Point& blast, const Point& object, std::uint16_t facing,
           std::int32_t stage) {
  V hx = difference(blast[0], object[0]);
  V hy = difference(object[1], blast[1]);
  const V hz = difference(blast[2], object[2]);
  const V k_distance = root(add(add(mul(hx, hx), mul(hy, hy)), mul(hz, hz)), "finite ion distance");
  if (!gt(abs(k_distance), f64(kDeadZone))) return false;

  const Lean lean = arith::lean(hx, hy, facing_sin_cos(facing));

  const V fifty_one = i32(51);
  const V wave = f64(kWaveNumber);
  // The distance is a root and so not negative; o is at least 51 and the division by its square is
  // defined.
  const V o = as_double(add(k_distance, fifty_one));
  // The phase at distance 100 and stage 10 is (100 - 71.125 + 38) x 0.11, about 7.36 radians.
  const V m = as_double(mul(add(sub(k_distance, mul(i32(stage), f64(kStageTravel))), i32(38)), wave));
  const SinCos at_m = radians_sin_cos(m);
  const V amplitude = f64(kAmplitude);
  const V l = as_double(mul(add(mul(at_m.s, amplitude), i32(3)), fifty_one));
  // The rate of change with distance of the wave height (sin(m) x 3.5 + 3) x 51 / o.
  const V slope = div(sub(mul(mul(mul(mul(at_m.c, wave), fifty_one), amplitude), o), l), mul(o, o));

  if (!state) state.emplace();
  const V two_pi = f64(kTwoPi);
  // The direction here runs toward the blast, while the rocker push uses the one away from its
  // source; the opposite signs on the two axes make both lean the same way.
  state->angle_sideways = chop(mul(mul(lean.s, slope), two_pi));
  state->angle_forwards = chop(neg(mul(mul(lean.k, slope), two_pi)));
  return true;
}

}  // namespace sim::rocking::ion_blast
