/*
 * Pays for building repairs in steps timed by the session's frame counter. toggle_repair sets a
 * building's repairing flag, and repair_step acts only while that flag is set: it charges the
 * owner, adds health, and clears the flag when the building is whole or, in most cases, when the
 * money falls short. The step, the forecast and the selection of buildings take their price from
 * one cost helper, so they agree on it. The forecast and the selection only read the world;
 * switching on a selected building is left to the caller.
 */
#include "sim/unit_ai/building_repair.h"

#include <algorithm>
#include <limits>

#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/house/house_state.h"
#include "sim/house/houses.h"
#include "sim/world/simulation.h"
#include "sim/world/world_spawn/construction.h"
#include "util/native_x87/masked.h"

namespace sim::unit_ai::building_repair {

namespace {

using game_entity::GameEntity;
using map::entities::EntityCategory;
using X = util::native_x87::MaskedX87Chop53;

const rules::object_type::ObjectType* type_of(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                              const GameEntity& e) {
  return world::world_spawn::construction::entity_object_type(world.interner, e, rules);
}

// A house that is not human itself but is under player control counts only where the session's
// rule policy allows it.
bool counts_as_human(const world::Simulation& world, const house::HouseState& house) {
  return house.is_human || (world.session.rule_policy.counts_player_control_as_human() && house.player_control);
}

}  // namespace

bool wrench_admits(const world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t building,
                   bool need_damage) {
  const GameEntity* e = world.substrate.store.get(building);
  if (e == nullptr || e->category != EntityCategory::Structure || e->health.current == 0) return false;
  const auto* type = type_of(world, rules, *e);
  if (type == nullptr || type->category != rules::object_type::ObjectCategory::Building) return false;
  if (!type->behaviour.click_repairable || !type->building_services.repairable) return false;
  if (need_damage && e->health.current == type->role.strength) return false;
  return !type->is_1x1_with_undeploy();
}

// With strength 1000, step 8, cost 2000 and percent 0.15 there are 1000 / 8 = 125 steps, 2000 /
// 125 = 16 a step, and 16 x 0.15 = 2.4 gives 2. The integer divisions drop their remainders before
// the percentage is applied, so changing the order changes prices.
std::int32_t repair_step_cost(const rules::ruleset::RuleSet& rules, const rules::object_type::ObjectType& type) {
  constexpr std::int32_t kLeast = std::numeric_limits<std::int32_t>::min();
  const std::int32_t step = rules.general.repair_step;
  if (step == 0) return 1;
  // The minimum int32 divided by -1 overflows, so that pair is kept away from the division here,
  // and again for the cost below.
  if (step == -1 && type.role.strength == kLeast) return 1;
  const std::int32_t steps = type.role.strength / step;
  std::int32_t cost = rules.type_cost(type);
  // A strength smaller than the step gives zero steps; the cost then stays whole instead of being
  // divided by zero.
  if (steps != 0 && !(cost == kLeast && steps == -1)) cost /= steps;
  const std::int32_t scaled =
      X::ftol_i32_low_masked(X::mul(X::load_i32(cost), X::load_f64(rules.general.repair_percent.bits())));
  return std::max(scaled, 1);
}

// A rate of 0.016 gives 14.4, so 14 frames. A small enough rate gives 0, which callers must test
// before using the period as a divisor.
std::int32_t repair_period(const rules::ruleset::RuleSet& rules) {
  return X::ftol_i32_low_masked(X::mul(X::load_f64(rules.general.repair_rate.bits()), X::load_i32(900)));
}

bool toggle_repair(world::Simulation& world, std::uint64_t building, std::uint8_t mode) {
  GameEntity* e = world.substrate.store.get_mut(building);
  if (e == nullptr || e->category != EntityCategory::Structure) return false;
  const bool was = e->building.is_present() && e->building->repairing;
  // Mode 0 flips the switch, 2 turns it on and every other value turns it off. Neither money nor
  // wrench_admits is consulted here.
  const bool on = mode == 0 ? !was : mode == 2;
  if (on == was) return true;
  e->building.write().repairing = on;
  return true;
}

void repair_step(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t building) {
  GameEntity* e = world.substrate.store.get_mut(building);
  if (e == nullptr || !e->building.is_present() || !e->building->repairing) return;
  const std::int32_t period = repair_period(rules);
  // The test uses the shared frame number, not the time since the switch, so with a period of 14 a
  // building switched on at frame 20 first pays at frame 28. A zero period must leave before the
  // modulo.
  if (period == 0 || static_cast<std::int64_t>(world.session.binary_frame) % period != 0) return;
  const std::int32_t step = rules.general.repair_step;
  if (step == 0) {
    e->building.write().repairing = false;
    return;
  }
  const auto* type = type_of(world, rules, *e);
  if (type == nullptr) return;
  house::HouseState* owner = world.houses.get_mut(e->owner);
  const std::int32_t cost = repair_step_cost(rules, *type);
  // Money is taken before health is added, and a step is paid whole or not at all.
  if (owner != nullptr && owner->economy.available_money() >= cost) {
    owner->economy.spend_money(cost);
    const std::int32_t strength = type->role.strength;
    const std::int32_t health = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(static_cast<std::int64_t>(e->health.current) + step,
                                 std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    auto* estimate = world.substrate.store.estimated_health_mut(building);
    // The entity is fetched again after the store's mutable estimate access, so the writes below
    // do not lean on the earlier pointer.
    e = world.substrate.store.get_mut(building);
    if (health < strength) {
      e->health.current = health;
      if (estimate != nullptr) estimate->value += step;
    } else {
      // The last step is cut to full strength but costs the same: 396 + 8 of 400 ends at 400. The
      // estimate is set outright here, which removes any gap between it and the real health.
      e->health.current = strength;
      if (estimate != nullptr) estimate->value = strength;
      e->building.write().repairing = false;
    }
    return;
  }
  // Only a human's repair under these Onyx rules stays switched on without money, and it tries
  // again on the next period's frame. A building without an owner is switched off.
  const bool keeps_waiting = rules.onyx_plays && !rules.onyx_globals.repair_stop_on_insufficient_funds &&
                             owner != nullptr && counts_as_human(world, *owner);
  if (!keeps_waiting) e->building.write().repairing = false;
}

std::optional<std::pair<std::int32_t, std::int32_t>> repair_remaining(const world::Simulation& world,
                                                                      const rules::ruleset::RuleSet& rules,
                                                                      std::uint64_t building) {
  const GameEntity* e = world.substrate.store.get(building);
  if (e == nullptr || !e->building.is_present() || !e->building->repairing) return std::nullopt;
  const auto* type = type_of(world, rules, *e);
  const std::int64_t period = repair_period(rules);
  const std::int64_t step = rules.general.repair_step;
  // The forecast needs a positive period and step, since the divisions below assume forward
  // progress.
  if (type == nullptr || period <= 0 || step <= 0 || e->health.current >= type->role.strength) return std::nullopt;
  constexpr std::int64_t kMost = std::numeric_limits<std::int32_t>::max();
  const std::int64_t missing =
      std::min<std::int64_t>(static_cast<std::int64_t>(type->role.strength) - e->health.current, kMost);
  const std::int64_t frame = world.session.binary_frame;
  // The outer modulo turns a full period into 0 when the frame is already a multiple. With period
  // 14, frame 20 waits 8 and frame 28 waits 0.
  const std::int64_t wait = (period - frame % period) % period;
  // Counts the steps after the first. Missing 20 health at step 8, k is 19 / 8 = 2, so three steps
  // are paid, and from a wait of 8 the last falls 8 + 2 x 14 = 36 frames ahead.
  const std::int64_t k = (missing - 1) / step;
  const std::int64_t frames = std::min(wait + k * period, kMost);
  const std::int64_t credits = std::min((k + 1) * repair_step_cost(rules, *type), kMost);
  return std::pair{static_cast<std::int32_t>(frames), static_cast<std::int32_t>(credits)};
}

std::vector<std::uint64_t> buildings_wanting_repair(const world::Simulation& world,
                                                    const rules::ruleset::RuleSet& rules, intern::InternedId house) {
  constexpr std::int32_t kConstruction = 18;
  constexpr std::int32_t kSelling = 19;
  const house::HouseState* owner = world.houses.get(house);
  std::vector<const GameEntity*> own;
  for (const auto& e : world.substrate.store.values()) {
    if (e.owner == house && e.category == EntityCategory::Structure) own.push_back(&e);
  }
  const auto cost_of = [&](const GameEntity& e) -> std::int64_t {
    const auto* type = type_of(world, rules, e);
    return type == nullptr ? 0 : repair_step_cost(rules, *type);
  };
  const auto repairing = [](const GameEntity& e) { return e.building.is_present() && e.building->repairing; };
  // Repairs under way are reserved first and may push the budget below zero. As a step costs at
  // least 1, nothing is chosen then, nor for a house that is not found.
  std::int64_t budget = owner == nullptr ? 0 : owner->economy.available_money();
  for (const GameEntity* e : own) {
    if (repairing(*e)) budget -= cost_of(*e);
  }
  std::vector<std::uint64_t> chosen;
  for (const GameEntity* e : own) {
    const std::int32_t mission = e->mission.current_or_queued();
    if (repairing(*e) || mission == kConstruction || mission == kSelling) continue;
    if (!wrench_admits(world, rules, e->stable_id, true)) continue;
    const std::int64_t cost = cost_of(*e);
    // A building that is too dear is passed over without ending the search: with a budget of 10
    // and costs 6, 5 and 4, the first and third are chosen.
    if (cost > budget) continue;
    budget -= cost;
    chosen.push_back(e->stable_id);
  }
  return chosen;
}

}  // namespace sim::unit_ai::building_repair
