/*
 * Applies one hit or heal to a victim's strength and raises the events it causes. commit settles
 * the damage amount, writes the new strength, then sends events through the host one by one. Any
 * event may remove or change the victim, so liveness is checked again between them and the
 * strength is read afresh. The ratio helpers classify strength with x87 emulation, as commit does
 * for its red line.
 */
#include "sim/combat/object_health/commit.h"

#include <algorithm>

#include "sim/game_entity/game_entity.h"
#include "util/native_x87/masked.h"
#include "util/panic.h"

namespace sim::combat::object_health {

namespace {

using util::native_x87::MaskedX87Chop53;
using util::native_x87::MaskedX87Ordering;

// Strictly greater; an unordered result such as 0 over 0 counts as not above.
bool above(std::int32_t strength, std::int32_t full, NativeF64Bits ratio) {
  return compare_ratio(strength, full, ratio) == 2;
}

// The victim is there and live.
bool still_live(ObjectHealthHost& host) {
  const game_entity::GameEntity* e = host.object();
  return e != nullptr && e->is_object_alive();
}

// Expects a negative damage, so subtracting it raises the strength. The 64-bit sum keeps a huge
// heal from overflowing before the cap. The cap also pulls down a strength already over the
// maximum: 120 healed by 10 with a maximum of 100 ends at 100.
DamageOutcome heal(ObjectHealthHost& host, std::int32_t before, std::int32_t damage, std::int32_t max_strength) {
  game_entity::GameEntity* e = host.object();
  if (e == nullptr) util::invariant_failed("represented receive target");
  const std::int64_t raised = static_cast<std::int64_t>(before) - damage;
  const auto now = static_cast<std::int32_t>(std::min<std::int64_t>(raised, max_strength));
  e->health.current = now;
  if (now != before) host.invoke({HealthAction::Flash, 0, false});
  return DamageOutcome::Unharmed;
}

}  // namespace

std::uint8_t compare_ratio(std::int32_t health, std::int32_t strength, NativeF64Bits ratio) {
  using X = MaskedX87Chop53;
  // A zero strength divides to +inf, -inf or NaN by the health's sign.
  const auto share = X::div(X::load_i32(health), X::load_i32(strength));
  switch (X::compare(share, X::load_f64(ratio.bits()))) {
    case MaskedX87Ordering::Less:
      return 0;
    case MaskedX87Ordering::Equal:
      return 1;
    case MaskedX87Ordering::Greater:
      return 2;
    case MaskedX87Ordering::Unordered:
      break;
  }
  return 3;
}

std::uint8_t health_category(std::int32_t strength, std::int32_t full_strength, NativeF64Bits yellow,
                             NativeF64Bits red) {
  if (!above(strength, full_strength, red)) return strength > 0 ? 0 : 2;
  if (!above(strength, full_strength, yellow)) return 1;
  return 2;
}

bool is_full(std::int32_t current, std::int32_t max) {
  if (max > 0) return current >= max;
  if (max < 0) return current <= max;
  return current > 0;
}

DamageOutcome commit(ObjectHealthHost& host, std::int32_t& damage, const CommitInputs& inputs) {
  using X = MaskedX87Chop53;
  const game_entity::GameEntity* victim = host.object();
  if (victim == nullptr) return DamageOutcome::Unharmed;
  const std::int32_t s = victim->health.current;
  if (s < 1 || !inputs.allowed) return DamageOutcome::Unharmed;
  std::int32_t d = damage;
  // Comes before the sign test, so a negative amount turns into 1 point of damage here instead of
  // healing.
  if (inputs.at_least_one) {
    d = std::max(d, 1);
    damage = d;
  } else if (d == 0) {
    return DamageOutcome::Unharmed;
  } else if (d < 0) {
    return heal(host, s, d, inputs.max_strength);
  }
  // Runs before decide_damage, which therefore still has the last word on a cull.
  if (host.culls()) {
    d = s;
    damage = d;
  }
  const std::int32_t decided = host.decide_damage(d);
  if (decided != d) {
    damage = decided;
    if (decided == 0) return DamageOutcome::Unharmed;
    if (decided < 0) return heal(host, s, decided, inputs.max_strength);
    d = decided;
  }
  // Keeps the new strength from going below 0: 50 damage on 30 strength is reported as 30 and
  // leaves 0.
  d = std::min(d, s);
  damage = d;
  const std::int32_t n = s - d;
  const std::int32_t h = inputs.max_strength >> 1;
  DamageOutcome outcome = DamageOutcome::Damaged;
  // With a maximum of 100, a drop from 60 to 50 counts only under the fixes, and one from 50 to 40
  // only without them.
  if (inputs.npatch_fixes ? (s > h && n <= h) : (s >= h && n < h)) outcome = DamageOutcome::BelowHalf;
  const auto red = X::mul(X::load_i32(inputs.max_strength), X::load_f64(inputs.red_ratio.bits()));
  // Strict on both sides: with the red line at 25, 30 to 24 crosses it but 30 to 25 does not. It
  // replaces BelowHalf, so a hit crossing both lines raises only the quarter events.
  if (X::compare(red, X::load_i32(s)) == MaskedX87Ordering::Less &&
      X::compare(X::load_i32(n), red) == MaskedX87Ordering::Less) {
    outcome = DamageOutcome::BelowRed;
  }
  // Fetched again because the host has run culls and decide_damage since the first look.
  game_entity::GameEntity* writable = host.object();
  if (writable == nullptr) util::invariant_failed("represented receive target");
  writable->health.current = n;
  host.committed(d);

  const auto event = [&](std::uint32_t number, bool flag) { host.invoke({HealthAction::TagInput, number, flag}); };
  // Dereferences without a check, so call it only after still_live has held with no event in
  // between.
  const auto strength_now = [&] { return host.object()->health.current; };
  if (outcome == DamageOutcome::BelowHalf) {
    if (inputs.combat) event(kHalfHealthCombat, false);
    if (!still_live(host)) return DamageOutcome::Gone;
    event(kHalfHealthAny, false);
  }
  if (!still_live(host)) return DamageOutcome::Gone;
  if (outcome == DamageOutcome::BelowRed) {
    if (inputs.combat) event(kQuarterHealthCombat, false);
    if (!still_live(host)) return DamageOutcome::Gone;
    event(kQuarterHealthAny, false);
  }
  if (!still_live(host)) return DamageOutcome::Gone;
  const std::optional<std::int32_t> type_strength = host.current_strength();
  // The hit was the first if the strength before it equals the full strength of the type the
  // victim has now, after the events above.
  if (strength_now() != s && type_strength && *type_strength == s) {
    if (inputs.combat) event(kFirstDamagedCombat, false);
    if (!still_live(host)) return DamageOutcome::Gone;
    event(kFirstDamagedAny, false);
    if (!still_live(host)) return DamageOutcome::Gone;
    if (inputs.combat) event(kFirstDamagedAny, true);
  }
  if (!still_live(host)) return DamageOutcome::Gone;
  // The hit left some strength but an event took the rest, so no kill is recorded here.
  if (n > 0 && strength_now() < 1) return DamageOutcome::Gone;
  bool alive = true;
  // A lethal hit gets here only if the victim still counts as alive at strength 0; otherwise the
  // checks above would have returned Gone. An event that restored strength also avoids the kill.
  if (strength_now() == 0) {
    host.invoke({HealthAction::RecordKill, 0, false});
    host.invoke({HealthAction::Detach, 0, false});
    outcome = DamageOutcome::Destroyed;
    alive = false;
  }
  // From here a victim that stops being live ends the events with the
  // outcome reached.
  if (!still_live(host)) return outcome;
  const auto attacked = [&] {
    event(kAttackedByAnyHouse, true);
    if (!still_live(host)) return false;
    event(kAttackedByHouse, true);
    return true;
  };
  if (inputs.attacked_events) {
    if (alive && !attacked()) return outcome;
    if (!still_live(host)) return outcome;
    event(kAttackedOrDestroyedByHouse, true);
    if (!still_live(host)) return outcome;
    event(kAttackedOrDestroyedByAnybody, true);
  } else if (inputs.combat && alive) {
    // The result is not needed, as the outcome is the same either way.
    attacked();
  }
  return outcome;
}

}  // namespace sim::combat::object_health
