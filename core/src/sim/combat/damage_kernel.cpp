#include "sim/combat/damage_kernel.h"

#include <algorithm>
#include <cstdint>

#include "util/native_x87/masked.h"

namespace sim::combat::damage_kernel {

namespace {

using util::native_x87::MaskedX87Chop53;
using util::native_x87::MaskedX87Ordering;
using util::native_x87::MaskedX87Value;

bool above_zero(const MaskedX87Value& v) {
  return MaskedX87Chop53::compare(v, MaskedX87Chop53::load_i32(0)) == MaskedX87Ordering::Greater;
}

}  // namespace

std::int32_t apply_warhead_damage(std::int32_t damage, const WarheadFalloff& warhead, std::int32_t distance,
                                  bool no_damage, std::int32_t max_damage) {
  using X = MaskedX87Chop53;
  if (damage == 0 || no_damage) return 0;
  if (damage < 0) return distance < kHealingReach ? damage : 0;
  MaskedX87Value d = X::load_i32(damage);
  const MaskedX87Value spread = X::mul(X::load_f64(warhead.cell_spread.bits()), X::load_i32(256));
  if (above_zero(spread)) {
    const MaskedX87Value at_max = X::mul(d, X::load_f64(warhead.percent_at_max.bits()));
    const MaskedX87Value reach = X::sub(spread, X::load_i32(distance));
    d = X::add(X::div(X::mul(X::sub(d, at_max), reach), spread), at_max);
    if (X::compare(d, X::load_i32(0)) == MaskedX87Ordering::Less) d = X::load_i32(0);
  }
  const MaskedX87Value product = X::mul(d, X::load_f64(warhead.multiplier.bits()));
  // At or above the maximum the maximum is dealt. Taken before the
  // truncation, whose low 32 bits would turn a product beyond 2^31 into a
  // wrapped (possibly negative) damage.
  const MaskedX87Ordering against_max = X::compare(product, X::load_i32(max_damage));
  if (against_max == MaskedX87Ordering::Greater || against_max == MaskedX87Ordering::Equal) return max_damage;
  const std::int32_t dealt = X::ftol_i32_low_masked(product);
  return std::min(dealt, max_damage);
}

}  // namespace sim::combat::damage_kernel
