/*
 * Books a kill: works out what the victim is worth, gives experience for it, marks the victim's
 * record and updates both houses. record_kill_and_award leads: it finds the killer's house from
 * the credit, sets the points to zero between allies, and passes them to award_retail, which asks
 * retail_gainer which object profits. The victim's record, the killer's score and the loss and
 * kill counters follow in that order. Early returns mean that some victims get only part of this.
 */
#include "sim/combat/record_kill/award.h"

#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/combat/veterancy/experience.h"
#include "sim/game_entity/game_entity.h"
#include "sim/house/house_state.h"
#include "sim/world/simulation.h"

namespace sim::combat::record_kill {

namespace {

using entity_store::EntityCategory;
using entity_store::GameEntity;

const rules::object_type::ObjectType* type_of(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                              const GameEntity& e) {
  return rules.object(world.interner.name(e.type_ref));
}

bool trainable(const world::Simulation& world, const rules::ruleset::RuleSet& rules, const GameEntity& e) {
  const auto* type = type_of(world, rules, e);
  return type != nullptr && type->ownership.trainable;
}

// The points a victim is worth: its value, doubled for a veteran and tripled
// for an elite, saturating.
std::int32_t rank_points(std::int32_t value, std::uint8_t rank) {
  // Widened to 64 bits before multiplying. Rank 2 turns a value of 1000 into 3000; rank 1 turns
  // 1500000000 into 3000000000, which is capped at 2147483647.
  const std::int64_t scaled = static_cast<std::int64_t>(value) * (rank + 1);
  return scaled > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(scaled);
}

// The object that gains from the killer's kill under the retail rules.
std::optional<std::uint64_t> retail_gainer(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                           std::uint64_t killer_id, const GameEntity& killer) {
  const auto& store = world.substrate.store;
  if (const auto transport = killer.passenger_role->transporter) {
    const GameEntity* t = store.get(*transport);
    // A transport that is gone, is not trainable or does not have the killer inside is passed
    // over, and the killer itself is tried next.
    if (t != nullptr && killer.passenger_role->is_inside_transport() && trainable(world, rules, *t)) return *transport;
  }
  const auto* type = type_of(world, rules, killer);
  if (type == nullptr) return std::nullopt;
  if (type->ownership.trainable) return killer_id;
  // Reached only when the missile itself is not trainable; its spawner gains if it still exists
  // and is trainable.
  if (type->combat.missile_spawn) {
    const auto spawner = killer.seldom->spawn_owner_id.id;
    const GameEntity* s = spawner ? store.get(*spawner) : nullptr;
    if (s != nullptr && trainable(world, rules, *s)) return spawner;
    return std::nullopt;
  }
  // A building firing through its occupants: no occupant record is kept,
  // so nobody gains.
  return std::nullopt;
}

void award_retail(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t killer_id,
                  std::int32_t points, ExperienceGained* gained, AwardResult& result) {
  const GameEntity* killer = world.substrate.store.get(killer_id);
  if (killer == nullptr) return;
  const auto gainer_id = retail_gainer(world, rules, killer_id, *killer);
  if (!gainer_id) return;
  GameEntity* gainer = world.substrate.store.get_mut(*gainer_id);
  if (gainer == nullptr) return;
  const auto* type = type_of(world, rules, *gainer);
  // The house cost factors are not held by the houses yet: the plain cost.
  const std::int32_t cost = type != nullptr ? rules.cost_of(*type, nullptr) : 0;
  // The cost is the gainer's own, not the victim's. Without points or a cost, veterancy stays
  // unchanged and no gainer is reported.
  if (points < 1 || cost < 1) return;
  const auto before = gainer->veterancy.raw;
  gainer->veterancy.raw =
      veterancy::accumulate(before, cost, points, rules.general.veteran_ratio, rules.general.veteran_cap);
  result.gainer = *gainer_id;
  // The list is optional, and a gain below 1 is left out of it, so a gainer in the result does not
  // imply an entry here.
  if (gained != nullptr) {
    const std::int64_t gain = veterancy::experience_gain(before, gainer->veterancy.raw);
    if (gain >= 1) gained->emplace_back(*gainer_id, gain);
  }
}

}  // namespace

std::int32_t victim_value(const world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t victim) {
  const GameEntity* e = world.substrate.store.get(victim);
  const auto* type = e != nullptr ? type_of(world, rules, *e) : nullptr;
  return type != nullptr ? rules.cost_of(*type, nullptr) : 0;
}

AwardResult record_kill_and_award(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                  std::uint64_t victim_id, const KillCredit& credit, std::int32_t victim_value,
                                  bool owner_change, ExperienceGained* gained) {
  AwardResult result;
  GameEntity* victim = world.substrate.store.get_mut(victim_id);
  if (victim == nullptr) return result;
  const bool dont_score = victim->seldom->tracking_facts.dont_score;
  // With a house credit such a victim goes on: its record, the score and its owner's losses are
  // updated, and only the killer's kill counters are skipped.
  if (!std::holds_alternative<HouseCredit>(credit) && dont_score) return result;
  std::optional<intern::InternedId> killer_house;
  if (const auto* house = std::get_if<HouseCredit>(&credit)) killer_house = house->house;
  if (const auto* object = std::get_if<ObjectCredit>(&credit)) {
    // An attacker that is gone leaves the house empty, so no score or kill is booked for anyone,
    // though the victim's record and its owner's losses still are.
    if (const GameEntity* attacker = world.substrate.store.get(object->attacker)) killer_house = attacker->owner;
  }
  const intern::InternedId victim_owner = victim->owner;
  const bool allied = killer_house && world.house_alliances.is_allied(world.interner, *killer_house, victim_owner);
  // Example: an enemy victim of value 800 at rank level 1 is worth 1600; the same victim killed by
  // an ally is worth 0.
  const std::int32_t points =
      (allied || victim_value < 1) ? 0 : rank_points(victim_value, veterancy::rank_level(victim->veterancy.raw));
  result.points = points;
  // An object credited with its own destruction gains no experience.
  if (const auto* object = std::get_if<ObjectCredit>(&credit);
      object != nullptr && object->attacker != victim_id && world.substrate.store.contains(object->attacker)) {
    award_retail(world, rules, object->attacker, points, gained, result);
    victim = world.substrate.store.get_mut(victim_id);
  }
  KillRecord& record = victim->seldom->kill_record;
  record.killer_house = killer_house;
  // Only a living victim that is not crashing, changing owner with no killer house, stays
  // unrecorded. With a killer house named, the same change of owner is recorded.
  const bool keeps_unrecorded = owner_change && victim->health.current > 0 && !killer_house && !victim->crash.crashing;
  if (!keeps_unrecorded) record.destruction_recorded = true;
  if (killer_house) {
    if (house::HouseState* house = world.houses.get_mut(*killer_house)) {
      // Added in 64 bits and cut to the low 32, so the score wraps instead of overflowing:
      // 2147483647 plus 1 becomes -2147483648.
      const std::int64_t score = static_cast<std::int64_t>(house->economy.score()) + points;
      house->economy.set_score(
          static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(score) & 0xFFFFFFFFull)));
    }
  }
  const bool structure = victim->category == EntityCategory::Structure;
  const auto* type = type_of(world, rules, *victim);
  // By now the record and score are done; an insignificant structure is only kept out of both
  // houses' counters.
  if (structure && type != nullptr && type->building_services.insignificant) return result;
  if (house::HouseState* owner = world.houses.get_mut(victim_owner)) {
    if (!structure) {
      ++owner->stats.units_lost;
    } else if (victim->building_loss_index() != -1) {
      ++owner->stats.buildings_lost;
    }
  }
  // Alliance is not tested here: a kill between allies brings no points but still counts as a
  // kill.
  if (killer_house && !dont_score) {
    if (house::HouseState* killer = world.houses.get_mut(*killer_house)) {
      if (structure) {
        ++killer->stats.buildings_killed;
      } else {
        ++killer->stats.units_killed;
      }
    }
  }
  return result;
}

}  // namespace sim::combat::record_kill
