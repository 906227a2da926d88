/*
 * Works out the frames until the next shot by trying cases in order: the early returns, the short
 * wait inside a burst, then the full rearm with its chain of factors. Only some paths draw from
 * the shared generator, so changing the order of the cases would shift later random results.
 */
#include "sim/game_entity/combat/rof.h"

#include <bit>

#include "rules/weapon_type.h"
#include "sim/rng/sim_rng.h"
#include "util/native_x87/masked.h"

namespace sim::combat::rof {

namespace {

using util::native_x87::MaskedX87Chop53;
using util::native_x87::MaskedX87Ordering;
using util::native_x87::MaskedX87Value;

MaskedX87Value load(double value) { return MaskedX87Chop53::load_f64(std::bit_cast<std::uint64_t>(value)); }

}  // namespace

std::int32_t get_rof(const RofInputs& in, rng::SimRng& rng) {
  using X = MaskedX87Chop53;
  if (!in.onyx_rof_multiplier && in.building_with_ammo && in.building_ammo > 1) return 1;
  if (in.weapon == nullptr) return 1;
  const rules::weapon_type::WeaponType& w = *in.weapon;
  if (w.is_sonic || (w.use_spark_particles && in.spark_active) || (w.use_fire_particles && in.fire_active) ||
      (w.is_railgun && in.railgun_active)) {
    if (in.continuous_veteran && in.veteran_rof_ability) {
      return X::ftol_i32_low_masked(X::mul(X::load_i32(w.rof), load(in.veteran_rof)));
    }
    return w.rof;
  }
  if (in.burst_index < w.burst) {
    // Index 1 to 4 reads entry 0 to 3. A set delay returns without a draw; -1 falls through to the
    // random wait.
    if (in.burst_delays && in.burst_index >= 1 && in.burst_index <= 4) {
      const std::int32_t delay = (*in.burst_delays)[static_cast<std::size_t>(in.burst_index - 1)];
      if (delay != -1) return delay;
    }
    return static_cast<std::int32_t>(rng.next_range_u32_inclusive(3, 5));
  }
  const std::uint32_t r = rng.next_range_u32_inclusive(0, 2);
  // A native double product, as the retail engine computes it.
  const double base = static_cast<double>(w.rof) * in.object_rof_factor;
  MaskedX87Value x = load(base);
  if (in.onyx_rof_multiplier) x = X::mul(x, load(*in.onyx_rof_multiplier));
  x = X::mul(x, load(in.house_rof_bias));
  x = X::add(x, X::load_i32(static_cast<std::int32_t>(r)));
  // Each stage truncates before the next, so the factors cannot be merged. A rof of 50 with a draw
  // of 1 and other factors at one gives 51; a veteran factor of 0.5 makes it 25, and an occupy
  // divisor of 0.5 then gives 50, not 51.
  std::int32_t v = X::ftol_i32_low_masked(x);
  if (in.veteran_rof_ability) v = X::ftol_i32_low_masked(X::mul(X::load_i32(v), load(in.veteran_rof)));
  if (in.garrison) {
    // Truncating toward zero; the smallest value divided by -1 cannot arise
    // from a count above 0.
    if (*in.garrison > 0) v /= *in.garrison;
    const MaskedX87Value occupy = X::load_f32(in.occupy_rof_multiplier);
    if (X::compare(occupy, X::load_i32(0)) == MaskedX87Ordering::Greater) {
      v = X::ftol_i32_low_masked(X::div(X::load_i32(v), occupy));
    }
  }
  if (in.in_bunker) {
    const MaskedX87Value bunker = X::load_f32(in.bunker_rof_multiplier);
    const MaskedX87Ordering order = X::compare(bunker, X::load_i32(0));
    // Skips zero and an unordered result such as NaN, but lets a negative divisor through, unlike
    // the occupy test above.
    if (order == MaskedX87Ordering::Less || order == MaskedX87Ordering::Greater) {
      v = X::ftol_i32_low_masked(X::div(X::load_i32(v), bunker));
    }
  }
  return v;
}

}  // namespace sim::combat::rof
