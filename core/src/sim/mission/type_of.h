#pragma once

// The object type of an entity, by its interned type name; none for a name
// that names no type of the rules.

namespace rules::ruleset {
class RuleSet;
}
namespace rules::object_type {
struct ObjectType;
}
namespace sim::world {
class Simulation;
}
namespace sim::game_entity {
struct GameEntity;
}

namespace sim::mission {

const rules::object_type::ObjectType* type_of(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                              const game_entity::GameEntity& entity);

}  // namespace sim::mission
