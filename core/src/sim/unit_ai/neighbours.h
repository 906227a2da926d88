#pragma once

// What the AI turn asks of its neighbours, by owner: the mission authority,
// the target scans and the foot missions' handlers. Calls run on the
// simulation thread with exclusive access to the world and may queue
// follow-ups, which the caller applies next. Each takes an id the caller
// has just found stored.

#include <cstdint>
#include <optional>
#include <string_view>

#include "sim/game_entity/combat/attack_target.h"
#include "sim/intern/intern.h"
#include "sim/roles/forward.h"
#include "util/error.h"

namespace sim::combat::onyx_emp {
class EmpNeighbours;
}
namespace sim::combat::onyx_attach_effects {
class OnyxAttachEffects;
}

namespace sim::unit_ai {

using roles::FrameInputs;
using roles::Simulation;
template <class T = void>
using StepResult = roles::StepResult<T>;

// Mission numbers the AI turn tests.
inline constexpr std::int32_t kNoMission = -1;
inline constexpr std::int32_t kAttack = 1;
inline constexpr std::int32_t kMove = 2;
inline constexpr std::int32_t kGuard = 5;
inline constexpr std::int32_t kSticky = 6;
inline constexpr std::int32_t kCapture = 8;
inline constexpr std::int32_t kAreaGuard = 11;
inline constexpr std::int32_t kHunt = 15;
inline constexpr std::int32_t kSabotage = 17;
inline constexpr std::int32_t kRepair = 20;
inline constexpr std::int32_t kSpyplaneApproach = 30;
inline constexpr std::int32_t kLastMission = 31;

// A stored mission number; above 31 (or below 0) reads as none.
constexpr std::int32_t mission_of(std::int32_t stored) {
  return stored >= 0 && stored <= kLastMission ? stored : kNoMission;
}

// The mission authority (missions).
class MissionAuthority {
 public:
  virtual ~MissionAuthority() = default;
  // Whether the object's queued mission commences at the frame.
  virtual bool queued_mission_commences(const Simulation& world, std::uint64_t id, std::int32_t frame) const = 0;
  // Queues the mission through the exact Queue/Commence path; -1 queues
  // none.
  virtual void mission_queue_exact(Simulation& world, std::uint64_t id, std::int32_t mission, std::int32_t frame) = 0;
  // Queues the change of the object's target to none when the represented
  // mission's preflight admits it; nothing when it refuses.
  virtual void clear_target_represented(Simulation& world, std::uint64_t id) = 0;
  // Assigns the object's attack target through the represented mission.
  virtual void assign_target(Simulation& world, std::uint64_t id,
                             const std::optional<combat::attack_target::TargetKind>& target) = 0;
  // Gives the object the destination through the represented mission.
  virtual void assign_destination(Simulation& world, std::uint64_t id,
                                  const combat::attack_target::TargetKind& destination) = 0;
  // Queues the plain mission queueing follow-up (not exact).
  virtual void queue_mission(Simulation& world, std::uint64_t id, std::int32_t mission) = 0;
  // Makes the mission the object's current one at once.
  virtual void mission_assign_exact(Simulation& world, std::uint64_t id, std::int32_t mission, std::int32_t frame) = 0;
};

// The target scans (unit AI target scan).
class TargetScans {
 public:
  virtual ~TargetScans() = default;
  // The passive scan's acquisition step after the mission handler.
  virtual void passive_acquire_step(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
};

// A handler's delay in frames and the mission it queues (-1 for none).
struct HandlerAnswer {
  std::int32_t delay = 0;
  std::int32_t queue = kNoMission;
};

// The mission handlers the foot dispatch hands over to.
class FootHandlers {
 public:
  virtual ~FootHandlers() = default;
  // Movement: the attack approach, and the idle-mode entry of a vehicle
  // (or, for an infantry, the base step before its idle mission choice)
  // with its answer.
  virtual void approach_target(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual bool enter_idle_mode(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool infantry) = 0;
  // An idle infantry's navigation list: an object without a destination is
  // sent to the list's head; its follow-ups applied.
  virtual void idle_navigation_list(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // The extension modules' decision on an infantry's idle mission choice:
  // none when no module decides, else the decision's mission (-1 when it
  // names none).
  virtual std::optional<std::int32_t> idle_mission_decision(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                            std::int32_t choice) = 0;
  // Whether the foot approach runs for the object at all; the object's
  // null destination, its follow-ups applied.
  virtual bool owns_foot_approach(const Simulation& world, const FrameInputs& inputs, std::uint64_t id) const = 0;
  virtual void assign_null_destination(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // The handler of a mission other owners run (retreat, enter, capture,
  // sabotage, eaten, harvest, unload, rescue, patrol, vehicle repair, an
  // airfield's reload): its delay, none when it returns without delay, or
  // its error.
  virtual util::Result<std::optional<std::int32_t>> other_mission(Simulation& world, FrameInputs& inputs,
                                                                  std::uint64_t id, std::int32_t mission) = 0;
  // The extension modules' last word on a combat mission's queue and delay.
  virtual HandlerAnswer module_mission_step(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                            std::int32_t mission, HandlerAnswer answer) = 0;
  // Whether the extension modules claim domain 4 for the object's owner
  // (the automatic infantry deploy, C4 sabotage, computer capture and the
  // hunt's undeploy); the infantry's deploy request and the stop of its
  // walk, each with its error and its follow-ups applied.
  virtual bool automatic_deploy_claimed(const Simulation& world, std::uint64_t id) const = 0;
  // Whether the object's owner garrisons attack targets and the building
  // can be occupied by the object.
  virtual bool owner_garrisons_into(const Simulation& world, std::uint64_t id, std::uint64_t building) const = 0;
  virtual util::Result<void> infantry_request_deploy(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual util::Result<void> walk_stop_moving(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // A deployed infantryman's action (Undeploy) with its error, and its null
  // destination; each with its follow-ups applied.
  virtual util::Result<void> infantry_do_action(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                std::int32_t action) = 0;
  virtual void infantry_null_destination(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // The radiation level of the site a deployer at the cell would reinforce:
  // the site with that centre, spread and radiation type (none: the default
  // type); 0 without one.
  virtual std::int32_t deployment_site_level(const Simulation& world, const FrameInputs& inputs, std::uint16_t x,
                                             std::uint16_t y, std::int32_t spread,
                                             std::optional<std::string_view> radiation_type) const = 0;
};

// The object lifecycle's deferred vehicle deaths.
class UnitDeaths {
 public:
  virtual ~UnitDeaths() = default;
  // One frame of the vehicle's deferred death: true when the death finished
  // (or the vehicle left) and its turn is over.
  virtual bool unit_death_count(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
};

// A building's under-attack notice for its owner: the building's type, the
// cell of its foundation's centre and the two flags.
struct UnderAttackNotice {
  intern::InternedId owner;
  intern::InternedId type;
  std::uint16_t cell_x = 0;
  std::uint16_t cell_y = 0;
  std::uint8_t first = 0;
  std::uint8_t second = 0;
  friend bool operator==(const UnderAttackNotice&, const UnderAttackNotice&) = default;
};

// What the building missions and the deployed infantry ask of weapon fire,
// and the announcements.
class BuildingServices {
 public:
  virtual ~BuildingServices() = default;
  // Fires the object's weapon of the index at the target at once, without
  // the fire decision (a forced visit); whether a shot left.
  virtual bool force_fire(Simulation& world, FrameInputs& inputs, std::uint64_t id, std::int32_t weapon_index,
                          const combat::attack_target::TargetKind& target) = 0;
  // Fires the object's weapon of the index at the target (its current
  // target when none) at once, through the whole fire decision; whether a
  // shot left.
  virtual bool fire_weapon(Simulation& world, FrameInputs& inputs, std::uint64_t id, std::int32_t weapon_index,
                           const std::optional<combat::attack_target::TargetKind>& target) = 0;
  // Raises the owner's under-attack events and announcements.
  virtual void notify_house_under_attack(Simulation& world, const UnderAttackNotice& notice) = 0;
};

// The neighbours of one AI turn.
// The spawn managers' turn (spawn manager AI).
class SpawnTurns {
 public:
  virtual ~SpawnTurns() = default;
  // The object's spawn manager takes its turn, when it has one.
  virtual void spawn_manager_turn(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
};

struct AiNeighbours {
  MissionAuthority& authority;
  TargetScans& scans;
  FootHandlers& foot;
  UnitDeaths& deaths;
  BuildingServices& buildings;
  // What the EMP count-down and operability ask of other subsystems;
  // without it no EMP counts down and no building's comes back.
  combat::onyx_emp::EmpNeighbours* emp = nullptr;
  // The attached effects' count-down; without it none counts down.
  combat::onyx_attach_effects::OnyxAttachEffects* attach_effects = nullptr;
  // The spawn managers' turns; without them no manager takes its turn.
  SpawnTurns* spawns = nullptr;
};

}  // namespace sim::unit_ai
