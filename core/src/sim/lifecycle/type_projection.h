#pragma once

// The type-derived values an entity keeps for itself: refreshed when its
// components are installed and whenever its type is replaced.

namespace rules::object_type {
struct ObjectType;
}
namespace rules::ruleset {
class RuleSet;
}
namespace sim::game_entity {
struct GameEntity;
}

namespace sim::world::lifecycle::type_projection {

// Copies the type's values into the entity's rarely used part: the Onyx
// factory plant multiplier of a non-building (only under Onyx rules, and
// only when it is not exactly 1.0), the sight (clamped as the constructor
// clamps it), the crushable pair and the
// occupier flag, then the building cell profile. Without a type nothing is
// written.
void refresh_type_projection(game_entity::GameEntity& entity, const rules::object_type::ObjectType* type,
                             const rules::ruleset::RuleSet& rules);

}  // namespace sim::world::lifecycle::type_projection
