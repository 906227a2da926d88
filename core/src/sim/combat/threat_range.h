#pragma once

// How far an object looks for threats when it guards an area, and which
// object classes a threat scan's class bits admit.

#include <cstdint>
#include <memory>
#include <type_traits>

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

// The caller's "does it fly low" question, borrowed for the call: asked
// only of aircraft, and wrapping a lambda without allocating.
class FliesLow {
 public:
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, FliesLow> && std::is_invocable_r_v<bool, F&>)
  FliesLow(F&& f)  // NOLINT: implicit by design
      : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        call_([](void* object) -> bool { return (*static_cast<std::remove_reference_t<F>*>(object))(); }) {}

  bool operator()() const { return call_(object_); }

 private:
  void* object_;
  bool (*call_)(void*);
};

// Twice the type's GuardRange, else twice the longer reach of its first two
// weapons, within 0 and 4096; 0 for an object not stored or without type.
std::uint32_t object_threat_range(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                  std::uint64_t id);

// The class bit of a category in a threat scan's mask.
std::uint32_t class_bit(map::entities::EntityCategory category);

// Units unless NonVehicle, 1x1 structures that undeploy and aircraft that
// fly low; never infantry.
bool vehicle_like(map::entities::EntityCategory category, bool non_vehicle, bool one_by_one_with_undeploy,
                  FliesLow flies_low);

// The mask's own class bit, else its vehicle bit for a vehicle-like object.
bool admits_class(std::uint32_t mask, map::entities::EntityCategory category,
                  const rules::object_type::ObjectType* type, FliesLow flies_low);

}  // namespace sim::combat::threat_range
