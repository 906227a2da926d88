/*
 * Defers three EMP consequences by pushing them on a follow-up list and later carries them out.
 * The free functions pair each kind with its payload, and QueuedEmpFollowUps forwards to them from
 * the neighbours' interface. RecoveryFollowUps::apply unpacks the same pairs and passes on
 * whatever it does not recognise, so a change to a payload has to be made on both sides.
 */
#include "sim/combat/emp_recovery.h"

#include <utility>

#include "sim/combat/onyx_emp.h"
#include "sim/game_entity/emp_switch.h"
#include "sim/house/houses.h"
#include "sim/world/simulation.h"

namespace sim::combat::emp_recovery {

namespace follow_ups = world::follow_ups;

void queue_finish_recovery(follow_ups::CallFollowUps& calls,
                           std::optional<base_defense_response::BaseDefenseResponseState> stash, std::uint64_t id,
                           std::int32_t mission, bool retire) {
  // The stash travels inside the payload, so the recovery can be finished from the entry's own
  // data plus the object's id.
  calls.push({follow_ups::CallFollowUpKind::FinishEmpRecovery,
              follow_ups::payload::EmpRecovery{id, std::move(stash), mission, retire}});
}

void queue_reactivate(follow_ups::CallFollowUps& calls, std::uint64_t id) {
  calls.push({follow_ups::CallFollowUpKind::Reactivate, follow_ups::payload::Object{id}});
}

void queue_tech_recheck(follow_ups::CallFollowUps& calls, intern::InternedId house) {
  calls.push({follow_ups::CallFollowUpKind::RecheckHouseTechnology, follow_ups::payload::House{house.value}});
}

void QueuedEmpFollowUps::queue_finish_recovery(world::Simulation&,
                                               std::optional<base_defense_response::BaseDefenseResponseState> stash,
                                               std::uint64_t id, std::int32_t mission, bool retire) {
  // The namespace is needed: an unqualified name would find this member instead of the free
  // function.
  emp_recovery::queue_finish_recovery(follow_ups_, std::move(stash), id, mission, retire);
}
void QueuedEmpFollowUps::queue_reactivate(world::Simulation&, std::uint64_t id) {
  emp_recovery::queue_reactivate(follow_ups_, id);
}
void QueuedEmpFollowUps::queue_tech_recheck(world::Simulation&, intern::InternedId house) {
  emp_recovery::queue_tech_recheck(follow_ups_, house);
}

follow_ups::ApplyResult RecoveryFollowUps::apply(const follow_ups::CallFollowUp& follow_up) {
  using K = follow_ups::CallFollowUpKind;
  if (follow_up.kind == K::FinishEmpRecovery) {
    // An entry of the right kind but with another payload is not handled here; it drops through to
    // the last line and goes to the next applier.
    if (const auto* recovery = std::get_if<follow_ups::payload::EmpRecovery>(&follow_up.payload)) {
      // The switching host is built for this one recovery from the references held here.
      onyx_emp::WorldEmpSwitch host(world_, rules_, emp_);
      game_entity::emp_switch::finish_onyx_emp_recovery(world_.substrate.store, recovery->object, recovery->stash,
                                                        recovery->retire, recovery->mission, host);
      return {};
    }
  } else if (follow_up.kind == K::Reactivate) {
    if (const auto* object = std::get_if<follow_ups::payload::Object>(&follow_up.payload)) {
      // Whatever the reactivation leaves is applied after it by the running
      // application.
      (void)emp_.techno_reactivate(world_, object->object);
      return {};
    }
  } else if (follow_up.kind == K::RecheckHouseTechnology) {
    if (const auto* house = std::get_if<follow_ups::payload::House>(&follow_up.payload)) {
      // Only marks the house. A house that no longer exists is skipped, yet the entry still counts
      // as applied.
      if (auto* state = world_.houses.get_mut(intern::InternedId{house->house})) state->tech_recheck = true;
      return {};
    }
  }
  return rest_.apply(follow_up);
}

}  // namespace sim::combat::emp_recovery
