#pragma once

// The world's call follow-ups: effects that an object's call leaves behind
// instead of doing them in the middle of the call, the two-stage container
// that holds them (what calls left, and the storage of the applying queue),
// the batch's entry into the applying queue and the liveness test that drops
// the follow-ups of objects that died meanwhile. Transient state of one
// application, never saved.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "sim/components/components.h"
#include "sim/game_entity/combat/base_defense_response.h"
#include "sim/intern/intern.h"

namespace sim::entity_store {
class EntityStore;
}

namespace sim::locomotion::walk_world {
enum class FailedWalkStage : std::uint8_t;
}

namespace sim::world::follow_ups {

// The kinds, in their declaration order.
enum class CallFollowUpKind : std::uint8_t {
  DestroyStoppedMover,
  AircraftDestination,
  QueueMission,
  ClearFootNavCom,
  FlyPowerOff,
  InfantryDeploy,
  PickupCrate,
  Damage,
  CombatLight,
  Tag,
  Select,
  BuildingRetaliation,
  RefundGroundHijacker,
  Scatter,
  ClearFactoryExitBib,
  Idle,
  SetMissionHandlerState,
  NullDestination,
  Stun,
  ResetLiveSlaves,
  Limbo,
  Deactivate,
  Reactivate,
  ReactivateTail,
  FinishEmpRecovery,
  DecideUnitFate,
  RespondToBaseAttack,
  CurtainWalkAtWaypoint,
  ChronoWalkResume,
  FailedWalkTail,
  ArmInfantryDeploy,
  RecheckHouseTechnology,
  ChangeOwner,
  ClearRaidCounter,
  DepartCargoHead,
  TeamRemoveMember,
  TeamAddMember,
  DestroyTeam,
  TeamJoinMember,
  AssignMission,
  SetMissionDispatchTimer,
  CommenceMission,
  SetArchiveTarget,
  MarkTargetAssigned,
  QueueFactoryUpdate,
  UpdateFactoryQueue,
  StartNextQueued,
  RemoveIdleFactory,
  FinishHouseAbandonNote,
  SettleAbandoned,
  RemoveFactory,
  StopOrTakeNextWaypoint,
  UnitDestination,
  Bullet,
  ParasiteExit,
  SpawnOwnedAnim,
  ReleaseSellDestroy,
  HandGunnerToCargo,
  ResetOrdersToGuard,
  RegisterOpenToppedPassenger,
  SetBuildingStuffEnabled,
  ReleaseLocomotor,
  SetTarget,
  SetDestination,
  PopNavQueueFront,
  AdvanceNavigationList,
  StopDriver,
  FindPathFailureTail,
  Teardown,
  CloakFieldEntry,
  CellChainReaction,
  BreakIce,
  BridgeDamage,
  Discovery,
  ModuleEvent,
  SoundEvent,
  FlightStepTail,
  SellBack,
  DiscardConstructed,
  EnqueueSelected,
  FirestormState,
  Immolation,
  ReplaceEligibleDrivers,
  DriverKillAftermath,
  Detonation,
  SendPlanes,
  KillCargoPassengers,
  RubbleSwitch,
  PointerExpired,
  RecheckOwnedSupers,
  DeployMcv,
  Fire,
};

inline constexpr std::size_t kCallFollowUpKindCount = static_cast<std::size_t>(CallFollowUpKind::Fire) + 1;

// A cell of a follow-up.
struct FollowUpCell {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  friend bool operator==(const FollowUpCell&, const FollowUpCell&) = default;
};

// A target: 0 an object, 1 a cell, 2 none.
struct FollowUpTarget {
  std::uint8_t kind = 2;
  std::uint64_t object = 0;
  FollowUpCell cell;
  friend bool operator==(const FollowUpTarget&, const FollowUpTarget&) = default;
};

// A destination: 0 a cell, 1 an object, 2 none.
struct FollowUpDestination {
  std::uint8_t kind = 2;
  FollowUpCell cell;
  std::uint64_t object = 0;
  friend bool operator==(const FollowUpDestination&, const FollowUpDestination&) = default;

