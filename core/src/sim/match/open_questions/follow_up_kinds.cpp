/*
 * Accepts every follow-up without acting on it: apply counts it by kind and writes a debug line
 * naming the subsystem responsible, and the world stays unchanged. The counters are the only
 * state, and left_open adds them up. The name in the log comes from a fixed mapping of kinds to
 * owners, so a new kind needs both a counter slot and a place in that mapping.
 */
#include "sim/match/open_questions/follow_up_kinds.h"

#include <numeric>

#include "util/log.h"

namespace sim::match::open_questions {

namespace {

using K = CallFollowUpKind;

constexpr std::string_view kLogTarget = "sim::world::follow_ups";

}  // namespace

// The world and the frame inputs are unused, and the caller gets a default-constructed result, so
// only the counter and the log show that a follow-up was left open.
world::follow_ups::ApplyResult OpenFollowUpKinds::apply(world::Simulation&, world::frame_inputs::FrameInputs&,
                                                        const world::follow_ups::CallFollowUp& follow_up) {
  // The enumerator's value is the index, so the counters must cover the highest kind; a kind with
  // value 3 raises slot 3. Counting does not depend on whether debug logging is enabled.
  ++open_[static_cast<std::size_t>(follow_up.kind)];
  util::log::debug(kLogTarget, "follow-up kind {} left open: {} not built", static_cast<int>(follow_up.kind),
                   owner_of(follow_up.kind));
  return {};
}

std::uint64_t OpenFollowUpKinds::left_open() const {
  // The type of the start value decides the type of the sum. A plain 0 would add up in int, while
  // this keeps 64 bits; counters of 2, 0 and 5 give 7.
  return std::accumulate(open_.begin(), open_.end(), std::uint64_t{0});
}

// The views refer to string literals, so they stay valid for the whole run.
std::string_view OpenFollowUpKinds::owner_of(CallFollowUpKind kind) {
  // Without a default label, compilers can warn when an enumerator has no case.
  switch (kind) {
    case K::QueueMission:
    case K::InfantryDeploy:
    case K::SetMissionHandlerState:
    case K::ResetLiveSlaves:
    case K::DecideUnitFate:
    case K::ArmInfantryDeploy:
    case K::AssignMission:
    case K::SetMissionDispatchTimer:
    case K::CommenceMission:
    case K::SetArchiveTarget:
    case K::MarkTargetAssigned:
    case K::ResetOrdersToGuard:
    case K::SetTarget:
    case K::SetDestination:
      return "missions and unit AI";
    case K::BuildingRetaliation:
    case K::ClearFactoryExitBib:
    case K::CloakFieldEntry:
      return "unit and building AI";
    case K::Damage:
    case K::CombatLight:
    case K::RespondToBaseAttack:
    case K::Bullet:
    case K::Detonation:
    case K::Fire:
    case K::KillCargoPassengers:
      return "weapons and damage";
    case K::Scatter:
    case K::ChronoWalkResume:
    case K::PopNavQueueFront:
    case K::AdvanceNavigationList:
    case K::StopDriver:
    case K::FindPathFailureTail:
    case K::FlightStepTail:
      return "movement";
    case K::Teardown:
    case K::DeployMcv:
      return "object lifecycle";
    case K::Select:
      return "commands and selection";
    case K::QueueFactoryUpdate:
    case K::UpdateFactoryQueue:
    case K::StartNextQueued:
    case K::RemoveIdleFactory:
    case K::FinishHouseAbandonNote:
    case K::SettleAbandoned:
    case K::RemoveFactory:
    case K::SellBack:
    case K::DiscardConstructed:
    case K::EnqueueSelected:
      return "production";
    case K::DepartCargoHead:
    case K::ReleaseSellDestroy:
    case K::HandGunnerToCargo:
    case K::RegisterOpenToppedPassenger:
      return "transports and docks";
    case K::Tag:
    case K::TeamRemoveMember:
    case K::TeamAddMember:
    case K::DestroyTeam:
    case K::TeamJoinMember:
      return "team scripts and triggers";
    case K::SpawnOwnedAnim:
    case K::SetBuildingStuffEnabled:
      return "animations and building art";
    case K::PickupCrate:
    case K::CellChainReaction:
    case K::BreakIce:
    case K::BridgeDamage:
      return "map substrate";
    case K::Discovery:
      return "vision";
    case K::SoundEvent:
      return "sounds";
    case K::ModuleEvent:
      return "extension modules";
    case K::CurtainWalkAtWaypoint:
    case K::SendPlanes:
    case K::RecheckOwnedSupers:
      return "superweapons";
    case K::RefundGroundHijacker:
    case K::Deactivate:
    case K::ReactivateTail:
    case K::ChangeOwner:
    case K::ClearRaidCounter:
    case K::FirestormState:
    case K::Immolation:
    case K::ReplaceEligibleDrivers:
    case K::DriverKillAftermath:
    case K::RubbleSwitch:
      return "Onyx features";
    case K::DestroyStoppedMover:
    case K::AircraftDestination:
    case K::ClearFootNavCom:
    case K::FlyPowerOff:
    case K::Idle:
    case K::NullDestination:
    case K::Stun:
    case K::Limbo:
    case K::Reactivate:
    case K::FinishEmpRecovery:
    case K::FailedWalkTail:
    case K::RecheckHouseTechnology:
    case K::StopOrTakeNextWaypoint:
    case K::UnitDestination:
    case K::ParasiteExit:
    case K::ReleaseLocomotor:
    case K::PointerExpired:
      return "the world";
  }
  // Reached only by a value that matches no case, and gives the same text as the last group, so
  // the log's kind number is what tells them apart.
  return "the world";
}

}  // namespace sim::match::open_questions
