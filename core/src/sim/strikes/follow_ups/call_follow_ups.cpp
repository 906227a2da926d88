/*
 * Collects the effects that calls leave and hands them over as a queue whose entries remember
 * which of their objects lived on entry. acted_on() names the objects from kind and payload,
 * left_alive() samples them when an entry joins the queue, and dropped() compares that sample with
 * the present state before the entry is applied. begin_applying() opens a run, move_to_front_of()
 * feeds it after an effect, and give_back() ends it so the storage can be reused.
 */
#include "sim/strikes/follow_ups/call_follow_ups.h"

#include <algorithm>
#include <array>
#include <string>

#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "util/overloaded.h"

namespace sim::world::follow_ups {
namespace {

using K = CallFollowUpKind;

// The kinds that act on the one object they name; the rest of the kinds that
// carry an object (tails, teams' removals, raid counters) act on nothing.
constexpr std::array kActsOnObject = {
    K::DestroyStoppedMover,
    K::QueueMission,
    K::ClearFootNavCom,
    K::FlyPowerOff,
    K::InfantryDeploy,
    K::PickupCrate,
    K::Select,
    K::Scatter,
    K::Idle,
    K::SetMissionHandlerState,
    K::NullDestination,
    K::Stun,
    K::ResetLiveSlaves,
    K::Limbo,
    K::Deactivate,
    K::Reactivate,
    K::ReactivateTail,
    K::ChangeOwner,
    K::DepartCargoHead,
    K::TeamAddMember,
    K::TeamJoinMember,
    K::AssignMission,
    K::SetMissionDispatchTimer,
    K::CommenceMission,
    K::MarkTargetAssigned,
    K::StopOrTakeNextWaypoint,
    K::ParasiteExit,
    K::ReleaseSellDestroy,
    K::ResetOrdersToGuard,
    K::RegisterOpenToppedPassenger,
    K::SetBuildingStuffEnabled,
    K::ReleaseLocomotor,
    K::PopNavQueueFront,
    K::AdvanceNavigationList,
    K::StopDriver,
    K::FindPathFailureTail,
    K::CloakFieldEntry,
    K::SellBack,
    K::Immolation,
    K::DriverKillAftermath,
};

constexpr bool acts_on_object(CallFollowUpKind kind) {
  for (const CallFollowUpKind k : kActsOnObject) {
    if (k == kind) return true;
  }
  return false;
}

// Teardown kinds whose object is acted on.
constexpr std::int32_t kTeardownActedOnA = 3;
constexpr std::int32_t kTeardownActedOnB = 10;

// A true flag means the object lived on entry and its later death drops the follow-up; a false one
// leaves that object untested. An object already dead here thus does not stop its follow-up from
// being applied.
LeftAlive left_alive(const entity_store::EntityStore& entities, const CallFollowUp& follow_up, std::size_t position) {
  // The first of a batch is applied next: nothing can kill its object first.
  if (position == 0) return {};
  const std::optional<ActedOn> acted = follow_up.acted_on();
  if (!acted) return {};
  return {lives(entities, acted->object), acted->second && lives(entities, *acted->second)};
}

}  // namespace

// Here 0 is a cell and 1 an object, the reverse of FollowUpTarget, so the two kind numbers can't
// be swapped. Without a target the default kind 2, none, is returned.
FollowUpDestination FollowUpDestination::of(const std::optional<components::NavTargetRef>& target) {
  if (!target) return {};
  if (const auto* cell = std::get_if<components::NavTargetRef::Cell>(&target->value)) {
    return {0, {cell->rx, cell->ry}, 0};
  }
  return {1, {}, std::get<components::NavTargetRef::Object>(target->value).id};
}

std::optional<components::NavTargetRef> FollowUpDestination::nav_target() const {
  switch (kind) {
    case 0:
      return components::NavTargetRef::cell(cell.x, cell.y);
    case 1:
      return components::NavTargetRef::object(object);
    default:
      return std::nullopt;
  }
}

// The payload's type picks the branch and the kind decides within it, since kinds that act on
// nothing can share a payload type. SetDestination on object 5 towards object 7 gives {5, 7};
// towards a cell it gives 5 alone.
std::optional<ActedOn> CallFollowUp::acted_on() const {
  const CallFollowUpKind k = kind;
  return std::visit(
      util::overloaded::Overloaded{
          [k](const payload::Object& p) -> std::optional<ActedOn> {
            if (!acts_on_object(k)) return std::nullopt;
            return ActedOn{p.object, std::nullopt};
          },
          [k](const payload::Pair& p) -> std::optional<ActedOn> {
            if (k != K::BuildingRetaliation) return std::nullopt;
            return ActedOn{p.first, p.second};
          },
          [k](const payload::Target& p) -> std::optional<ActedOn> {
            if (k != K::SetTarget && k != K::SetArchiveTarget) return std::nullopt;
            return ActedOn{p.object, p.target.kind == 0 ? std::optional(p.target.object) : std::nullopt};
          },
          [k](const payload::Destination& p) -> std::optional<ActedOn> {
            if (k != K::AircraftDestination && k != K::SetDestination && k != K::UnitDestination) return std::nullopt;
            // A UnitDestination of none reports no object, so it is applied even when the unit
            // died after it was queued.
            if (k == K::UnitDestination && p.destination.kind == 2) return std::nullopt;
            return ActedOn{p.object, p.destination.kind == 1 ? std::optional(p.destination.object) : std::nullopt};
          },
          [k](const payload::Teardown& p) -> std::optional<ActedOn> {
            if (k != K::Teardown || (p.kind != kTeardownActedOnA && p.kind != kTeardownActedOnB)) return std::nullopt;
            return ActedOn{p.object, std::nullopt};
          },
          [](const auto&) -> std::optional<ActedOn> { return std::nullopt; },
      },
      payload);
}

bool lives(const entity_store::EntityStore& entities, std::uint64_t object) {
  const game_entity::GameEntity* e = entities.get(object);
  return e != nullptr && e->is_active() && (e->is_alive() || e->crash.is_crashing());
}

// Flags {true, false} with the second object dead keep the follow-up; {true, true} drop it once
// either has died.
bool dropped(const entity_store::EntityStore& entities, const CallFollowUp& follow_up, LeftAlive alive) {
  if (!alive.first && !alive.second) return false;
  const std::optional<ActedOn> acted = follow_up.acted_on();
  if (!acted) return false;
  if (alive.first && !lives(entities, acted->object)) return true;
  return alive.second && acted->second && !lives(entities, *acted->second);
}

void CallFollowUps::null_destination(std::uint64_t object) {
  push({CallFollowUpKind::NullDestination, payload::Object{object}});
}

void CallFollowUps::idle(std::uint64_t object) { push({CallFollowUpKind::Idle, payload::Object{object}}); }

void CallFollowUps::admit_bullet(intern::StringInterner& interner, std::string_view weapon, std::uint64_t source,
                                 std::uint64_t record) {
  // The lookup comes first so that a std::string is built just for a name the interner lacks.
  const std::optional<intern::InternedId> known = interner.get(weapon);
  const intern::InternedId id = known ? *known : interner.push(std::string(weapon));
  push({CallFollowUpKind::Bullet, payload::Bullet{id, source, record}});
}

// Moves the kept storage out and leaves an empty one, so a nested run started by an effect works
// on its own queue and not on the running one's entries.
ApplyingQueue CallFollowUps::begin_applying(const entity_store::EntityStore& entities) {
  ApplyingQueue queue = std::move(applying_);
  applying_ = {};
  std::vector<CallFollowUp> batch = std::move(left_);
  left_ = {};
  for (std::size_t i = 0; i < batch.size(); ++i) {
    const LeftAlive alive = left_alive(entities, batch[i], i);
    queue.entries.emplace_back(std::move(batch[i]), alive);
  }
  // The batch's vector keeps its capacity for what the calls leave next.
  batch.clear();
  left_ = std::move(batch);
  queue.capacity = std::max(queue.capacity, queue.entries.size());
  return queue;
}

void CallFollowUps::move_to_front_of(const entity_store::EntityStore& entities, ApplyingQueue& queue) {
  if (left_.empty()) return;
  // Walks backwards because each emplace_front goes ahead of the last: with A, B left and C
  // queued, B then A are put in front, giving A, B, C.
  for (std::size_t i = left_.size(); i-- > 0;) {
    const LeftAlive alive = left_alive(entities, left_[i], i);
    queue.entries.emplace_front(std::move(left_[i]), alive);
  }
  left_.clear();
  queue.capacity = std::max(queue.capacity, queue.entries.size());
}

// A nested run gives back before the outer one does. If it peaked at 5 entries and the outer at 3,
// the outer's storage is let go; a tie also keeps what is already held.
void CallFollowUps::give_back(ApplyingQueue queue) {
  if (queue.capacity <= applying_.capacity) return;
  queue.entries.clear();
  applying_ = std::move(queue);
}

// Kind 0 accepts an object in limbo or no longer alive as long as the store has it.
bool DiscoveryFollowUp::still_applies(const entity_store::EntityStore& entities) const {
  if (kind == 0) return entities.contains(object);
  const game_entity::GameEntity* e = entities.get(object);
  return e != nullptr && e->lifecycle.object_alive && !e->in_limbo();
}

}  // namespace sim::world::follow_ups
