#pragma once

// The deferred half of an EMP recovery: the follow-up a reactivation that
// left follow-ups of its own queues, and its application, which finishes the
// recovery through the world's switching host.

#include <cstdint>
#include <optional>

#include "sim/combat/base_defense_response.h"
#include "sim/world/follow_ups/apply.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}
namespace sim::combat::onyx_emp {
class EmpNeighbours;
}

namespace sim::combat::emp_recovery {

// Appends the finish-recovery follow-up.
void queue_finish_recovery(world::follow_ups::CallFollowUps& follow_ups,
                           std::optional<base_defense_response::BaseDefenseResponseState> stash, std::uint64_t id,
                           std::int32_t mission, bool retire);

// A follow-up application that finishes EMP recoveries itself and hands
// every other kind to `rest`.
class RecoveryFollowUps final : public world::follow_ups::FollowUpEffects {
 public:
  // All four must outlive this.
  RecoveryFollowUps(world::Simulation& world, const rules::ruleset::RuleSet& rules, onyx_emp::EmpNeighbours& emp,
                    world::follow_ups::FollowUpEffects& rest)
      : world_(world), rules_(rules), emp_(emp), rest_(rest) {}

  world::follow_ups::ApplyResult apply(const world::follow_ups::CallFollowUp& follow_up) override;

 private:
  world::Simulation& world_;
  const rules::ruleset::RuleSet& rules_;
  onyx_emp::EmpNeighbours& emp_;
  world::follow_ups::FollowUpEffects& rest_;
};

}  // namespace sim::combat::emp_recovery
