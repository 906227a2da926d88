#include "sim/combat/fire_decisions.h"

#include "map/resolved_terrain/native_cell_query.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/weapon_type.h"
#include "sim/combat/fire_error_world.h"
#include "sim/game_entity.h"
#include "sim/movement/ground_pose.h"
#include "sim/world/simulation.h"
#include "util/native_x87/masked.h"

namespace sim::combat::fire_decisions {

bool heal_weapon_drops_target(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                              const rules::weapon_type::WeaponType* weapon, const attack_target::TargetKind& target,
                              bool infantry) {
  if (weapon == nullptr) return false;
  if (static_cast<std::int64_t>(weapon->damage) + weapon->ambient_damage >= 0) return false;
  const auto* entity_target = std::get_if<attack_target::EntityTarget>(&target);
  if (entity_target == nullptr) return true;
  const game_entity::GameEntity* healed = world.substrate.store.get(entity_target->id);
  if (healed == nullptr) return true;
  const auto kind = infantry ? map::entities::EntityCategory::Infantry : map::entities::EntityCategory::Unit;
  if (!rules.onyx_plays && healed->category != kind) return true;
  const auto* type = fire_error_world::type_of(world, rules, *healed);
  const std::int32_t strength = type != nullptr ? type->role.strength : 0;
  const std::int32_t health = healed->health.current;
  // The Onyx ratio test of a medic reads the same as the strength rule for
  // a positive strength, and is taken to for the others.
  if (strength == 0) return health > 0;
  if (strength < 0) return health <= strength;
  return health >= strength;
}

std::int32_t onyx_berserk_rearm_frames(std::int32_t delay, std::optional<util::native_x87::NativeF64Bits> factor) {
  if (!factor) return delay;
  using util::native_x87::MaskedX87Chop53;
  return MaskedX87Chop53::ftol_i32_low_masked(
      MaskedX87Chop53::mul(MaskedX87Chop53::load_i32(delay), MaskedX87Chop53::load_f64(factor->bits())));
}

bool selection_is_quiet(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                        const attack_target::TargetKind& target) {
  const auto* entity_target = std::get_if<attack_target::EntityTarget>(&target);
  if (entity_target == nullptr) return true;
  const game_entity::GameEntity* object = world.substrate.store.get(entity_target->id);
  // The world holds no terrain objects of its own: an id that is not stored
  // names none.
  if (object == nullptr) return false;
  if (fire_error_world::type_of(world, rules, *object) == nullptr) return false;
  if (!world.resolved_terrain) return true;
  const auto query = map::resolved_terrain::native_cell::NativeCellQuery::canonical(*world.resolved_terrain);
  const auto xy = movement::ground_pose::position_world_xy(object->position);
  return query.find_world(xy.x, xy.y).has_value();
}

}  // namespace sim::combat::fire_decisions
