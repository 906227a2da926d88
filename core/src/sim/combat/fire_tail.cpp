/*
 * Applies what a shot does to its firer afterwards, and picks the report sound. fireat_tail runs
 * up to three steps in order: the limbo launch, the distributed-fire record and the fire-once
 * drop, each under its own condition, so one shot can trigger several.
 */
#include "sim/combat/fire_tail.h"

#include "rules/object_type.h"
#include "rules/weapon_type.h"
#include "sim/combat/fire_error_world.h"
#include "sim/combat/limbo_launch.h"
#include "sim/game_entity/game_entity.h"
#include "sim/world/simulation.h"

namespace sim::combat::fire_tail {

namespace {

constexpr std::int32_t kMissionAttack = 1;

}  // namespace

void fireat_tail(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t firer,
                 const attack_target::TargetKind& target, const rules::weapon_type::WeaponType& weapon,
                 std::optional<std::uint64_t> bullet, std::uint32_t frame, limbo_launch::LaunchServices* launch) {
  if (launch != nullptr && weapon.limbo_launch) {
    const auto* entity = std::get_if<attack_target::EntityTarget>(&target);
    // A target that is not an entity is passed on as no id.
    limbo_launch::launch_firer(world, rules, firer, entity ? std::optional(entity->id) : std::nullopt, weapon, bullet,
                               frame, *launch);
  }
  // The firer is looked up by id after the launch, not before it, and a firer the store does not
  // hold skips this step.
  if (const game_entity::GameEntity* e = world.substrate.store.get(firer)) {
    const auto* type = fire_error_world::type_of(world, rules, *e);
    const bool structure = e->category == map::entities::EntityCategory::Structure;
    if (type != nullptr && type->combat.distributed_fire && (structure || e->mission.current != kMissionAttack)) {
      game_entity::GameEntity& writable = *world.substrate.store.get_mut(firer);
      // The shot is recorded before the reset, since `target` may refer to the very field being
      // cleared.
      writable.record_distributed_fire_shot(target);
      writable.attack_target.target.reset();
    }
  }
  if (weapon.fire_once) {
    if (game_entity::GameEntity* e = world.substrate.store.get_mut(firer)) e->attack_target.target.reset();
  }
}

std::optional<std::string_view> per_shot_report(const rules::weapon_type::WeaponType& weapon, bool is_gattling,
                                                std::uint16_t random_word) {
  const std::uint32_t count = weapon.report_count();
  // The empty list must return before the modulo, which would divide by zero. With 3 reports a
  // word of 7 picks item 1.
  if (count == 0 || is_gattling) return std::nullopt;
  return weapon.report_item(random_word % count);
}

}  // namespace sim::combat::fire_tail
