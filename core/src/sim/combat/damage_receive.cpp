/*
 * Decides the outcome of one hit and holds the smaller sums that go with it. receive_damage
 * divides by the defences, walks the immunities in a fixed order and calls the kernel last; an
 * early exit leaves the later fields of the outcome at their defaults. The functions take their
 * facts as arguments and do not touch the world.
 */
#include "sim/combat/damage_receive.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "sim/combat/damage_kernel.h"
#include "util/native_x87/masked.h"
#include "util/panic.h"
#include "util/wrapping.h"

namespace sim::combat::damage_receive {

namespace {

using util::native_x87::MaskedX87Chop53;

inline constexpr std::int32_t kI32Min = INT32_MIN;

// Truncation toward zero in native double; a NaN or a quotient outside the
// 32-bit range gives -2^31.
std::int32_t divide_plain(std::int32_t q, NativeF64Bits by) {
  const double quotient = static_cast<double>(q) / std::bit_cast<double>(by.bits());
  // The negated test also catches NaN, for which both comparisons are false. The lower bound lies
  // one below -2^31 because a quotient such as -2147483648.5 still truncates to -2^31.
  if (!(quotient > -2147483649.0 && quotient < 2147483648.0)) return kI32Min;
  return static_cast<std::int32_t>(quotient);
}

std::int32_t kernel(std::int32_t d, const ReceiptWarhead& w, std::int32_t distance, bool no_damage,
                    std::int32_t max_damage) {
  return damage_kernel::apply_warhead_damage(d, {w.verses, w.cell_spread, w.percent_at_max}, distance, no_damage,
                                             max_damage);
}

// -x without overflow: the negation of -2^31 stays -2^31 (two's complement
// wrap, as the 32-bit arithmetic does).

}  // namespace

std::int32_t defence_divides_unfloored(std::int32_t damage, const DefenceDivisors& divisors) {
  using X = MaskedX87Chop53;
  // The two factors are multiplied first so that they share one truncation: 7 over 1.5 times 1.5
  // gives 3, while two truncated divisions would give 4 and then 2.
  const auto product =
      X::mul(X::load_f32(divisors.country_armor.bits()), X::load_f64(divisors.armor_multiplier.bits()));
  std::int32_t q = X::ftol_i32_low_masked(X::div(X::load_i32(damage), product));
  if (divisors.module_armor.bits() != kF64One) q = divide_plain(q, divisors.module_armor);
  if (divisors.veteran_armor) {
    q = X::ftol_i32_low_masked(X::div(X::load_i32(q), X::load_f64(divisors.veteran_armor->bits())));
  }
  return q;
}

ReceiveOutcome receive_damage(std::int32_t damage, const std::optional<ReceiptWarhead>& warhead,
                              const ReceiptVictim& victim, const DefenceDivisors& divisors, const ReceiptFacts& facts,
                              std::int32_t distance, bool no_damage, std::int32_t max_damage) {
  std::int32_t d = damage;
  // Healing skips the defences, but a damage of 0 goes through them and comes out as 1 unless
  // unfloored is set.
  if (damage >= 0 && !facts.ignore_defences) {
    d = defence_divides_unfloored(damage, divisors);
    if (!facts.unfloored && d < 1) d = 1;
  }
  ReceiveOutcome out;
  out.defended_damage = d;
  if (facts.has_attacker && facts.type_immune) {
    out.damage = d;
    return out;
  }
  // Only doubled_damage reports this hit; damage stays 0 and affected stays false.
  if (facts.invulnerable) {
    // Twice the damage in 32 bits, wrapping.
    out.doubled_damage = static_cast<std::int32_t>(static_cast<std::uint32_t>(d) * 2u);
    return out;
  }
  if (facts.being_warped_out) return out;
  // From here affected is true even when an immunity below leaves damage at 0, so it does not show
  // that the victim lost strength.
  out.affected = true;
  if (facts.bunker_immune || facts.radiation_immune || facts.psionic_weapon_immune || facts.poison_immune) return out;
  // A given may_affect overrides the alliance test. Without it, the hit is stopped only when an
  // allied attacker uses a warhead that does not affect allies.
  const bool may_affect =
      facts.may_affect ? *facts.may_affect : (facts.affects_allies || !facts.has_attacker || !facts.attacker_allied);
  if (!may_affect) return out;
  if (facts.psychedelic) {
    if (facts.house_allied || facts.berserk_immune || facts.structure) {
      out.damage = d;
      return out;
    }
    // The kernel gets distance 0 whatever the hit's distance, so the spread does not weaken the
    // effect. resolved and applied_damage stay unset on this path.
    const std::int32_t k = warhead ? kernel(d, *warhead, 0, no_damage, max_damage) : 0;
    out.damage = k;
    out.kernel_damage = k;
    return out;
  }
  out.resolved = true;
  out.damage = d;
  if (d == 0 || victim.strength < 1) return out;
  // The relative damage replaces the amount but follows the hit's sign: with 50, a healing hit of
  // -3 becomes -50.
  const auto input = [&] {
    if (!victim.relative_damage) return d;
    return d < 0 ? util::wrapping::neg(*victim.relative_damage) : *victim.relative_damage;
  };
  std::int32_t e = 0;
  // Ignoring the defences bypasses both the victim's immunity and the kernel, and with the kernel
  // no_damage and max_damage.
  if (facts.ignore_defences) {
    e = input();
  } else {
    if (victim.immune) return out;
    e = warhead ? kernel(input(), *warhead, distance, no_damage, max_damage) : 0;
  }
  out.damage = e;
  out.applied_damage = e;
  return out;
}

std::int32_t receiver_anger_delta(std::int32_t damage, std::int32_t type_strength, std::int32_t cost) {
  using util::native_x87::X87Chop53;
  // Must precede the division, since a missing ratio is treated as a broken invariant. Damage 50
  // against strength 200 at cost 1000 gives 250.
  if (type_strength == 0) return 0;
  const auto ratio = X87Chop53::div(X87Chop53::load_i32(damage), X87Chop53::load_i32(type_strength));
  if (!ratio) util::invariant_failed("live Techno strength is nonzero");
  const auto anger = X87Chop53::ftol_i64(X87Chop53::mul(*ratio, X87Chop53::load_i32(cost)));
  if (!anger) util::invariant_failed("i32 damage/cost ratio fits native ftol i64");
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(*anger)));
}

std::int32_t postmortem_duration(std::int32_t frames, NativeF64Bits at_max, NativeF64Bits cell_spread,
                                 std::int32_t distance) {
  using X = MaskedX87Chop53;
  // Fractions of a cell are dropped, so 2.9 counts as 2. With 20 frames, a factor of 0.5 and 2
  // cells, distance 256 gives 20 - 256 * 10 / 512 = 15.
  const std::int32_t whole_cells = X::ftol_i32_low_masked(X::load_f64(cell_spread.bits()));
  const std::int32_t w = static_cast<std::int32_t>(static_cast<std::uint32_t>(whole_cells) * 256u);
  const auto f = X::load_i32(frames);
  const auto slope = X::div(X::sub(X::mul(X::load_f64(at_max.bits()), f), f), X::load_i32(w));
  return X::ftol_i32_low_masked(X::add(f, X::mul(X::load_i32(distance), slope)));
}

std::int32_t prone_damage(std::int32_t damage, NativeF64Bits factor, bool forced) {
  using X = MaskedX87Chop53;
  if (forced || damage < 1) return damage;
  return std::max(1, X::ftol_i32_low_masked(X::mul(X::load_i32(damage), X::load_f64(factor.bits()))));
}

}  // namespace sim::combat::damage_receive
