#pragma once

// The open answers of the call follow-up kinds whose owners are not built.

#include <array>
#include <cstdint>
#include <string_view>

#include "sim/strikes/follow_ups/world_follow_ups.h"

namespace sim::match::open_questions {

using world::follow_ups::CallFollowUpKind;

// --- call follow-up kinds of owners not built yet ---
// A follow-up of such a kind changes nothing: it is counted under its kind
// and logged at debug level with its owner, so a kind left open shows and
// is never taken for one carried out. Each owner takes its kinds over when
// it lands:
//   missions and unit AI: QueueMission, InfantryDeploy,
//     SetMissionHandlerState, ResetLiveSlaves, DecideUnitFate,
//     ArmInfantryDeploy, AssignMission, SetMissionDispatchTimer,
//     CommenceMission, SetArchiveTarget, MarkTargetAssigned,
//     ResetOrdersToGuard, SetTarget, SetDestination;
//   unit and building AI: BuildingRetaliation, ClearFactoryExitBib,
//     CloakFieldEntry;
//   weapons and damage: Damage, CombatLight, RespondToBaseAttack, Bullet,
//     Detonation, Fire, KillCargoPassengers (their fields are not carried
//     until their queuers land);
//   movement: Scatter, ChronoWalkResume, PopNavQueueFront,
//     AdvanceNavigationList, StopDriver, FindPathFailureTail, FlightStepTail
//     (their fields are not carried until their queuers land);
//   the object lifecycle: teardown codes other than 3 and 10, DeployMcv;
//   commands and selection: Select;
//   production: QueueFactoryUpdate to RemoveFactory, SellBack,
//     DiscardConstructed, EnqueueSelected;
//   transports and docks: DepartCargoHead, ReleaseSellDestroy,
//     HandGunnerToCargo, RegisterOpenToppedPassenger;
//   team scripts and triggers: Tag, TeamRemoveMember, TeamAddMember,
//     DestroyTeam, TeamJoinMember;
//   animations and building art: SpawnOwnedAnim, SetBuildingStuffEnabled;
//   the map substrate: PickupCrate, CellChainReaction, BreakIce,
//     BridgeDamage;
//   vision: Discovery;
//   sounds: SoundEvent;
//   extension modules: ModuleEvent;
//   superweapons: CurtainWalkAtWaypoint, SendPlanes, RecheckOwnedSupers;
//   Onyx features: RefundGroundHijacker, Deactivate, ReactivateTail,
//     ChangeOwner, ClearRaidCounter, FirestormState, Immolation,
//     ReplaceEligibleDrivers, DriverKillAftermath, RubbleSwitch.
class OpenFollowUpKinds final : public world::follow_ups::FollowUpKindOwners {
 public:
  world::follow_ups::ApplyResult apply(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                       const world::follow_ups::CallFollowUp& follow_up) override;

  // The follow-ups of the kind left open so far, and of every kind.
  std::uint64_t left_open(CallFollowUpKind kind) const { return open_[static_cast<std::size_t>(kind)]; }
  std::uint64_t left_open() const;

  // The owner that answers the kind.
  static std::string_view owner_of(CallFollowUpKind kind);

 private:
  std::array<std::uint64_t, world::follow_ups::kCallFollowUpKindCount> open_{};
};

}  // namespace sim::match::open_questions
