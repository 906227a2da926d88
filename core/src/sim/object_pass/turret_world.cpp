/*
 * Answers the questions a turret asks about its object by reading the live world and the rule set.
 * Attack and navigation targets both go through one point lookup, while weapon questions are
 * resolved from the object's type, rank and current weapon number. An empty optional means there
 * is no target, point or weapon to speak of, which callers must keep apart from a real answer. The
 * methods here are const and store nothing between calls.
 */
#include "sim/object_pass/turret_world.h"

#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/weapon_type.h"
#include "sim/combat/fire_error_world.h"
#include "sim/combat/target_computer.h"
#include "sim/game_entity/combat/combat_weapon.h"
#include "sim/game_entity/game_entity.h"
#include "sim/movement/motion_query.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"

namespace sim::world::turret_world {

namespace {

// Keeps only x and y of the target's point; a target with no point gives an empty result, not the
// origin.
std::optional<movement::ground_pose::WorldXy> point_of(const Simulation& world, const rules::ruleset::RuleSet& rules,
                                                       const combat::target_computer::TargetKind& target) {
  const auto point = combat::fire_error_world::target_point(world, rules, target);
  if (!point) return std::nullopt;
  return movement::ground_pose::WorldXy{point->x, point->y};
}

}  // namespace

const rules::object_type::ObjectType* WorldTurret::type_of(const game_entity::GameEntity& entity) const {
  return world_reads::object_type_of(world_, rules_, entity);
}

std::optional<movement::ground_pose::WorldXy> WorldTurret::attack_target_point(
    const game_entity::GameEntity& entity) const {
  if (!entity.attack_target.target) return std::nullopt;
  return point_of(world_, rules_, *entity.attack_target.target);
}

// The navigation target is first converted to the target computer's kind, so it resolves to a
// point by the same rules as an attack target.
std::optional<movement::ground_pose::WorldXy> WorldTurret::nav_target_point(
    const game_entity::GameEntity& entity) const {
  if (!entity.navigation.nav_com) return std::nullopt;
  return point_of(world_, rules_, combat::target_computer::from_nav_target(*entity.navigation.nav_com));
}

// Rank is part of the lookup, so a promotion can change which weapon answers. Empty means the
// index has no weapon record or the record does not resolve in the rules; false means a weapon was
// found and lacks omni fire.
std::optional<bool> WorldTurret::current_weapon_omni_fire(const game_entity::GameEntity& entity,
                                                          const rules::object_type::ObjectType& type) const {
  const std::uint16_t rank = combat::combat_weapon::rank_of(entity.veterancy.raw.bits());
  const auto record = combat::combat_weapon::weapon_for_index(type, rank, entity.current_weapon_number());
  if (!record) return std::nullopt;
  const auto* weapon = combat::combat_weapon::resolve(rules_, *record);
  if (weapon == nullptr) return std::nullopt;
  return weapon->omni_fire;
}

bool WorldTurret::is_moving(const game_entity::GameEntity& entity) const {
  // The query's result is compared with its own kTrue, so any other value counts as not moving.
  return movement::motion_query::is_moving(entity) == movement::motion_query::kTrue;
}

bool WorldTurret::linked_to_bunker(const game_entity::GameEntity&) const { return false; }

bool WorldTurret::is_fully_deployed(const game_entity::GameEntity& entity) const { return entity.is_fully_deployed(); }

std::int32_t WorldTurret::guard_area_targeting_delay() const { return rules_.general.guard_area_targeting_delay; }

bool WorldTurret::zavido() const { return rules_.zavido_plays; }

bool WorldTurret::zavido_frozen(const game_entity::GameEntity&, const rules::object_type::ObjectType&) const {
  return false;
}

}  // namespace sim::world::turret_world
