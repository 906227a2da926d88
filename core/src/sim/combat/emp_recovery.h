#pragma once

// The EMP's follow-ups: the deferred half of a recovery (queued when a
// reactivation left follow-ups of its own), a building's reactivation and
// its owner's technology recheck; their queueing on the world's list and
// their application, which finishes a recovery through the world's switching
// host.

#include <cstdint>
#include <optional>

#include "sim/combat/onyx_emp.h"
#include "sim/game_entity/combat/base_defense_response.h"
#include "sim/strikes/follow_ups/apply.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}
namespace sim::combat::emp_recovery {

// Appends the finish-recovery follow-up.
void queue_finish_recovery(world::follow_ups::CallFollowUps& follow_ups,
                           std::optional<base_defense_response::BaseDefenseResponseState> stash, std::uint64_t id,
                           std::int32_t mission, bool retire);
// Appends the reactivation of the object.
void queue_reactivate(world::follow_ups::CallFollowUps& follow_ups, std::uint64_t id);
// Appends the technology recheck of the house.
void queue_tech_recheck(world::follow_ups::CallFollowUps& follow_ups, intern::InternedId house);

// EMP neighbours whose three follow-ups go on the world's list; the rest is
// answered by the deriving class.
class QueuedEmpFollowUps : public onyx_emp::EmpNeighbours {
 public:
  // The list must outlive this.
  explicit QueuedEmpFollowUps(world::follow_ups::CallFollowUps& follow_ups) : follow_ups_(follow_ups) {}

  void queue_finish_recovery(world::Simulation& world,
                             std::optional<base_defense_response::BaseDefenseResponseState> stash, std::uint64_t id,
                             std::int32_t mission, bool retire) final;
  void queue_reactivate(world::Simulation& world, std::uint64_t id) final;
  void queue_tech_recheck(world::Simulation& world, intern::InternedId house) final;

 private:
  world::follow_ups::CallFollowUps& follow_ups_;
};

// A follow-up application that applies the EMP's kinds itself and hands
// every other kind to `rest`: a recovery finishes through the switching
// host, a reactivation is the neighbours' `techno_reactivate`, and a
// technology recheck sets the flag of a house that exists.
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
