/*
 * Carries a shield through its life: `tick` advances it once a frame and `absorb_hit` spends or
 * restores its hit points. Breaking goes through `break_shield`, which arms the respawn timer that
 * `respawn` later waits on, while `self_healing` works only above 0 hit points. Both wait first
 * for their combat restart timer, then start their ordinary timer afresh. Erasure and power loss
 * pause the timer that fits the current hit points, and `tick` resumes it.
 */
#include "sim/components/shield.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "util/ascii.h"
#include "util/native_x87/masked.h"

namespace sim::shield {

namespace {

using rules::helios_shields::ShieldType;
using util::native_x87::MaskedX87Chop53;
using util::native_x87::NativeF64Bits;

// The shield's percentages are native 64-bit arithmetic: IEEE double with
// round-to-nearest (the build's flags keep it so on every target), not the
// retail engine's truncating x87 mode. A result becomes an i32 through the
// x87 emulation's truncating store, so NaNs, infinities and values out of
// range give the integer indefinite.
double value(NativeF64Bits v) { return std::bit_cast<double>(v.bits()); }
std::int32_t to_i32(double v) {
  return MaskedX87Chop53::fistp_i32_masked(MaskedX87Chop53::load_f64(std::bit_cast<std::uint64_t>(v)));
}

// truncate(a × n) to an i32.
std::int32_t scaled(NativeF64Bits a, std::int32_t n) { return to_i32(value(a) * static_cast<double>(n)); }

// The sign bit is masked off, so −0.0 counts as zero too; a NaN does not.
bool is_zero(NativeF64Bits v) { return (v.bits() & ~util::native_x87::kF64Sign) == 0; }

bool names(const std::vector<std::string>& list, std::string_view name) {
  return std::ranges::any_of(list,
                             [&](const std::string& entry) { return util::ascii::equals_ignore_case(entry, name); });
}

}  // namespace

void ShieldTimer::pause(std::int32_t frame) {
  if (!started || timer.start_frame == timer::CdTimer::kStopped) return;
  // Started at 100 for 30 frames and paused at 110, the timer holds 20; resumed at 200, it expires
  // at 220.
  timer = timer::CdTimer{timer::CdTimer::kStopped, timer.time_left(frame)};
}

void ShieldTimer::resume(std::int32_t frame) {
  if (!started || timer.start_frame != timer::CdTimer::kStopped) return;
  timer.start_frame = frame;
}

bool ShieldTimer::expired(std::int32_t frame) const {
  if (!running()) return false;
  // The unsigned subtraction wraps instead of overflowing. A duration of 0 or less has expired on
  // its starting frame.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(frame) - static_cast<std::uint32_t>(timer.start_frame)) >=
         timer.duration;
}

bool ShieldState::broken_non_respawning(const ShieldType& type) const { return hp <= 0 && is_zero(type.respawn); }

std::int32_t heal_amount(NativeF64Bits amount, std::int32_t strength) {
  const double v = value(amount);
  // Written as a negated test so that a NaN takes this branch as well. The limit is inclusive: 1.0
  // means full strength, while 1.5 truncates to 1 point.
  if (!(std::fabs(v) <= 1.0)) return to_i32(v);
  const double product = v * static_cast<double>(strength);
  const std::int32_t whole = to_i32(product);
  const double rest = product - static_cast<double>(whole);
  // 0.25 × 250 = 62.5 leaves a rest of 0.5 and gives 63; −0.25 gives −63.
  if (!((product < 0.0 ? -rest : rest) >= 0.5)) return whole;
  return product < 0.0 ? whole - 1 : whole + 1;
}

void break_shield(ShieldState& state, const ShieldType& type, std::int32_t frame) {
  state.hp = 0;
  if (!is_zero(type.respawn)) state.timers.respawn.start(frame, type.respawn_rate);
  state.timers.self_healing.stop();
  state.last_break_frame = static_cast<std::uint32_t>(frame);
}

void respawn(ShieldState& state, const ShieldType& type, std::int32_t frame) {
  if (state.hp > 0) return;
  ShieldTimer& restart = state.timers.respawn_combat_restart;
  if (restart.running()) {
    if (!restart.expired(frame)) return;
    // The full rate counts from the end of the combat delay: with a delay of 60 and a rate of 100,
    // a shield ticked every frame returns 160 frames after the delay began.
    state.timers.respawn.start(frame, type.respawn_rate);
    restart.stop();
  }
  if (is_zero(type.respawn)) return;
  const std::int32_t amount = heal_amount(type.respawn, type.strength);
  if (amount <= 0) return;
  ShieldTimer& timer = state.timers.respawn;
  // A paused timer is not running either and would be started over here, so `tick` resumes it
  // before calling.
  if (!timer.running()) timer.start(frame, type.respawn_rate);
  if (timer.expired(frame)) {
    state.hp = amount;
    timer.stop();
  }
}

void self_healing(ShieldState& state, const ShieldType& type, std::int32_t frame) {
  if (state.hp <= 0) return;
  ShieldTimer& restart = state.timers.self_healing_combat_restart;
  if (restart.running()) {
    if (!restart.expired(frame)) return;
    state.timers.self_healing.start(frame, type.self_healing_rate);
    restart.stop();
  }
  if (is_zero(type.self_healing)) return;
  const std::int32_t amount = heal_amount(type.self_healing, type.strength);
  if (amount == 0) return;
  ShieldTimer& timer = state.timers.self_healing;
  if (!timer.running()) {
    // A full shield needs no timer unless the amount is negative and drains it.
    if (amount >= 0 && state.hp >= type.strength) return;
    timer.start(frame, type.self_healing_rate);
    // A rate of 0 or less does not wait: the first amount applies on this very frame.
    if (type.self_healing_rate > 0) return;
  } else if (!timer.expired(frame)) {
    return;
  }
  state.hp += amount;
  // Landing exactly on full strength restarts the timer below; the next step then overshoots, is
  // cut back here and stops it.
  if (state.hp > type.strength) {
    state.hp = type.strength;
    timer.stop();
  } else if (state.hp <= 0) {
    // A negative amount can use up the shield, which then breaks as it would from a hit.
    break_shield(state, type, frame);
  } else {
    timer.start(frame, type.self_healing_rate);
  }
}

void enter_temporal(ShieldState& state, std::int32_t frame) {
  // The flag lasts until the next tick, so repeated calls before then change nothing.
  if (state.temporal) return;
  state.temporal = true;
  (state.hp >= 1 ? state.timers.self_healing : state.timers.respawn).pause(frame);
}

void tick(ShieldState& state, const ShieldType& type, const TickFacts& facts, std::int32_t frame) {
  state.temporal = false;
  if (type.powered && facts.unpowered) {
    state.online = false;
    (state.hp >= 1 ? state.timers.self_healing : state.timers.respawn).pause(frame);
  } else if (type.powered) {
    state.online = true;
  }
  if (state.online && state.self_healing_enabled) {
    if (state.hp >= 1) {
      state.timers.self_healing.resume(frame);
    } else {
      state.timers.respawn.resume(frame);
      respawn(state, type, frame);
    }
    // Runs after `respawn`, so a shield restored on this frame begins its healing countdown at
    // once.
    self_healing(state, type, frame);
  }
}

std::int32_t shield_armor(const ShieldType& type, std::int32_t type_armor, std::string_view techno_type,
                          std::int32_t techno_armor) {
  if (type.inherit_armor_from_techno) {
    // With an empty allowed list the disallowed list is not read.
    if (type.inherit_armor_allowed.empty()) return techno_armor;
    if (names(type.inherit_armor_allowed, techno_type) &&
        (type.inherit_armor_disallowed.empty() || !names(type.inherit_armor_disallowed, techno_type))) {
      return techno_armor;
    }
  }
  return type_armor;
}

ShieldOutcome absorb_hit(ShieldState& state, const ShieldType& type, const ShieldHit& hit, std::int32_t frame) {
  const std::int32_t d = hit.damage;
  std::int32_t shield_damage = 0;
  std::int32_t object_damage = 0;
  if (hit.affects) {
    shield_damage = scaled(hit.absorb, hit.base);
    object_damage = scaled(hit.pass, d);
  }
  // The minimum is tested first: with a minimum of 10 and a maximum of 5, a value of 3 becomes 10
  // but 20 becomes 5.
  const std::int32_t clamped = shield_damage < hit.minimum ? hit.minimum : std::min(shield_damage, hit.maximum);
  ShieldOutcome outcome;
  std::int32_t result = object_damage;
  if (clamped > 0) {
    outcome.status = 1;
    if (clamped < state.hp) {
      state.hp -= clamped;
    } else {
      const std::int32_t old_hp = state.hp;
      break_shield(state, type, frame);
      if (!type.absorb_over_damage) {
        // divisor × (S − hp) / verses: a verses of 0 gives an infinity or a
        // NaN, whose integer store is the indefinite, and so no over-damage.
        const double over = value(hit.divisor) * static_cast<double>(shield_damage - old_hp) / value(hit.verses);
        result = object_damage + std::max(0, to_i32(over));
      }
    }
  } else if (clamped < 0) {
    if (state.hp == type.strength) {
      // A full shield has nothing to heal, so the negative damage goes on to the object unless the
      // object's verses would turn it positive.
      const bool harmless = static_cast<double>(d) * value(hit.object_verses) <= 0.0;
      result = harmless ? d : 0;
    } else {
      // Widened to 64 bits because subtracting a large negative hit could overflow 32. At 90 of
      // 100, a hit of −25 stops at 100.
      state.hp = static_cast<std::int32_t>(
          std::min<std::int64_t>(static_cast<std::int64_t>(state.hp) - clamped, type.strength));
      result = 0;
    }
  }
  outcome.object_damage = result >= 0 ? result : d;
  return outcome;
}

}  // namespace sim::shield
