/*
 * Turns the victims of a damage run into finished deaths. handle_death works in two passes: the
 * first plans each new victim, emits its sound and sets off its death weapon; the second releases
 * building contacts, announces losses and settles whether a body goes, sinks or crashes. The run
 * is handed on to detonations and contact damage, so its dead list is the shared record against
 * handling a victim twice. Entities are looked up again by id after calls that may change the
 * store.
 */
#include "sim/combat/death_handling.h"

#include <algorithm>

#include "map/resolved_terrain/grid.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "rules/weapon_type.h"
#include "sim/combat/damage_area.h"
#include "sim/combat/detonation.h"
#include "sim/combat/receiver_run.h"
#include "sim/combat/techno_death.h"
#include "sim/combat/veterancy/experience.h"
#include "sim/game_entity/combat/combat_weapon.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/lifecycle/detach.h"
#include "sim/world/frame_effects.h"
#include "sim/world/simulation.h"

namespace sim::combat::death_handling {

namespace {

// The rank ability that makes a victim explode.
inline constexpr std::size_t kExplodesAbility = 10;
// The world sound event kind of a positioned death sound.
inline constexpr std::uint8_t kDeathSoundKind = 19;
// The land type of water.
inline constexpr std::uint32_t kWaterLand = 2;

// Searches from the back, so when a victim has several receipts the last one decides its plan and
// its killer. Gives null when there is none.
const combat_aoe::ObjectReceiver* receipt_of(std::span<const combat_aoe::ObjectReceiver> receipts, std::uint64_t id) {
  for (auto it = receipts.rbegin(); it != receipts.rend(); ++it) {
    if (it->target == id) return &*it;
  }
  return nullptr;
}

// The dead building's contacts reach the radio and the entity commit of
// this run.
class RunContactsHost final : public world::lifecycle::detach::DeadContactsHost {
 public:
  RunContactsHost(receiver_run::ReceiverRun& run, const rules::ruleset::RuleSet& rules,
                  damage_area::AreaDamageNeighbours& neighbours)
      : run_(run), rules_(rules), neighbours_(neighbours) {}
  void receive_radio(world::Simulation& world, std::uint64_t contact, std::uint64_t building,
                     std::uint32_t message) override {
    neighbours_.receive_radio(world, contact, building, message);
  }
  death_effects::DeathEffects commit_damage(world::Simulation& world, std::uint64_t contact, std::int32_t damage,
                                            intern::InternedId warhead) override {
    // The damage travels as a list of one receiver, with the unnamed fields at their defaults. It
    // goes through the same run, so the nested commit sees the victims already recorded as dead.
    const combat_aoe::AreaDamageReceiver receiver =
        combat_aoe::ObjectReceiver{.target = contact, .damage = damage, .warhead = warhead};
    death_effects::DeathEffects death;
    damage_area::commit_entities(world, run_, std::span(&receiver, 1), rules_, neighbours_, death);
    return death;
  }