  static FollowUpDestination of(const std::optional<components::NavTargetRef>& target);
  std::optional<components::NavTargetRef> nav_target() const;
};

// The fields of the kinds that carry them; a kind whose fields are not
// carried is recorded as it was left and does nothing when applied.
namespace payload {
struct None {
  friend bool operator==(const None&, const None&) = default;
};
// The one object a kind names.
struct Object {
  std::uint64_t object = 0;
  friend bool operator==(const Object&, const Object&) = default;
};
// Two objects, both acted on (a building and its attacker).
struct Pair {
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  friend bool operator==(const Pair&, const Pair&) = default;
};
struct Target {
  FollowUpTarget target;
  std::uint64_t object = 0;
  bool flag = false;
  friend bool operator==(const Target&, const Target&) = default;
};
struct Destination {
  FollowUpDestination destination;
  std::uint64_t object = 0;
  bool flag = false;
  friend bool operator==(const Destination&, const Destination&) = default;
};
struct House {
  std::uint32_t house = 0;
  friend bool operator==(const House&, const House&) = default;
};
struct Cell {
  FollowUpCell cell;
  friend bool operator==(const Cell&, const Cell&) = default;
};
struct FailedWalkTail {
  std::uint64_t object = 0;
  locomotion::walk_world::FailedWalkStage stage{};
  friend bool operator==(const FailedWalkTail&, const FailedWalkTail&) = default;
};
// A deferred removal: the teardown kind and its object.
struct Teardown {
  std::int32_t kind = 0;
  std::uint64_t object = 0;
  friend bool operator==(const Teardown&, const Teardown&) = default;
};
// A bullet spawn: the weapon's interned name, the source value and the
// spawn record's projectile.
struct Bullet {
  intern::InternedId weapon;
  std::uint64_t source = 0;
  std::uint64_t record = 0;
  friend bool operator==(const Bullet&, const Bullet&) = default;
};
// The second half of an EMP recovery: the object, the base-defence state
// to put back, the recovery mission and whether its sparkle retires.
struct EmpRecovery {
  std::uint64_t object = 0;
  std::optional<combat::base_defense_response::BaseDefenseResponseState> stash;
  std::int32_t mission = 0;
  bool retire = false;
  friend bool operator==(const EmpRecovery&, const EmpRecovery&) = default;
};
}  // namespace payload

using FollowUpPayload =
    std::variant<payload::None, payload::Object, payload::Pair, payload::Target, payload::Destination, payload::House,
                 payload::Cell, payload::FailedWalkTail, payload::Teardown, payload::Bullet, payload::EmpRecovery>;

// The objects a follow-up acts on: the first, and an optional second.
struct ActedOn {
  std::uint64_t object = 0;
  std::optional<std::uint64_t> second;
  friend bool operator==(const ActedOn&, const ActedOn&) = default;
};

// One follow-up.
struct CallFollowUp {
  CallFollowUpKind kind{};
  FollowUpPayload payload;
  friend bool operator==(const CallFollowUp&, const CallFollowUp&) = default;

  // The object or objects the follow-up acts on; none for a kind that acts
  // on nothing, and for a kind whose fields are not carried.
  std::optional<ActedOn> acted_on() const;
};

// Whether each acted-on object lived when the follow-up entered the applying
// queue.
struct LeftAlive {
  bool first = false;
  bool second = false;
  friend bool operator==(const LeftAlive&, const LeftAlive&) = default;
};

// The applying queue and the most entries its storage has held (a deque
// keeps no capacity figure of its own).
struct ApplyingQueue {
  std::deque<std::pair<CallFollowUp, LeftAlive>> entries;
  std::size_t capacity = 0;
};

// Stored, active, and either alive or crashing: a crashing object with
// health 0 lives until it is removed.
bool lives(const entity_store::EntityStore& entities, std::uint64_t object);

// Whether a follow-up taken from the applying queue is dropped: an object it
// named lived when it entered the queue and no longer lives.
bool dropped(const entity_store::EntityStore& entities, const CallFollowUp& follow_up, LeftAlive alive);

class CallFollowUps {
 public:
  // Appends in call order; nothing is merged or reordered.
  void push(CallFollowUp follow_up) { left_.push_back(std::move(follow_up)); }
  void null_destination(std::uint64_t object);
  void idle(std::uint64_t object);
  // Appends a Bullet follow-up under the weapon's interned id, adding the
  // name to the interner when it is new; names differing in case share one
  // id.
  void admit_bullet(intern::StringInterner& interner, std::string_view weapon, std::uint64_t source,
                    std::uint64_t record);

  const std::vector<CallFollowUp>& left() const { return left_; }
  bool empty() const { return left_.empty(); }
  std::size_t size() const { return left_.size(); }
  // The capacity of the kept applying storage.
  std::size_t applying_capacity() const { return applying_.capacity; }

  // Starts an application: the kept storage, filled with everything left,
  // in order, with its LeftAlive flags; `left` is empty after.
  ApplyingQueue begin_applying(const entity_store::EntityStore& entities);
  // Puts what was left meanwhile at the front of a running application's
  // queue, in the order it was left.
  void move_to_front_of(const entity_store::EntityStore& entities, ApplyingQueue& queue);
  // Gives an emptied queue's storage back; the larger storage is kept.
  void give_back(ApplyingQueue queue);
  // Drops what was left without applying it (a run that ended early).
  void discard_left() { left_.clear(); }

 private:
  std::vector<CallFollowUp> left_;
  ApplyingQueue applying_;
};

// A discovery: kind 0 needs the id to be known to the store; any other
// kind needs the object placed (active and out of limbo).
struct DiscoveryFollowUp {
  std::uint8_t kind = 0;
  std::uint64_t object = 0;
  friend bool operator==(const DiscoveryFollowUp&, const DiscoveryFollowUp&) = default;

  bool still_applies(const entity_store::EntityStore& entities) const;
};

}  // namespace sim::world::follow_ups
