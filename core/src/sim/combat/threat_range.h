#pragma once

// How far an object looks for threats when it guards an area, and which
// object classes a threat scan's class bits admit.

#include <cstdint>
#include <functional>

#include "map/entities.h"

namespace rules::ruleset {
class RuleSet;
}
namespace rules::object_type {
struct ObjectType;
}
namespace sim::world {
class Simulation;
}

namespace sim::combat::threat_range {

// Twice the type's GuardRange, else twice the longer reach of its first two
// weapons, within 0 and 4096; 0 for an object not stored or without type.
std::uint32_t object_threat_range(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                  std::uint64_t id);

// The class bit of a category in a threat scan's mask.
std::uint32_t class_bit(map::entities::EntityCategory category);

// Units unless NonVehicle, 1x1 structures that undeploy and aircraft that
// fly low; never infantry.
bool vehicle_like(map::entities::EntityCategory category, bool non_vehicle, bool one_by_one_with_undeploy,
                  const std::function<bool()>& flies_low);

// The mask's own class bit, else its vehicle bit for a vehicle-like object.
bool admits_class(std::uint32_t mask, map::entities::EntityCategory category,
                  const rules::object_type::ObjectType* type, const std::function<bool()>& flies_low);

}  // namespace sim::combat::threat_range