 private:
  receiver_run::ReceiverRun& run_;
  const rules::ruleset::RuleSet& rules_;
  damage_area::AreaDamageNeighbours& neighbours_;
};

// Copies the filled slots into a separate list, which stays valid while the contacts are being
// worked on and even if the building leaves the store.
std::vector<std::uint64_t> radio_contacts_of(const entity_store::GameEntity& building) {
  std::vector<std::uint64_t> contacts;
  for (const auto& slot : building.seldom->radio_contacts->slots) {
    if (slot) contacts.push_back(*slot);
  }
  return contacts;
}

}  // namespace

DeathPlan default_plan(const combat_aoe::ObjectReceiver* receipt, std::int32_t infantry_death, bool explodes) {
  DeathPlan plan;
  plan.explodes = explodes;
  plan.infantry_death = infantry_death;
  // Without a receipt, survivors and crew keep the defaults of DeathPlan. A forced value of 2
  // allows both; 0 allows survivors but leaves the crew to the receipt's crew field; other values
  // rule out survivors and also leave the crew to that field.
  if (receipt != nullptr) {
    plan.survivors = receipt->forced == 0 || receipt->forced == 2;
    plan.crew = receipt->forced == 2 || receipt->crew == 0;
  }
  return plan;
}

// The second value is the receipt's firer even when the first is false, so test the first before
// using it. The first is false for a firer of 0 or one that is no longer stored.
std::pair<bool, std::uint64_t> killing_attacker(const world::Simulation& world,
                                                std::span<const combat_aoe::ObjectReceiver> receipts,
                                                std::uint64_t victim) {
  const combat_aoe::ObjectReceiver* receipt = receipt_of(receipts, victim);
  if (receipt == nullptr) return {false, 0};
  return {receipt->firer != 0 && world.substrate.store.contains(receipt->firer), receipt->firer};
}

// The sources are tried in turn and the first that holds decides: the type's own flag, the rank
// abilities, the receipt's explode under npatch_plays, and last a suicide weapon. A null receipt
// just skips its own test.
bool explodes(const world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t victim,
              const combat_aoe::ObjectReceiver* receipt) {
  const entity_store::GameEntity* e = world.substrate.store.get(victim);
  if (e == nullptr) return false;
  const auto* type = rules.object(world.interner.name(e->type_ref));
  if (type == nullptr) return false;
  if (type->combat.explodes) return true;
  const auto ability = static_cast<rules::object_type::Ability>(kExplodesAbility);
  const std::uint8_t rank = veterancy::rank_level(e->veterancy.raw);
  if (rank >= 1 && type->veteran_abilities.has(ability)) return true;
  if (rank == 2 && type->elite_abilities.has(ability)) return true;
  if (rules.npatch_plays && receipt != nullptr && receipt->explode) return true;
  // The weapon is the one at index 0 for the victim's present rank, so promotion can change the
  // answer.
  const auto record = combat_weapon::weapon_for_index(*type, combat_weapon::rank_of(e->veterancy.raw.bits()), 0);
  const auto* weapon = record ? combat_weapon::resolve(rules, *record) : nullptr;
  return weapon != nullptr && weapon->suicide;
}

bool unit_sinks_on_death(const world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id) {
  const entity_store::GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) return false;
  const auto* type = rules.object(world.interner.name(e->type_ref));
  if (type == nullptr || !type->behaviour.naval) return false;
  const auto* grid = world.resolved_terrain_grid();
  // A ship weighing exactly ship_sinking_weight still sinks. A missing grid or cell gives false,
  // and the unit then dies without becoming a hulk.
  if (grid == nullptr || type->movement.weight < rules.general.ship_sinking_weight) return false;
  const auto* cell = grid->cell(e->position.rx, e->position.ry);
  return cell != nullptr && cell->land_type == kWaterLand;
}

