/*
 * Turns an entity's interned type reference into its rules entry; the reference must have been
 * issued before its name can be looked up.
 */
#include "sim/mission/type_of.h"

#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/game_entity.h"
#include "sim/world/simulation.h"

namespace sim::mission {

const rules::object_type::ObjectType* type_of(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                              const game_entity::GameEntity& entity) {
  if (!world.interner.issued(entity.type_ref)) return nullptr;
  return rules.object(world.interner.name(entity.type_ref));
}

}  // namespace sim::mission
