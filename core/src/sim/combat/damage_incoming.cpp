/*
 * Filters the hits, takes the modules' answer back into the damage and works out what a proposed
 * damage would deal. incoming_damage calls decide only when damage_incoming_ask has built a
 * question. preview works from that question alone, without the world.
 */
#include "sim/combat/damage_incoming.h"

#include <algorithm>
#include <limits>

namespace sim::combat::damage_incoming {

namespace {

inline constexpr std::int64_t kStockArmors = 11;

}  // namespace

std::optional<IncomingQuestion> damage_incoming_ask(const IncomingFacts& facts, std::int32_t damage,
                                                    bool decision_registered) {
  if (!decision_registered) return std::nullopt;
  if (damage == 0 || facts.ignore_defences) return std::nullopt;
  const rules::warhead_type::WarheadType* w = facts.warhead;
  // The null test must come first because the flags are read through w. It also ensures that a
  // returned question has a warhead, which preview dereferences without testing.
  if (w == nullptr || w->psychedelic || w->temporal) return std::nullopt;
  if (!facts.victim_exists) return std::nullopt;
  if ((w->radiation && facts.radiation_immune) || (w->psychic_damage && facts.psionic_immune) ||
      (w->poison && facts.poison_immune)) {
    return std::nullopt;
  }
  // Invulnerability holds back positive damage only; healing is negative and can still be put to
  // the modules.
  if (damage > 0 && facts.invulnerable) return std::nullopt;
  if (facts.attacker_friendly && !w->affects_allies) return std::nullopt;
  return IncomingQuestion{.victim = facts.victim,
                          .attacker = facts.attacker,
                          .warhead_index = facts.warhead_index,
                          .damage = damage,
                          .warhead = w,
                          .armor = facts.armor,
                          .distance = facts.distance,
                          .divisors = facts.divisors,
                          .no_damage = facts.no_damage,
                          .max_damage = facts.max_damage};
}

std::int32_t incoming_damage(world::Simulation& world, const IncomingFacts& facts, std::int32_t damage,
                             IncomingDamageDecisions& decisions) {
  const auto question =
      damage_incoming_ask(facts, damage, decisions.decision_registered(world, kIncomingDamageDecision));
  if (!question) return damage;
  const auto answer = decisions.decide(world, *question);
  // An answer outside the range is dropped, not clamped: 3000000000 leaves the original damage
  // standing, whereas preview clamps the same number to 2147483647.
  if (!answer || *answer < std::numeric_limits<std::int32_t>::min() ||
      *answer > std::numeric_limits<std::int32_t>::max()) {
    return damage;
  }
  return static_cast<std::int32_t>(*answer);
}

std::pair<std::int32_t, std::int32_t> preview(const IncomingQuestion& q, std::int64_t proposed, bool defences,
                                              std::optional<std::int64_t> armor) {
  const auto clamped = static_cast<std::int32_t>(std::clamp<std::int64_t>(
      proposed, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
  std::int32_t d = clamped;
  // The quotient is not raised to 1, so a proposal of 5 against divisors of 10 previews as 0.
  // Healing skips the defences.
  if (d > 0 && defences) d = damage_receive::defence_divides_unfloored(d, q.divisors);
  // An armour of -1 or 11 falls back to the victim's own without any sign to the caller.
  const std::uint32_t index =
      armor && *armor >= 0 && *armor < kStockArmors ? static_cast<std::uint32_t>(*armor) : q.armor;
  // An index past the end of the verses takes kOne instead of reading outside the table.
  const auto multiplier =
      index < q.warhead->verses.size() ? q.warhead->verses[index] : rules::warhead_type::WarheadType::kOne;
  const std::int32_t dealt = damage_kernel::apply_warhead_damage(
      d, {multiplier, q.warhead->cell_spread, q.warhead->percent_at_max}, q.distance, q.no_damage, q.max_damage);
  return {clamped, dealt};
}

}  // namespace sim::combat::damage_incoming
