#pragma once

// After a restore: the saved indexes of each entity that point into its
// type's tables must name an entry of the type the rules in force give it,
// so that nothing the running match does with them reads past a table.

#include <cstdint>

#include "util/error.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::intern {
class StringInterner;
}
namespace sim::entity_store {
class EntityStore;
}
namespace sim::game_entity {
struct GameEntity;
}

namespace sim::game_entity::loaded_indexes {

// The entity's turret index is -1 (none), one of its type's turrets, or the
// turret the type gives its current weapon; its Onyx wave weapon slot is 0
// or one of its type's weapon slots. An entity whose type the rules lack is
// left to the checks that refuse it.
util::Result<> check_entity(const GameEntity& entity, const intern::StringInterner& interner,
                            const rules::ruleset::RuleSet& rules);

// The check above for every stored entity, in slot order; the error names
// the first entity that fails.
util::Result<> check_store(const entity_store::EntityStore& store, const intern::StringInterner& interner,
                           const rules::ruleset::RuleSet& rules);

}  // namespace sim::game_entity::loaded_indexes