death_effects::DeathEffects handle_death(world::Simulation& world, receiver_run::ReceiverRun& run,
                                         std::span<const std::uint64_t> dead,
                                         std::span<const combat_aoe::ObjectReceiver> receipts,
                                         const rules::ruleset::RuleSet& rules,
                                         damage_area::AreaDamageNeighbours& neighbours) {
  death_effects::DeathEffects effects;
  // Deaths caused by death weapons are gathered apart and appended at the end, so the returned
  // lists name this call's own victims first.
  death_effects::DeathEffects detonated;
  std::vector<std::pair<std::uint64_t, DeathPlan>> planned;
  // First pass: the plans, the death sounds and the death weapons.
  for (const std::uint64_t id : dead) {
    // Recording the id before any other work keeps a victim that is listed twice, or was recorded
    // earlier in this run, from being handled again. An id that is no longer stored is recorded
    // too.
    if (std::find(run.dead.begin(), run.dead.end(), id) != run.dead.end()) continue;
    run.dead.push_back(id);
    const entity_store::GameEntity* victim = world.substrate.store.get(id);
    if (victim == nullptr) continue;
    const combat_aoe::ObjectReceiver* receipt = receipt_of(receipts, id);
    const auto* warhead = receipt != nullptr ? rules.warhead(world.interner.name(receipt->warhead)) : nullptr;
    const auto* type = rules.object(world.interner.name(victim->type_ref));
    const DeathPlan plan =
        default_plan(receipt, warhead != nullptr ? warhead->inf_death : 0, explodes(world, rules, id, receipt));
    // Planned before the type test, so a victim whose type does not resolve misses its sound and
    // death weapon but still has its body settled in the second pass.
    planned.emplace_back(id, plan);
    if (victim->category == entity_store::EntityCategory::Structure) effects.building_died = true;
    if (type == nullptr) continue;
    // The choice is given the scenario's random generator, so changing the order of victims or the
    // number of these calls can shift later random results.
    if (const auto sound = techno_death::select_death_sound(type->behaviour.die_sound, world.scenario_rng)) {
      world::frame_effects::SimSoundEvent event;
      event.sound = rules::sound_ini::SoundReference::by_name(std::string(*sound));
      event.cell_x = static_cast<std::int16_t>(victim->position.rx);
      event.cell_y = static_cast<std::int16_t>(victim->position.ry);
      event.offset_x = victim->position.sub_x.whole();
      event.offset_y = victim->position.sub_y.whole();
      const movement::ground_pose::PoseFacts facts{
          .position = victim->position, .on_bridge = victim->on_bridge.value, .category = victim->category};
      event.height = movement::ground_pose::object_world_z_leptons(facts, world.resolved_terrain_grid());
      event.kind = kDeathSoundKind;
      world.sound_events.emit(std::move(event));
    }
    if (plan.explodes && plan.death_weapon) {
      const auto detonation = techno_death::death_weapon_detonation(world, rules, id, nullptr);
      if (detonation) {
        // The owner comes from a fresh lookup and is left empty when the victim is no longer
        // stored.
        const entity_store::GameEntity* dying = world.substrate.store.get(id);
        const detonation::DetonationFacts facts{
            .projectile = 0,
            .source = detonation->source,
            .source_house = dying != nullptr ? std::optional(dying->owner) : std::nullopt,
            .projectile_type = detonation->projectile,
            .warhead = detonation->warhead,
            .base_damage = detonation->damage,
            .damage_multiplier = detonation->speed_factor,
            .x = detonation->x,
            .y = detonation->y,
            .z = detonation->z,
            .kind_code = detonation->kind};
        // The weapon goes off at once, before the next victim is planned, so later plans see the
        // world as this blast left it.
        auto emit = detonation::commit_projectiles(world, run, std::span(&facts, 1), rules, neighbours);
        detonated.append(std::move(emit.death));
      }
    }
  }
  // Second pass: the loss announcements and the bodies.
  for (const auto& [id, plan] : planned) {
    entity_store::GameEntity* victim = world.substrate.store.get_mut(id);
    if (victim == nullptr) continue;
    const bool structure = victim->category == entity_store::EntityCategory::Structure;
    // A building whose object_alive is already off adds nothing further to the lists here. Other
    // categories are not put to this test.
    if (structure && !victim->is_object_alive()) continue;
    if (structure) {
      if (const auto contacts = radio_contacts_of(*victim); !contacts.empty()) {
        RunContactsHost host(run, rules, neighbours);
        effects.append(world::lifecycle::detach::building_now_dead_contacts(world, id, contacts, rules, host));
        // The contact work receives the world and may change the store, so the earlier pointer
        // must not be used after it.
        victim = world.substrate.store.get_mut(id);
        if (victim == nullptr) continue;
      }
    }
    const auto* type = rules.object(world.interner.name(victim->type_ref));
    if (plan.unit_lost && !structure && type != nullptr) {
      auto event = techno_death::death_announcement_event(*type, victim->type_ref, 0, victim->position.rx,
                                                          victim->position.ry, victim->owner, rules.onyx_form());
      if (event) effects.unit_lost.push_back(std::move(*event));
    }
    // Copied because the stun, crew and crash calls below may change the store; victim is not read
    // again after them.
    const auto category = victim->category;
    // For categories other than units and aircraft the death ends here: the body is marked dying
    // and queued for removal, with no hulk, crew or crash.
    if (category != entity_store::EntityCategory::Unit && category != entity_store::EntityCategory::Aircraft) {
      victim->death.dying = true;
      effects.uninit.push_back(id);
      effects.dead.push_back(id);
      continue;
    }
    const auto [killer_exists, killer] = killing_attacker(world, receipts, id);
    const std::optional<std::uint64_t> killed_by = killer_exists ? std::optional(killer) : std::nullopt;
    bool sinking = false;
    if (category == entity_store::EntityCategory::Unit) {
      // A ship on water stays in the world as a sinking hulk.
      if (unit_sinks_on_death(world, rules, id)) {
        // Health 1 and object_alive let the hulk go on as a living object while it sinks. It is
        // still listed in dead below, but not in uninit.
        victim->health.current = 1;
        victim->lifecycle.object_alive = true;
        victim->sinking.active = true;
        sinking = true;
        neighbours.stun_dying(world, id);
      }
      // The argument is the plan's crew turned round, so true holds the crew back. A sinking ship
      // makes this call as well.
      neighbours.spawn_vehicle_crew(world, id, !plan.crew);
    }
    // The end of the body: a crash keeps it in the world, as a sinking does.
    bool stays = sinking;
    if (!stays && type != nullptr) {
      if (category == entity_store::EntityCategory::Aircraft) {
        // An override that is not set still allows the crash; only an explicit false prevents the
        // call. Aircraft pass their killer on, while crashable units below pass none.
        stays =
            type->aircraft_crashable_override() != std::optional(false) && neighbours.crash_dying(world, id, killed_by);
      } else if (type->movement.crashable) {
        stays = neighbours.crash_dying(world, id, std::nullopt);
      }
    }
    if (!stays) {
      // Looked up afresh because a refused crash may still have changed the store. The id is
      // queued for removal even if the body is no longer found.
      if (entity_store::GameEntity* body = world.substrate.store.get_mut(id)) body->death.dying = true;
      effects.uninit.push_back(id);
    }
    // Sinking and crashing victims are listed here too, so dead can hold ids that uninit lacks.
    effects.dead.push_back(id);
  }
  effects.append(std::move(detonated));
  return effects;
}

}  // namespace sim::combat::death_handling
