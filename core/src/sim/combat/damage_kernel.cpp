/*
 * Computes the damage a weapon carries and the damage a hit deals. fire_damage applies the
 * attacker's multipliers; apply_warhead_damage applies falloff, armour multiplier and maximum,
 * with spread_leptons supplying the falloff's length. Intermediate results are truncated and fed
 * to the next step, so the order of operations is part of the result.
 */
#include "sim/combat/damage_kernel.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "util/native_x87/masked.h"
#include "util/wrapping.h"

namespace sim::combat::damage_kernel {

namespace {

using util::native_x87::MaskedX87Chop53;
using util::native_x87::MaskedX87Ordering;
using util::native_x87::MaskedX87Value;

// The double's value rounded to the nearest single (IEEE conversion).
std::uint32_t nearest_f32_bits(NativeF64Bits value) {
  return std::bit_cast<std::uint32_t>(static_cast<float>(std::bit_cast<double>(value.bits())));
}

}  // namespace

std::int32_t spread_leptons(NativeF64Bits cell_spread) {
  using X = MaskedX87Chop53;
  // A spread of 1.5 cells gives 384 leptons. One below 1/256 of a cell gives 0, which switches the
  // falloff off in apply_warhead_damage.
  return X::ftol_i32_low_masked(X::mul(X::load_f32(nearest_f32_bits(cell_spread)), X::load_i32(256)));
}

std::int32_t apply_warhead_damage(std::int32_t damage, const WarheadFalloff& warhead, std::int32_t distance,
                                  bool no_damage, std::int32_t max_damage) {
  using X = MaskedX87Chop53;
  if (damage == 0 || no_damage) return 0;
  if (damage < 0) return distance < kHealingReach ? damage : 0;
  // Storing as a chopped single loses low bits above 2^24: 16777217 becomes 16777216. Without
  // falloff, d keeps the exact integer.
  const MaskedX87Value whole = X::load_f32(X::store_f32_masked_chop(X::load_i32(damage)));
  const MaskedX87Value at_max = X::load_f32(
      X::store_f32_masked_chop(X::mul(X::load_i32(damage), X::load_f32(nearest_f32_bits(warhead.percent_at_max)))));
  const std::int32_t spread = spread_leptons(warhead.cell_spread);
  MaskedX87Value d = X::load_i32(damage);
  const MaskedX87Ordering flat = X::compare(at_max, whole);
  // The spread test also guards the division below. With damage 100, percent 0.5, spread 256 and
  // distance 128, the result is 50 * 128 / 256 + 50 = 75.
  if (flat != MaskedX87Ordering::Equal && flat != MaskedX87Ordering::Unordered && spread != 0) {
    const MaskedX87Value falloff = X::add(
        X::div(X::mul(X::sub(whole, at_max), X::load_i32(util::wrapping::sub(spread, distance))), X::load_i32(spread)),
        at_max);
    // Beyond the spread the line keeps sinking past P, so without the floor a distant hit could
    // turn negative.
    d = X::load_i32(std::max(0, X::ftol_i32_low_masked(falloff)));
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

std::int32_t fire_damage(std::int32_t damage, bool zeroed, const FireDamageInput& input) {
  using X = MaskedX87Chop53;
  std::int32_t c = zeroed ? 0 : damage;
  if (c >= 1) {
    // Truncating here, before the module factor, matters: 5 times 1.5 gives 7, and 7 times a
    // module factor of 1.5 gives 10, while one product of 11.25 would give 11.
    const std::int32_t e = X::ftol_i32_low_masked(X::mul(
        X::mul(X::load_f64(input.house_firepower.bits()), X::load_f64(input.object_firepower.bits())), X::load_i32(c)));
    const double x = std::bit_cast<double>(input.module_firepower.bits()) * static_cast<double>(e);
    // The range is tested before the cast because converting a NaN or an out-of-range double to an
    // integer is undefined in C++.
    c = (std::isnan(x) || x < -2147483648.0 || x >= 2147483648.0) ? INT32_MIN : static_cast<std::int32_t>(x);
    if (input.veteran_firepower) {
      c = X::ftol_i32_low_masked(X::mul(X::load_i32(c), X::load_f64(input.veteran_firepower->bits())));
    }
  }
  for (const auto& stance : input.stance_multipliers) {
    if (stance) c = X::ftol_i32_low_masked(X::mul(X::load_i32(c), X::load_f32(stance->bits())));
  }
  return c;
}

}  // namespace sim::combat::damage_kernel
