/*
 * Sends a firer out as its own shot: the launch is checked and its facts gathered, the firer is
 * put into limbo, and the finish locks it and ties it to the bullet. Everything is passed by id
 * and looked up in the world's store when needed. A separate read-only query tells whether a type
 * has a weapon that could do this.
 */
#include "sim/combat/limbo_launch.h"

#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "rules/weapon_type.h"
#include "sim/combat/fire_error_world.h"
#include "sim/combat/parasite/hold.h"
#include "sim/game_entity/combat/combat_weapon.h"
#include "sim/game_entity/game_entity.h"
#include "sim/lifecycle/logic_objects.h"
#include "sim/projectile/launch_record.h"
#include "sim/world/simulation.h"

namespace sim::combat::limbo_launch {

namespace {

// A weapon without a resolved warhead counts as not parasitic.
bool parasite_warhead(const rules::ruleset::RuleSet& rules, const rules::weapon_type::WeaponType& weapon) {
  const rules::warhead_type::WarheadType* warhead = rules.weapon_warhead(weapon);
  return warhead != nullptr && warhead->parasite;
}

}  // namespace

std::optional<LaunchFacts> prepare_limbo_launch(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                                std::uint64_t parasite, std::optional<std::uint64_t> target,
                                                std::uint64_t bullet) {
  const game_entity::GameEntity* p = world.substrate.store.get(parasite);
  if (p == nullptr || fire_error_world::type_of(world, rules, *p) == nullptr) return std::nullopt;
  // An absent target is stored as id 0, so target_present must be read before target_id.
  return LaunchFacts{.target_present = target.has_value(), .target_id = target.value_or(0), .bullet = bullet};
}

void finish_limbo_launch(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t launched,
                         const rules::weapon_type::WeaponType& weapon, const LaunchFacts& facts, std::uint8_t mode,
                         std::uint32_t frame, LaunchVisuals& visuals) {
  if (!parasite_warhead(rules, weapon)) return;
  // Looked up again by id, and an object no longer stored just goes without the lock.
  if (game_entity::GameEntity* e = world.substrate.store.get_mut(launched);
      e != nullptr && e->category != map::entities::EntityCategory::Structure) {
    // Stored as an absolute frame, not a countdown: a launch in frame 100 writes 120.
    e->parasite.launch_lock = frame + kLaunchLockFrames;
  }
  if (mode != 1) return;
  // The order matters from here: a refusal at this step or at the recording below returns before
  // the bullet's scheme is built or the bullet is registered, but the lock set above stays.
  if (!visuals.conceal_particle_system(world, launched)) return;
  if (!projectile::record_launch(world, facts.bullet, launched)) return;
  projectile::construct_bullet_scheme(world, rules, facts.bullet);
  // The world keeps no bullet map, so the bullet goes to the upper layer.
  world::lifecycle::logic_objects::register_projectile(world, facts.bullet, false);
  visuals.unlimbo_alpha_shape(world, facts.bullet);
}

bool launch_firer(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t firer,
                  std::optional<std::uint64_t> target, const rules::weapon_type::WeaponType& weapon,
                  std::optional<std::uint64_t> bullet, std::uint32_t frame, LaunchServices& services) {
  // The warhead test repeats the one that opens finish_limbo_launch, so the finish cannot turn
  // back there once the firer has been sent into limbo.
  if (!weapon.limbo_launch || !bullet || !parasite_warhead(rules, weapon)) return false;
  // Prepared before the limbo step, so a firer that is not stored or has no type is turned down
  // while the world is still unchanged.
  const std::optional<LaunchFacts> facts = prepare_limbo_launch(world, rules, firer, target, *bullet);
  if (!facts) return false;
  // Starts false and is set only inside the callback, whose limbo step supplies the answer
  // returned at the end.
  bool limboed = false;
  services.steps.with_steps(world, services.inputs,
                            [&](parasite::HoldSteps& steps) { limboed = steps.limbo(world, firer); });
  finish_limbo_launch(world, rules, firer, weapon, *facts, kFireTailLaunchMode, frame, services.visuals);
  return limboed;
}

bool may_launch_itself(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                       const game_entity::GameEntity& entity) {
  const rules::object_type::ObjectType* type = fire_error_world::type_of(world, rules, entity);
  return type != nullptr && type_may_launch_itself(rules, *type);
}

bool type_may_launch_itself(const rules::ruleset::RuleSet& rules, const rules::object_type::ObjectType& type) {
  for (std::size_t i = 0; i < type.weapon_record_count(); ++i) {
    // Both ranks are asked for each index, because a type may carry a launching weapon at only one
    // of them. An index with no record, or a record that resolves to no weapon, is passed over,
    // and the first match ends the search.
    for (const std::uint16_t rank : {std::uint16_t{0}, std::uint16_t{200}}) {
      const auto record = combat_weapon::weapon_for_index(type, rank, static_cast<std::int32_t>(i));
      const rules::weapon_type::WeaponType* weapon = record ? combat_weapon::resolve(rules, *record) : nullptr;
      if (weapon != nullptr && weapon->limbo_launch && parasite_warhead(rules, *weapon)) return true;
    }
  }
  return false;
}

}  // namespace sim::combat::limbo_launch
