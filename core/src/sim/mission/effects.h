#pragma once

// The concrete mission effects: the setters that carry a mission's new
// attack target or destination into the object, and the preflight that
// says beforehand whether they can take the change, so that the mission
// authority refuses a change before it touches anything. A preflight
// writes nothing.

#include <cstdint>
#include <optional>
#include <variant>

#include "sim/components/components.h"
#include "sim/game_entity/combat/attack_target.h"
#include "sim/mission/authority.h"

namespace sim::mission::effects {

using Target = std::optional<combat::attack_target::TargetKind>;
using Destination = std::optional<components::NavTargetRef>;

struct TargetOnly {
  Target target;
};
struct DestinationOnly {
  Destination destination;
};
struct TargetAndDestination {
  Target target;
  Destination destination;
};
using RepresentedChange = std::variant<TargetOnly, DestinationOnly, TargetAndDestination>;

// What the setters need of movement: the per-kind destination setters and
// the tests of which classes have them. Implemented over the frame's
// movement services; tests fake it.
class DestinationSetters {
 public:
  virtual ~DestinationSetters() = default;
  // The null destination by category.
  virtual void assign_null_destination(world::Simulation& world, std::uint64_t id) = 0;
  // The unit setter, told whether to reset the unit's queue.
  virtual void set_unit_destination(world::Simulation& world, std::uint64_t id,
                                    const components::NavTargetRef& destination, bool reset_queue) = 0;
  // The infantry setter; false when its inputs are not there.
  virtual bool assign_infantry_destination(world::Simulation& world, std::uint64_t id,
                                           const components::NavTargetRef& destination) = 0;
  virtual void assign_aircraft_destination(world::Simulation& world, std::uint64_t id,
                                           const components::NavTargetRef& destination) = 0;
  // Whether the unit's class has the represented unit setter, and the
  // infantry's the represented infantry setter.
  virtual bool unit_setter_receiver(const world::Simulation& world, std::uint64_t id) const = 0;
  virtual bool infantry_setter_receiver(const world::Simulation& world, std::uint64_t id) const = 0;
  // Whether the infantry setter's inputs for the destination are there.
  virtual bool infantry_destination_inputs_available(const world::Simulation& world, std::uint64_t id,
                                                     const components::NavTargetRef& destination) const = 0;
  // Whether the navigation layer can compute where the object stands.
  virtual bool object_coordinate_available(const world::Simulation& world, std::uint64_t object) const = 0;
};

// The effects value of one call.
struct RepresentedConcreteMissionEffects {
  const rules::ruleset::RuleSet& rules;
  DestinationSetters& setters;
  // Passed on to the unit destination setter (as the negated reset flag).
  bool keep_queue = false;

  // Refuses with TargetSetter or DestinationSetter of the receiver.
  authority::AuthorityResult<> preflight(const world::Simulation& world, std::uint64_t id,
                                         const RepresentedChange& change) const;
  void apply_target(world::Simulation& world, std::uint64_t id, const Target& target) const;
  // Whether the destination went through a class setter.
  bool apply_destination(world::Simulation& world, std::uint64_t id, const Destination& destination) const;
};

// Whether the receiver's setters can take the destination.
bool destination_available(const rules::ruleset::RuleSet& rules, const DestinationSetters& setters,
                           const world::Simulation& world, std::uint64_t id, const Destination& destination);
// Whether the receiver's class has a represented destination setter.
bool class_setter_represents(const rules::ruleset::RuleSet& rules, const DestinationSetters& setters,
                             const world::Simulation& world, std::uint64_t id);
// The target actually stored for a requested one: the receiver's own cell
// for itself, none for an object that is gone, dead, sinking or (infantry)
// busy with an action that cannot be targeted.
Target assign_target_stored(const world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id,
                            const Target& requested);
// Stores the target on the record; whether it changed. `onyx` is the
// rules' Onyx form, `npatch` their NPatch fixes switch.
bool represented_assign_target_admitted(game_entity::GameEntity& e, const Target& requested, const Target& stored,
                                        bool onyx, bool npatch);

// Preflight, then the setter; the error changes nothing.
authority::AuthorityResult<> assign_target_represented(world::Simulation& world,
                                                       const RepresentedConcreteMissionEffects& effects,
                                                       std::uint64_t id, const Target& target);
authority::AuthorityResult<> assign_destination_represented(world::Simulation& world,
                                                            const rules::ruleset::RuleSet& rules,
                                                            DestinationSetters& setters, std::uint64_t id,
                                                            const Destination& destination);
authority::AuthorityResult<> assign_destination_keeping_queue(world::Simulation& world,
                                                              const rules::ruleset::RuleSet& rules,
                                                              DestinationSetters& setters, std::uint64_t id,
                                                              const Destination& destination);

// The building's destination setter: its archive target, for a building
// with a rally line or a construction yard that is not selling.
void set_building_destination(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id,
                              const Destination& destination);

}  // namespace sim::mission::effects
