#include "sim/combat/emp_recovery.h"

#include <utility>

#include "sim/combat/onyx_emp.h"
#include "sim/game_entity/emp_switch.h"
#include "sim/world/simulation.h"

namespace sim::combat::emp_recovery {

namespace follow_ups = world::follow_ups;

void queue_finish_recovery(follow_ups::CallFollowUps& calls,
                           std::optional<base_defense_response::BaseDefenseResponseState> stash, std::uint64_t id,
                           std::int32_t mission, bool retire) {
  calls.push({follow_ups::CallFollowUpKind::FinishEmpRecovery,
              follow_ups::payload::EmpRecovery{id, std::move(stash), mission, retire}});
}

follow_ups::ApplyResult RecoveryFollowUps::apply(const follow_ups::CallFollowUp& follow_up) {
  const auto* recovery = std::get_if<follow_ups::payload::EmpRecovery>(&follow_up.payload);
  if (follow_up.kind != follow_ups::CallFollowUpKind::FinishEmpRecovery || recovery == nullptr) {
    return rest_.apply(follow_up);
  }
  onyx_emp::WorldEmpSwitch host(world_, rules_, emp_);
  game_entity::emp_switch::finish_onyx_emp_recovery(world_.substrate.store, recovery->object, recovery->stash,
                                                    recovery->retire, recovery->mission, host);
  return {};
}

}  // namespace sim::combat::emp_recovery
