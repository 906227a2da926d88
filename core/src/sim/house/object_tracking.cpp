/*
 * Keeps a house's owned, active, force-value and factory counts in step with its objects.
 * Registration counts an object for its owner, while entering and leaving the game count it for
 * the house the caller names and, for a structure, also touch that house's power account. Nothing
 * here remembers whether an object was already counted, so each addition needs one matching
 * removal. The removals look the object up in the store, so they must run before it is erased.
 */
#include "sim/house/object_tracking.h"

#include "rules/country_rules.h"
#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/game_entity.h"
#include "sim/house/power_world.h"
#include "sim/world/simulation.h"
#include "util/wrapping.h"

namespace sim::house {

namespace {

::rules::country_rules::HouseCostFactors cost_factors(const world::Simulation& world,
                                                      const rules::ruleset::RuleSet* rules, const HouseState& house) {
  ::rules::country_rules::HouseCostFactors factors;
  // A house without a country keeps the default factors, as does a call without rules.
  if (rules != nullptr && house.country)
    factors.cost_mult = rules->country_cost_mults(world.interner.name(*house.country));
  return factors;
}

// Adds (sign 1) or takes away (sign -1) the object's force value.
void count_force_value(const world::Simulation& world, const rules::ruleset::RuleSet* rules, HouseState& house,
                       const game_entity::GameEntity& entity, std::int32_t sign) {
  const auto& facts = entity.seldom->tracking_facts.force_value;
  if (!facts) return;
  const auto factors = cost_factors(world, rules, house);
  // The value is worked out afresh on each call and not stored, so a removal cancels the earlier
  // addition only while cost, slot and multipliers still read the same.
  const std::int32_t value =
      facts->onyx_form
          ? factors.onyx_adjust(facts->cost, facts->factor_slot,
                                entity.seldom->onyx->factory_plant_multiplier.value_or(::rules::country_rules::kOneF64))
          : factors.adjust(facts->cost, facts->factor_slot);
  auto& force = house.tracking.force_values;
  // Air takes whatever is neither infantry nor vehicles. Taking away adds the negated value,
  // formed in unsigned arithmetic so that the lowest 32-bit integer cannot overflow.
  std::int32_t* kind = &force.air;
  if (facts->kind == house_tracking::ForceKind::Infantry) kind = &force.infantry;
  if (facts->kind == house_tracking::ForceKind::Vehicles) kind = &force.vehicles;
  *kind =
      util::wrapping::add(*kind, sign < 0 ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(value)) : value);
}

void count_factory(world::Simulation& world, std::uint64_t id, std::int32_t delta) {
  const auto* entity = world.substrate.store.get(id);
  if (entity == nullptr || entity->category != map::entities::EntityCategory::Structure) return;
  const auto slot = entity->seldom->tracking_facts.factory;
  // The house is the object's owner at this moment, so the +1 and the -1 reach the same house only
  // if the owner is the same at both calls.
  HouseState* state = world.houses.get_mut(entity->owner);
  if (!slot || state == nullptr) return;
  std::int32_t& count = state->tracking.factories[static_cast<std::size_t>(*slot)];
  count = util::wrapping::add(count, delta);
}

void track(world::Simulation& world, std::uint64_t id, intern::InternedId house, std::int32_t delta) {
  HouseState* state = world.houses.get_mut(house);
  if (state == nullptr || !world.substrate.store.contains(id)) return;
  state->tracking.track(*world.substrate.store.get_mut(id), delta);
}

}  // namespace

void register_object(world::Simulation& world, std::uint64_t id) {
  if (const auto* entity = world.substrate.store.get(id)) track(world, id, entity->owner, 1);
}

void unregister_object(world::Simulation& world, std::uint64_t id) {
  if (const auto* entity = world.substrate.store.get(id)) track(world, id, entity->owner, -1);
}

// The caller names both houses, so neither lookup depends on whether the entity's owner field has
// been changed yet. A missing house skips only its own half.
void transfer_registration(world::Simulation& world, std::uint64_t id, intern::InternedId old_owner,
                           intern::InternedId new_owner) {
  track(world, id, old_owner, -1);
  track(world, id, new_owner, 1);
}

void object_added_to_game(world::Simulation& world, const rules::ruleset::RuleSet* rules, std::uint64_t id,
                          intern::InternedId house) {
  HouseState* state = world.houses.get_mut(house);
  const auto* entity = world.substrate.store.get(id);
  if (state == nullptr || entity == nullptr) return;
  state->tracking.added_to_game(*entity);
  count_force_value(world, rules, *state, *entity, 1);
}

void object_removed_from_game(world::Simulation& world, const rules::ruleset::RuleSet* rules, std::uint64_t id,
                              intern::InternedId house) {
  HouseState* state = world.houses.get_mut(house);
  const auto* entity = world.substrate.store.get(id);
  if (state == nullptr || entity == nullptr) return;
  state->tracking.removed_from_game(*entity);
  count_force_value(world, rules, *state, *entity, -1);
}

void object_enters_game(world::Simulation& world, const rules::ruleset::RuleSet* rules, std::uint64_t id,
                        intern::InternedId house) {
  object_added_to_game(world, rules, id, house);
  // The new drain goes straight into the totals, so a shortage shows before the next assessment.
  if (rules != nullptr) power_world::structure_added_to_game(world, *rules, id, house);
}

void object_leaves_game(world::Simulation& world, const rules::ruleset::RuleSet* rules, std::uint64_t id,
                        intern::InternedId house) {
  object_removed_from_game(world, rules, id, house);
  const auto* entity = world.substrate.store.get(id);
  if (entity != nullptr && entity->category == map::entities::EntityCategory::Structure) {
    // Only power is marked, because the recomputation that follows marks radar itself.
    power_world::invalidate_house_power(world, house, false);
  }
}

void register_factory(world::Simulation& world, std::uint64_t id) { count_factory(world, id, 1); }

void unregister_factory(world::Simulation& world, std::uint64_t id) { count_factory(world, id, -1); }

}  // namespace sim::house
