/*
 * Decides whether a hit meets an object's shield and prepares the numbers for it.
 * `pre_receive_damage` looks up the object, warhead and shield type through the host, works out
 * whether the hit passes by, and otherwise fills a `ShieldHit` for `shield::absorb_hit`. It then
 * decides whether the hit counts as combat that restarts the timers, and stores the changed copy
 * of the state. The host supplies the rules and the damage kernel and is only read.
 */
#include "sim/components/shield_receive.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "util/ascii.h"
#include "util/native_x87/masked.h"

namespace sim::shield_receive {

namespace {

using rules::helios_shields::ShieldType;
using util::native_x87::MaskedX87Chop53;

// Native 64-bit arithmetic, IEEE double with round-to-nearest, as the shield
// itself computes (sim::shield); results become integers through the x87
// emulation's truncating store.
double value(NativeF64Bits v) { return std::bit_cast<double>(v.bits()); }
NativeF64Bits bits_of(double v) { return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(v)); }
std::int32_t to_i32(double v) {
  return MaskedX87Chop53::fistp_i32_masked(MaskedX87Chop53::load_f64(std::bit_cast<std::uint64_t>(v)));
}

// An empty list admits every shield type.
bool admits(const std::vector<std::string>& list, std::string_view name) {
  return list.empty() || std::ranges::any_of(list, [&](const std::string& entry) {
           return util::ascii::equals_ignore_case(entry, name);
         });
}

// The i32 nearest toward zero, clamped to the range; 0 for a NaN.
std::int32_t saturate(double v) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  // The range is checked before the store, which would turn an oversized value into the integer
  // indefinite; 3e9 becomes 2147483647 here.
  if (std::isnan(v)) return 0;
  if (v > static_cast<double>(kMax)) return kMax;
  if (v < static_cast<double>(kMin)) return kMin;
  return to_i32(v);
}

bool at_least_one(std::int32_t d, NativeF64Bits verses) { return static_cast<double>(d) * value(verses) >= 1.0; }

bool is_zero(NativeF64Bits v) { return (v.bits() & 0x7FFFFFFFFFFFFFFFull) == 0; }

void restart_in_combat(shield::ShieldState& state, const ShieldType& type, std::int32_t frame) {
  auto& timers = state.timers;
  if (type.respawn_restart_in_combat) {
    // With a delay, the ordinary timer is stopped and `shield::respawn` starts it again once the
    // delay is over. Each further restart begins the delay anew: with a delay of 60, restarts at
    // frames 100 and 140 end it at 200.
    if (type.respawn_restart_in_combat_delay > 0) {
      timers.respawn_combat_restart.start(frame, type.respawn_restart_in_combat_delay);
      timers.respawn.stop();
    } else if (state.hp <= 0 && type.respawn_rate != 0) {
      timers.respawn.start(frame, type.respawn_rate);
    }
  }
  if (type.self_healing_restart_in_combat) {
    if (type.self_healing_restart_in_combat_delay > 0) {
      timers.self_healing_combat_restart.start(frame, type.self_healing_restart_in_combat_delay);
      timers.self_healing.stop();
    } else if (state.hp >= 1 && type.self_healing_rate != 0) {
      timers.self_healing.start(frame, type.self_healing_rate);
    }
  }
}

}  // namespace

bool can_target_house(const ShieldWarhead& warhead, std::optional<intern::InternedId> source, intern::InternedId target,
                      const ShieldReceiveHost& host) {
  if (!source) return true;
  // Comes before the ownership test, so a passive house is refused even when it is also the
  // source.
  if (!warhead.affects_neutral && host.passive_house(target)) return false;
  if (*source == target) return warhead.affects_owner.value_or(warhead.affects_allies);
  if (host.allied(*source, target)) return warhead.affects_allies;
  return warhead.affects_enemies;
}

NativeF64Bits divisor_multiplier(const ReceiverDivisors& divisors) {
  // Each product rounds, so another grouping could change the last bit of the result.
  return bits_of(value(divisors.country) * value(divisors.extension) * value(divisors.veteran));
}

