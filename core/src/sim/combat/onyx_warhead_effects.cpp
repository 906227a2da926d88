/*
 * Settles what an Onyx detonation does to the objects it reaches, apart from a small lookup that
 * names the victim and new house of a permanent mind control. The curtain work runs from
 * apply_onyx_iron_curtain_detonation, which filters each object through curtain_affects, scales
 * the warhead's duration by the type's modifier, reads the time still left and folds both into one
 * new time. curtain_step turns the old and new times into an action, carried out through
 * IronCurtainWorld. The time helpers are pure functions of their arguments, so the order of hits,
 * curtains and timer writes matters only in the loop.
 */
#include "sim/combat/onyx_warhead_effects.h"

#include <algorithm>
#include <limits>

#include "rules/object_type.h"
#include "rules/warhead_type.h"
#include "sim/combat/damage_area.h"
#include "sim/combat/fire_error_world.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/world/simulation.h"
#include "util/native_x87.h"

namespace sim::combat::onyx_warhead_effects {

namespace {

using util::native_x87::X87Chop53;

// The sum is formed in 64 bits, where two 32-bit values cannot overflow, and then clamped:
// 2147483647 + 1 stays 2147483647 instead of turning negative.
std::int32_t saturating_add(std::int32_t a, std::int32_t b) {
  const std::int64_t sum = std::int64_t{a} + b;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// |verses| below 0.001 (the double nearest to it) leaves the object alone.
constexpr std::uint64_t kLeastVerses = 0x3F50624DD2F1A9FCull;
// Clears only the sign bit of a double, so a verses of -0.5 is compared as 0.5.
constexpr std::uint64_t kMagnitude = 0x7FFFFFFFFFFFFFFFull;

}  // namespace

std::optional<std::pair<std::uint64_t, intern::InternedId>> onyx_perma_mc_detonation_target(
    const entity_store::EntityStore& store, bool target_is_entity, std::uint64_t target,
    std::optional<intern::InternedId> firer_house, const rules::warhead_type::WarheadType& warhead) {
  const auto* onyx = warhead.onyx_combat();
  if (onyx == nullptr || !onyx->combat.mind_control_permanent || !target_is_entity || !firer_house) {
    return std::nullopt;
  }
  // The id is looked up only after the caller has said that it names an entity. Presence in the
  // store is the whole test here; health and limbo are not looked at.
  if (store.get(target) == nullptr) return std::nullopt;
  return std::pair{target, *firer_house};
}

std::int32_t curtain_duration(std::int32_t duration, std::uint64_t modifier_bits) {
  // A zero or negative duration skips the modifier, so a type with modifier 0 still has its
  // curtain shortened: -50 stays -50.
  if (duration <= 0) return duration;
  const auto modifier = X87Chop53::load_f64(modifier_bits);
  // A non-finite modifier gives no curtain.
  if (!modifier) return 0;
  // The product is cut, not rounded: 5 frames with modifier 0.5 make 2.5 and give 2.
  return X87Chop53::ftol_i32_low_masked(X87Chop53::mul(X87Chop53::load_i32(duration), *modifier));
}

std::int32_t remaining_curtain_time(std::int32_t start, std::int32_t duration, std::int32_t now) {
  if (start == -1) return 0;
  // The subtraction is done unsigned so that a frame counter that wraps still gives the right
  // distance. With start 100 and duration 50, frame 120 gives 20 elapsed and 30 left, and frame
  // 150 gives 0.
  const auto elapsed = static_cast<std::int32_t>(static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(start));
  if (elapsed >= duration) return 0;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(start) + static_cast<std::uint32_t>(duration) -
                                   static_cast<std::uint32_t>(now));
}

std::int32_t settled_curtain_time(std::int32_t remaining, std::int32_t duration, std::int32_t cap) {
  const std::int32_t sum = saturating_add(remaining, duration);
  // Shortening may go to zero or below, which curtain_step reads as the end. With 100 left, v -30
  // and cap 50, the sum 70 is lowered to 50; with a negative cap it stays 70.
  if (duration <= 0) return cap >= 0 ? std::min(sum, cap) : sum;
  if (cap < 0) return std::max(duration, remaining);
  if (cap == 0) return sum;
  // The outer max protects time already granted. With cap 100, 80 left and v 50 give 100, while
  // 120 left stays 120 rather than dropping to the cap.
  return std::max(std::min(sum, cap), remaining);
}

// End can come only from a v of zero or less, because for a positive v settled_curtain_time never
// returns less than a running remainder.
CurtainStep curtain_step(std::int32_t remaining, std::int32_t settled) {
  if (remaining <= 0) return settled <= 0 ? CurtainStep::Nothing : CurtainStep::Curtain;
  return settled > 0 ? CurtainStep::Retime : CurtainStep::End;
}

bool curtain_affects(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                     const game_entity::GameEntity& object, std::optional<intern::InternedId> firer_house,
                     const rules::warhead_type::WarheadType& warhead) {
  if (!object.is_object_alive() || object.in_limbo() || object.health.current == 0) return false;
  if (firer_house) {
    const rules::onyx_warhead::OnyxWarheadRules defaults{};
    const auto* onyx = warhead.onyx_combat();
    const bool same = object.owner == *firer_house;
    // The firer's own house counts as allied without asking the alliance table.
    const bool allied = same || world.house_alliances.is_allied(world.interner, *firer_house, object.owner);
    // A warhead without Onyx data is judged by default-built rules rather than being let through,
    // and its affects_allies flag still counts.
    if (!(onyx != nullptr ? *onyx : defaults).can_affect_house(true, same, allied, warhead.affects_allies))
      return false;
  }
  const auto* type = fire_error_world::type_of(world, rules, object);
  if (type == nullptr) return false;
  const auto magnitude = X87Chop53::load_f64(warhead.interaction(type->armor_id()).multiplier.bits() & kMagnitude);
  const auto least = X87Chop53::load_f64(kLeastVerses);
  // A verses that does not load as a finite number leaves the object unaffected, as does one below
  // the threshold. Equality with the threshold passes.
  return magnitude && least && X87Chop53::compare(*magnitude, *least) >= 0;
}

void apply_onyx_iron_curtain_detonation(world::Simulation& world, receiver_run::ReceiverRun& run,
                                        const rules::ruleset::RuleSet& rules, const CurtainDetonation& detonation,
                                        const rules::warhead_type::WarheadType& warhead,
                                        damage_area::AreaDamageNeighbours& neighbours,
                                        death_effects::DeathEffects& death,
                                        std::vector<combat_aoe::AreaDamageReceiver>& receivers,
                                        IronCurtainWorld& curtain) {
  const auto* onyx = warhead.onyx_combat();
  // Only a duration of exactly 0 stops here; a negative one goes on, since it shortens or ends
  // running curtains.
  if (onyx == nullptr || onyx->combat.iron_curtain_duration == 0) return;
  const std::int32_t duration = onyx->combat.iron_curtain_duration;
  const std::int32_t cap = onyx->combat.iron_curtain_cap;
  const intern::InternedId warhead_id = world.interner.intern(warhead.name);
  const combat_aoe::DetonationPoint point{detonation.x, detonation.y, detonation.z};
  // The frame is read once, so every object in the spread is timed against the same moment.
  const auto now = static_cast<std::int32_t>(world.session.binary_frame);
  for (const std::uint64_t id : curtain.cell_spread_items(world, rules, point, warhead.cell_spread)) {
    const auto* object = world.substrate.store.get(id);
    // The search gave ids, and a hit committed for an earlier object can change a later one, so
    // each is looked up and tested again when its turn comes.
    if (object == nullptr || !curtain_affects(world, rules, *object, detonation.firer_house, warhead)) continue;
    const auto* type = fire_error_world::type_of(world, rules, *object);
    if (type == nullptr) continue;
    const std::int32_t v = curtain_duration(duration, type->onyx_curtain_modifiers()[0].bits());
    const auto timer = curtain.timer(world, id);
    // An object without a record counts as having no time left, just like one whose timer is
    // stopped.
    const std::int32_t remaining = timer ? remaining_curtain_time(timer->start, timer->duration, now) : 0;
    const std::int32_t settled = settled_curtain_time(remaining, v, cap);
    switch (curtain_step(remaining, settled)) {
      case CurtainStep::Nothing:
        break;
      case CurtainStep::Curtain: {
        if (detonation.damage != 0) {
          const combat_aoe::AreaDamageReceiver hit = combat_aoe::ObjectReceiver{.source_house = detonation.firer_house,
                                                                                .target = id,
                                                                                .firer = 0,
                                                                                .damage = detonation.damage,
                                                                                .warhead = warhead_id,
                                                                                .distance = 0,
                                                                                .forced = 1};
          // The hit is committed while the object still has no running curtain. Putting the
          // curtain on first would change what the hit meets.
          damage_area::commit_entities(world, run, std::span(&hit, 1), rules, neighbours, death);
          receivers.push_back(hit);
        }
        // A hit that left no strength killed it, even while its removal
        // is still queued: a dead object gets no curtain.
        const auto* still = world.substrate.store.get(id);
        if (still == nullptr || !still->is_object_alive() || still->health.current == 0) break;
        curtain.curtain_object(world, run, rules, id, still->category, detonation.firer_house, settled, neighbours,
                               death);
        // Written after curtain_object, so the countdown ends up as the settled time counted from
        // this frame. No tint stage is passed, which leaves the record's stage alone.
        curtain.write_timer(world, id, {now, settled}, std::nullopt);
        break;
      }
      case CurtainStep::Retime:
        // No hit and no new curtain here, only the clock. At frame 1000 a settled time of 130
        // makes it run out at frame 1130.
        curtain.write_timer(world, id, {now, settled}, std::uint8_t{4});
        break;
      case CurtainStep::End:
        // A default timer has start -1, which remaining_curtain_time reads as stopped.
        curtain.write_timer(world, id, {}, std::nullopt);
        break;
    }
  }
}

}  // namespace sim::combat::onyx_warhead_effects
