#pragma once

// The height of the surface an aircraft comes down on.

#include <cstdint>
#include <functional>

namespace rules::object_type {
struct ObjectType;
}
namespace sim::entity_store {
class EntityStore;
}
namespace sim::game_entity {
struct GameEntity;
}

namespace sim::aircraft::landing_base {

// The rules' type of an object; null when the rules have none.
using TypeOf = std::function<const rules::object_type::ObjectType*(const game_entity::GameEntity&)>;

// Leptons above the ground, 0 or 100. Only a carryall aircraft rises: to 100
// with a passenger aboard; else to 0 on its way into a repair bay or helipad
// in its first contact slot; else to 100 while any contact slot is filled.
// A missing aircraft or type lands at 0.
std::int32_t landing_base(const entity_store::EntityStore& store, const TypeOf& type_of, std::uint64_t aircraft);

}  // namespace sim::aircraft::landing_base
