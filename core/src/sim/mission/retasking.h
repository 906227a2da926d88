#pragma once

// Mega missions (the attack-move record) and the retasking through which
// orders give objects new missions: the mega-mission command, guard
// orders, the reset to guard, the stop of a harvesting miner.

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/game_entity/mission/mega_mission.h"
#include "sim/mission/override.h"

namespace sim::mission::retasking {

using combat::attack_target::TargetKind;
using mega_mission::MegaMission;

// What retasking asks of radio and teams.
class RetaskingNeighbours {
 public:
  virtual ~RetaskingNeighbours() = default;
  // Sends the radio message from the object to its contact.
  virtual void transmit(world::Simulation& world, std::uint64_t from, std::uint64_t to, std::uint8_t message) = 0;
  virtual bool in_team(const world::Simulation& world, std::uint64_t id) const = 0;
  virtual void team_remove_member(world::Simulation& world, std::uint64_t id) = 0;
};

// Radio message "over and out".
inline constexpr std::uint8_t kRadioOverAndOut = 3;
// The mission number of none in the command's 16-bit form.
inline constexpr std::uint16_t kNoCommandMission = 255;

// A copy of the object's record; the default for an object that is gone.
MegaMission mega_mission(const world::Simulation& world, std::uint64_t id);
// Destination first, then target, each only when it is an entity.
std::vector<std::uint64_t> referenced_ids(const MegaMission& record);
bool techno_can_attack_move(const world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id);

// The mission an order queues; records an attack-move in the mega mission
// and clears it for any other order.
std::uint16_t foot_assign_target_command(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                         std::uint64_t id, std::uint16_t mission,
                                         const std::optional<TargetKind>& target,
                                         const std::optional<TargetKind>& destination);

// The mega-mission command applied: releases docking, leaves the team,
// queues the mission (without commencing) and drops the saved target,
// destination, archive target and waypoint list.
void queue_megamission(world::Simulation& world, const rules::ruleset::RuleSet& rules, RetaskingNeighbours& neighbours,
                       std::uint64_t id, std::uint16_t mission, const std::optional<TargetKind>& target,
                       const std::optional<TargetKind>& destination);

// Null destination now; target none, archive target none and Guard (queued
// and commenced) as follow-ups of the list.
void queue_guard_orders(world::Simulation& world, const override_restore::RepresentedConcreteMissionEffects& effects,
                        override_restore::SetterFollowUps& follow_ups, std::uint64_t id);
// Null destination now, target none as a follow-up, archive target none,
// and Guard assigned outright (kept off a locked aircraft and Deliberate).
void reset_orders_to_guard(world::Simulation& world, const override_restore::RepresentedConcreteMissionEffects& effects,
                           override_restore::SetterFollowUps& follow_ups, std::uint64_t id);
// A War or Chrono miner on Harvest or Return goes to Guard at once.
void commit_stop_miner_guard(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id);

// The fire check of the arrival step: whether the object can fire at the
// target (slot 1's NeverUse weapon through the target scan's test, else the
// in-range test). The unit AI answers it.
class ArrivalFireCheck {
 public:
  virtual ~ArrivalFireCheck() = default;
  virtual bool can_fire_at(const world::Simulation& world, std::uint64_t id, const TargetKind& target) const = 0;
};

// What an attack-moving foot object does about targets when its passive
// scan is due, and whether its own target is to be reset.
struct ArrivalStep {
  enum class Decision : std::uint8_t { Missing, Hold, NoChange, Retarget };
  Decision decision = Decision::Missing;
  // The target of Retarget (none clears it).
  std::optional<TargetKind> retarget;
  bool reset = false;
  friend bool operator==(const ArrivalStep&, const ArrivalStep&) = default;
};
ArrivalStep foot_arrival_step(const world::Simulation& world, const ArrivalFireCheck& fire, std::uint64_t id);

// Entering idle while attack-moving: the move or attack resumes (queued,
// commenced, its setter a follow-up); false when the mega mission does not
// apply, which clears it where the order is over.
bool foot_refresh_mega_mission(world::Simulation& world,
                               const override_restore::RepresentedConcreteMissionEffects& effects,
                               override_restore::SetterFollowUps& follow_ups, std::uint64_t id);

}  // namespace sim::mission::retasking
