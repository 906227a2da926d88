#pragma once

// The facts a house's counts read of one object, made from its type when
// its components are installed and again when its type is replaced.

#include "map/entities.h"
#include "sim/subsystem_records/house_tracking.h"

namespace rules::object_type {
struct ObjectType;
}
namespace rules::ruleset {
class RuleSet;
}

namespace sim::house {

// Without a type every flag is clear, the storage is 0 and the force value
// and the factory slot are absent. A building has a factory slot and no
// force value, the other categories a force value and no factory slot.
house_tracking::TrackingFacts tracking_facts_of(map::entities::EntityCategory category,
                                                const rules::object_type::ObjectType* type,
                                                const rules::ruleset::RuleSet& rules);

}  // namespace sim::house
