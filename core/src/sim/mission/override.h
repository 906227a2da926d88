#pragma once

// The mission authority's override and restore, the preflight of
// represented changes, and the setter follow-ups that the `leave_` forms
// record for the caller to apply once its call is over.

#include <cstdint>
#include <vector>

#include "sim/mission/effects.h"

namespace sim::mission::override_restore {

using effects::Destination;
using effects::RepresentedChange;
using effects::RepresentedConcreteMissionEffects;
using effects::Target;

struct MissionOverride {
  Target target;
  Destination destination;
  std::int32_t mission = -1;
};

// A follow-up of the mission layer. A target-setter or destination-setter
// follow-up runs the preflight again, then the setter; `flag` is the unit
// setter's keep-queue flag of a destination. The others clear the archive
// target (with the changed mark) and queue `mission` exactly, commencing
// when ready.
struct SetterFollowUp {
  enum class Kind : std::uint8_t { Target, Destination, ClearArchive, QueueMission };
  Kind kind = Kind::Target;
  std::uint64_t receiver = 0;
  Target target;
  Destination destination;
  bool flag = false;
  std::int32_t mission = -1;
};
using SetterFollowUps = std::vector<SetterFollowUp>;

// MissingReceiver for a missing receiver, else the effects' preflight.
authority::AuthorityResult<> preflight_represented(const world::Simulation& world,
                                                   const RepresentedConcreteMissionEffects& effects, std::uint64_t id,
                                                   const RepresentedChange& change);
authority::AuthorityResult<> preflight_destination(const world::Simulation& world,
                                                   const RepresentedConcreteMissionEffects& effects, std::uint64_t id,
                                                   const Destination& destination);
// Preflight, then a setter follow-up appended.
authority::AuthorityResult<> leave_target_represented(const world::Simulation& world,
                                                      const RepresentedConcreteMissionEffects& effects,
                                                      SetterFollowUps& follow_ups, std::uint64_t id,
                                                      const Target& target, bool flag);
authority::AuthorityResult<> leave_destination_represented(const world::Simulation& world,
                                                           const RepresentedConcreteMissionEffects& effects,
                                                           SetterFollowUps& follow_ups, std::uint64_t id,
                                                           const Destination& destination, bool flag);
// Applies the follow-ups in their order and empties the list; a follow-up
// whose preflight now fails is dropped.
void apply_setter_follow_ups(world::Simulation& world, const RepresentedConcreteMissionEffects& effects,
                             SetterFollowUps& follow_ups);

// The override with its setters run at once; false when the aircraft lock
// refused it.
authority::AuthorityResult<bool> mission_override_exact_with_effects(world::Simulation& world,
                                                                     const RepresentedConcreteMissionEffects& effects,
                                                                     std::uint64_t id, const MissionOverride& request);
// The override with setter follow-ups in place of the setters.
authority::AuthorityResult<bool> leave_mission_override_represented(world::Simulation& world,
                                                                    const RepresentedConcreteMissionEffects& effects,
                                                                    SetterFollowUps& follow_ups, std::uint64_t id,
                                                                    const MissionOverride& request);
// Gives back the suspended mission with its target and destination; false
// when nothing is suspended.
authority::AuthorityResult<bool> mission_restore_exact_with_effects(world::Simulation& world,
                                                                    const RepresentedConcreteMissionEffects& effects,
                                                                    std::uint64_t id);
// Attack overrides: on the attacker after damage, on what blocks the way.
bool override_mission_on_damage_response(world::Simulation& world, const RepresentedConcreteMissionEffects& effects,
                                         SetterFollowUps& follow_ups, std::uint64_t receiver, std::uint64_t attacker);
bool mission_override_movement_blocker(world::Simulation& world, const RepresentedConcreteMissionEffects& effects,
                                       SetterFollowUps& follow_ups, std::uint64_t id, const Target& target);

}  // namespace sim::mission::override_restore
