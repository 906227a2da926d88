/*
 * Answers two questions about an object's weapons from its id alone: how far one reaches, and
 * whether the chosen one reaches the current target. Both look the object up in the store and
 * resolve its type before handing over to the shared range code, and a failed lookup gives 0 or
 * false. WorldFireReach forwards to the two free functions with the rules it holds.
 */
#include "sim/combat/fire_reach.h"

#include "sim/combat/fire_error_world.h"
#include "sim/combat/in_range.h"
#include "sim/game_entity/game_entity.h"
#include "sim/object_pass/techno_ai/target_scan.h"
#include "sim/world/simulation.h"

namespace sim::combat::fire_reach {

std::int32_t object_weapon_range(const world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id,
                                 std::int32_t index) {
  const game_entity::GameEntity* entity = world.entities().get(id);
  if (entity == nullptr) return 0;
  const auto* type = fire_error_world::type_of(world, rules, *entity);
  if (type == nullptr) return 0;
  return fire_error_world::weapon_range(rules, *entity, *type, index);
}

bool techno_can_fire_at_target(const world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id) {
  if (world.resolved_terrain_grid() == nullptr) return false;
  const game_entity::GameEntity* entity = world.entities().get(id);
  // The target is tested here because it is dereferenced below.
  if (entity == nullptr || !entity->attack_target.target) return false;
  const auto* type = fire_error_world::type_of(world, rules, *entity);
  if (type == nullptr) return false;
  const attack_target::TargetKind& target = *entity->attack_target.target;
  // The weapon is selected afresh on each call, so the answer follows the current target, not a
  // remembered slot.
  const std::uint32_t index = world::techno_ai::target_scan::select_weapon(world, rules, id, target);
  return in_range::weapon_in_range(world, rules, *entity, *type, static_cast<std::int32_t>(index), target);
}

std::uint8_t WorldFireReach::can_fire_at_target(const world::Simulation& world, std::uint64_t id) {
  return techno_can_fire_at_target(world, rules_, id) ? 1 : 0;
}

std::int32_t WorldFireReach::weapon_range(const world::Simulation& world, std::uint64_t id, std::int32_t index) const {
  return object_weapon_range(world, rules_, id, index);
}

}  // namespace sim::combat::fire_reach
