#pragma once

// Runtime construction of technos in limbo: a unit, infantry, aircraft or
// building made during play is built from its type, stored at the limbo
// origin and left for its caller to place. A type that does not resolve
// builds nothing and draws no id, word or native id.

#include <cstdint>
#include <optional>
#include <string_view>

#include "sim/intern/intern.h"
#include "util/error.h"

namespace rules::ruleset {
class RuleSet;
}
namespace rules::object_type {
struct ObjectType;
}
namespace sim::game_entity {
struct GameEntity;
}
namespace sim::world {
class Simulation;
}
namespace sim::world::lifecycle {
struct UninitContext;
}
namespace sim::intern {
class StringInterner;
}

namespace sim::world::world_spawn::construction {

// Where a constructed object is meant to appear: its cell, height level and
// facing byte (body facing × 256).
struct Placement {
  std::uint16_t cell_x = 0;
  std::uint16_t cell_y = 0;
  std::uint8_t z = 0;
  std::uint8_t facing = 0;
};

// The most a constructed object's sight is.
inline constexpr std::uint16_t kConstructedSightCap = 10;

// The techno values the constructors share: the next stable id (past every
// stored id, so a world whose counter lags hands none out twice), the art's
// voxel flag (without an entry, vehicles and aircraft are voxel objects) and
// the sight, clamped to 0..10.
std::uint64_t take_constructed_stable_id(Simulation& world);
bool constructed_voxel(const rules::object_type::ObjectType& type, const rules::ruleset::RuleSet& rules);
std::uint16_t constructed_sight(std::int32_t sight);

// Copies the type's construction facts into the entity: whether it is an
// aircraft whose type is carrier-spawned and not a missile. Without a type
// nothing changes.
void stamp_building_cell_profile(game_entity::GameEntity& entity, const rules::object_type::ObjectType* type);

// The entity's type in its category (the interner's cached handles answer
// the same as the rules' lookup by name); null for a type the rules do not
// hold.
const rules::object_type::ObjectType* entity_object_type(const intern::StringInterner& interner,
                                                         const game_entity::GameEntity& entity,
                                                         const rules::ruleset::RuleSet& rules);

// A stored infantry, not a nominal survivor, whose type is a civilian (the
// evacuation flag); false otherwise, also for a type the rules lack.
bool is_evacuation_civilian(const Simulation& world, std::uint64_t id, const rules::ruleset::RuleSet& rules);

// A new techno of the resolved type, not stored, with its components
// installed for a runtime construction: the world's next stable id, a
// constructor word from the scenario generator and the next native id. The
// native-id cursor must be admitted; a world without one gets the error and
// has drawn its stable id and word only.
util::Result<game_entity::GameEntity> construct_resolved_runtime_techno(
    Simulation& world, const rules::object_type::ObjectType& type, intern::InternedId type_name,
    intern::InternedId owner, const Placement& placement, const rules::ruleset::RuleSet& rules);

// The same by type name: the interned name, or the name's text (looked up in the rules, then interned: an
// existing entry of the name is reused). None for a name the rules do not
// know: nothing is drawn.
util::Result<std::optional<game_entity::GameEntity>> construct_runtime_techno(Simulation& world,
                                                                              intern::InternedId type_name,
                                                                              intern::InternedId owner,
                                                                              const Placement& placement,
                                                                              const rules::ruleset::RuleSet& rules);
util::Result<std::optional<game_entity::GameEntity>> construct_runtime_techno(Simulation& world,
                                                                              std::string_view type_name,
                                                                              intern::InternedId owner,
                                                                              const Placement& placement,
                                                                              const rules::ruleset::RuleSet& rules);

// Stores the entity at the limbo origin (cell 0, 0, no offsets, height 0)
// and returns its id. An id already stored is a broken invariant.
std::uint64_t store_spawned_limbo(Simulation& world, game_entity::GameEntity entity);

// Constructs by type and owner name and stores in limbo; none for a type
// the rules do not know. Names are interned by their upper-cased form. The
// position as constructed is the entity's until it is stored; the caller
// reveals it there.
util::Result<std::optional<std::uint64_t>> construct_object_limbo_at_height(Simulation& world,
                                                                            std::string_view type_name,
                                                                            std::string_view owner_name,
                                                                            const Placement& placement,
                                                                            const rules::ruleset::RuleSet& rules);

// Removes a constructed object that never left limbo, with the spawns and
// slaves it holds (to any depth); false when the id is not stored.
bool discard_constructed_limbo(Simulation& world, std::uint64_t id, lifecycle::UninitContext& context);

}  // namespace sim::world::world_spawn::construction