Received pre_receive_damage(entity_store::EntityStore& store_, const ShieldReceiveHost& host, std::int32_t frame,
                            const DamageArgs& args, std::int32_t damage, const ReceiverDivisors& divisors) {
  // Returned by the early exits, which leave the damage and the stored shield untouched.
  const Received not_handled{damage, kNotHandled};
  if (args.bypass_shields) return not_handled;
  const game_entity::GameEntity* entity = store_.get(args.object);
  if (entity == nullptr || entity->shield() == nullptr) return not_handled;
  const auto techno = host.techno_type(*entity);
  const auto warhead = host.warhead(args.warhead);
  if (!techno || !warhead) return not_handled;
  const ShieldType* type = host.shield_type(entity->shield()->type_name);
  if (type == nullptr) return not_handled;
  shield::ShieldState state = *entity->shield();

  const std::int32_t d = damage;
  // Taken before the hit, because the restart test below asks whether the shield was up when the
  // hit arrived.
  const bool active = state.is_active();
  // The warhead's affect list stands in for an empty penetrate list. A psychedelic warhead ignores
  // its penetrate flag and gets through unless the shield type is immune to berserk.
  const bool penetrates =
      admits(warhead->penetrate_types.empty() ? warhead->affect_types : warhead->penetrate_types, state.type_name) &&
      (warhead->psychedelic ? !type->immune_to_berserk : warhead->penetrate);
  const game_entity::GameEntity* attacker = args.attacker ? store_.get(*args.attacker) : nullptr;
  bool pass_through =
      !active || state.temporal || d == 0 || host.invulnerable_with_time_left(*entity) || penetrates || techno->immune;
  // Type immunity needs an attacker of the same type and the same owner.
  if (techno->type_immune && attacker != nullptr && attacker->type_ref == entity->type_ref &&
      attacker->owner == entity->owner) {
    pass_through = true;
  }

  const std::int32_t armor = shield::shield_armor(*type, host.armor_index(type->armor), techno->name, techno->armor);
  const NativeF64Bits verses = host.verses(args.warhead, armor);
  const NativeF64Bits object_verses = host.verses(args.warhead, techno->armor);
  // A hit that passes by the shield keeps this value: full damage, yet marked as handled rather
  // than `kNotHandled`.
  Received result{d, kShieldHandled};
  if (!pass_through) {
    std::optional<intern::InternedId> source = args.house;
    // The house named by the hit takes precedence over the attacker's owner. With neither,
    // `can_target_house` accepts the target.
    if (!source && attacker != nullptr) source = attacker->owner;
    shield::ShieldHit hit;
    hit.damage = d;
    hit.verses = verses;
    hit.object_verses = object_verses;
    hit.affects = can_target_house(*warhead, source, entity->owner, host) && !warhead->temporal;
    if (hit.affects) {
      if (d < 0) {
        // The kernel takes positive damage, so the sign is removed and put back: −40 is computed
        // as 40 and negated.
        hit.base = -host.warhead_damage(args.warhead, -d, verses, args.distance);
      } else {
        std::int32_t scaled = d;
        if (type->apply_armor_mult.value_or(host.general_apply_armor_mult())) {
          hit.divisor = divisor_multiplier(divisors);
          // A zero divisor gives no damage instead of an infinity. Damage 120 with a divisor of
          // 1.5 enters the kernel as 80; the divisor stays in the hit so that over-damage can be
          // scaled back.
          scaled = is_zero(hit.divisor) ? 0 : std::max(0, to_i32(static_cast<double>(d) / value(hit.divisor)));
        }
        hit.base = host.warhead_damage(args.warhead, scaled, verses, args.distance);
      }
      // The warhead's own percentages count only for shield types on its affect list; otherwise,
      // or when unset, the shield type's apply.
      const bool typed = admits(warhead->affect_types, state.type_name);
      hit.absorb = typed && warhead->absorb_percent ? *warhead->absorb_percent : NativeF64Bits(type->absorb_percent);
      hit.pass = typed && warhead->pass_percent ? *warhead->pass_percent : NativeF64Bits(type->pass_percent);
    }
    hit.minimum =
        saturate(value(warhead->min_multiplier) *
                 static_cast<double>(warhead->received_damage_minimum.value_or(type->received_damage_minimum)));
    hit.maximum =
        saturate(value(warhead->max_multiplier) *
                 static_cast<double>(warhead->received_damage_maximum.value_or(type->received_damage_maximum)));
    const shield::ShieldOutcome outcome = shield::absorb_hit(state, *type, hit, frame);
    result = {outcome.object_damage, outcome.status};
  }

  // Reads the state after the hit, so a shield broken just now counts as down and the object's
  // verses are used below.
  const bool shield_up = state.hp > 0 && state.online && !penetrates;
  // Combat restarts the timers when an active shield kept damage from the object, or when a
  // positive, non-psychedelic hit was reduced or is worth at least one point. Against verses of
  // 0.25, damage 3 gives 0.75 and does not count on that ground, while 4 does.
  const bool restart =
      (active && d > result.damage) ||
      (d > 0 && !warhead->psychedelic && (d > result.damage || at_least_one(d, shield_up ? verses : object_verses)));
  if (restart) restart_in_combat(state, *type, frame);
  // Also reached by hits that passed by the shield, since those can restart its timers.
  if (game_entity::GameEntity* target = store_.get_mut(args.object); target != nullptr && target->seldom->shield) {
    *target->seldom->shield = std::move(state);
  }
  return result;
}

}  // namespace sim::shield_receive
