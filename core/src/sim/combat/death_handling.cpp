#include "sim/combat/death_handling.h"

#include <algorithm>

#include "rules/ruleset/rule_set.h"
#include "sim/combat/receiver_run.h"
#include "sim/game_entity.h"
#include "sim/world/simulation.h"

namespace sim::combat::death_handling {

namespace {

const combat_aoe::ObjectReceiver* receipt_of(std::span<const combat_aoe::ObjectReceiver> receipts, std::uint64_t id) {
  for (auto it = receipts.rbegin(); it != receipts.rend(); ++it) {
    if (it->target == id) return &*it;
  }
  return nullptr;
}

}  // namespace

DeathPlan default_plan(const combat_aoe::ObjectReceiver* receipt, std::int32_t infantry_death, bool explodes) {
  DeathPlan plan;
  plan.explodes = explodes;
  plan.infantry_death = infantry_death;
  if (receipt != nullptr) {
    plan.survivors = receipt->forced == 0 || receipt->forced == 2;
    plan.crew = receipt->forced == 2 || receipt->crew == 0;
  }
  return plan;
}

std::pair<bool, std::uint64_t> killing_attacker(const world::Simulation& world,
                                                std::span<const combat_aoe::ObjectReceiver> receipts,
                                                std::uint64_t victim) {
  const combat_aoe::ObjectReceiver* receipt = receipt_of(receipts, victim);
  if (receipt == nullptr) return {false, 0};
  return {receipt->firer != 0 && world.substrate.store.contains(receipt->firer), receipt->firer};
}

death_effects::DeathEffects handle_death(world::Simulation& world, receiver_run::ReceiverRun& run,
                                         std::span<const std::uint64_t> dead,
                                         std::span<const combat_aoe::ObjectReceiver> receipts,
                                         const rules::ruleset::RuleSet& rules) {
  death_effects::DeathEffects effects;
  std::vector<std::uint64_t> planned;
  // First pass: the plans.
  for (const std::uint64_t id : dead) {
    if (std::find(run.dead.begin(), run.dead.end(), id) != run.dead.end()) continue;
    run.dead.push_back(id);
    const entity_store::GameEntity* victim = world.substrate.store.get(id);
    if (victim == nullptr) continue;
    const combat_aoe::ObjectReceiver* receipt = receipt_of(receipts, id);
    const auto* warhead = receipt != nullptr ? rules.warhead(world.interner.name(receipt->warhead)) : nullptr;
    const auto* type = rules.object(world.interner.name(victim->type_ref));
    const DeathPlan plan =
        default_plan(receipt, warhead != nullptr ? warhead->inf_death : 0, type != nullptr && type->combat.explodes);
    if (victim->category == entity_store::EntityCategory::Structure) effects.building_died = true;
    if (plan.unit_lost) {
      effects.unit_lost.push_back(death_effects::UnitLostEvent{.announcement = std::nullopt,
                                                               .announcement_flag = 0,
                                                               .owner = victim->owner,
                                                               .type = victim->type_ref,
                                                               .cell_x = victim->position.rx,
                                                               .cell_y = victim->position.ry});
    }
    planned.push_back(id);
  }
  // Second pass: the bodies.
  for (const std::uint64_t id : planned) {
    entity_store::GameEntity* victim = world.substrate.store.get_mut(id);
    if (victim == nullptr) continue;
    victim->death.dying = true;
    effects.uninit.push_back(id);
    effects.dead.push_back(id);
  }
  return effects;
}

}  // namespace sim::combat::death_handling
