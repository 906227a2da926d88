/*
 * Replaces an object's current mission with another while saving what it was doing, and gives the
 * saved mission back later. Both override forms share override_slots, which runs the preflight and
 * then writes the mission slots and the saved target and destination. They differ in what follows:
 * one runs the setters at once, the other appends them to the caller's list, which
 * apply_setter_follow_ups works off later. Restore reads the saved values, runs its own preflight
 * and calls the setters directly. The attack helpers at the end build on the deferred form.
 */
#include "sim/mission/override.h"

#include "rules/mission_data.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/navcom.h"
#include "sim/world/simulation.h"
#include "util/panic.h"

namespace sim::mission::override_restore {
namespace {

using authority::AuthorityResult;
using authority::MissionAuthorityError;
using effects::DestinationOnly;
using effects::TargetAndDestination;
using effects::TargetOnly;
using game_entity::GameEntity;
using map::entities::EntityCategory;
using rules::mission_data::MissionType;

constexpr std::int32_t id_of(MissionType type) { return static_cast<std::int32_t>(type); }

// A structure's change has no destination, so its preflight tests the target alone and a
// destination in the request is ignored.
RepresentedChange change_for(const GameEntity& e, const Target& target, const Destination& destination) {
  if (e.category == EntityCategory::Structure) return TargetOnly{target};
  return TargetAndDestination{target, destination};
}

enum class Outcome : std::uint8_t { Refused, Structure, Other };

// Steps 1 to 7 of the override: the slots and the saved target and
// destination.
AuthorityResult<Outcome> override_slots(world::Simulation& world, const RepresentedConcreteMissionEffects& effects,
                                        std::uint64_t id, const MissionOverride& request) {
  const GameEntity* r = world.substrate.store.get(id);
  if (r == nullptr) return std::unexpected(MissionAuthorityError::missing_receiver(id));
  // A refusal by the lock is an ordinary outcome, not an error. It is tested before the preflight,
  // so a refused request returns false even if its target could not have been applied.
  if (authority::aircraft_lock_refuses(*r, request.mission)) return Outcome::Refused;
  // Nothing has been written up to here. A failed preflight therefore leaves the missions, the
  // target and the saved values as they were.
  if (auto passed = effects.preflight(world, id, change_for(*r, request.target, request.destination)); !passed) {
    return std::unexpected(passed.error());
  }
  GameEntity* e = world.substrate.store.get_mut(id);
  if (e == nullptr) util::invariant_failed("preflight cannot remove receiver");
  const bool structure = e->category == EntityCategory::Structure;
  // The overflow is also rewritten when there is no current destination but an overflow exists:
  // the empty value must replace a destination saved by an earlier override, or restore would
  // bring back the older one. With neither present there is nothing to save and no overflow is
  // created.
  if (!structure && (e->navigation.nav_com.has_value() || e->navigation.has_overflow())) {
    movement::navcom::NavOverflow overflow = e->navigation.overflow();
    overflow.suspended_nav_com = e->navigation.nav_com;
    e->navigation.store_overflow(std::move(overflow));
  }
  e->names_unread = true;
  // The target is saved here, before a setter replaces it, and even when the mission slots below
  // stay as they are.
  e->seldom->suspended_attack_target.value = e->attack_target.target;
  MissionCom& m = e->mission;
  // Two cases keep their mission: Selling against any request, and Deliberate against Guard. Only
  // the slots are spared; the outcome is still Structure or Other, so the callers go on to the
  // target and destination setters.
  const bool selling = m.current == id_of(MissionType::Selling);
  const bool deliberate = m.current == id_of(MissionType::Deliberate) && request.mission == id_of(MissionType::Guard);
  if (!selling && !deliberate) {
    // A queued mission is saved in preference to the running one. With current 5, queued 7 and a
    // request for 1, suspended becomes 7 and current becomes 1, so a later restore returns to 7
    // and not to 5. With nothing queued, 5 is saved.
    m.suspended = m.queued != authority::kNoMission ? m.queued : m.current;
    m.current = request.mission;
    m.movement_bypass_latch = 0;
  }
  return structure ? Outcome::Structure : Outcome::Other;
}

// Gives false both for a missing receiver and for a refusal by the aircraft lock. Any other error
// means the receiver exists but its preflight failed, which callers treat as impossible, so it
// stops with their sentence.
bool attack_override(world::Simulation& world, const RepresentedConcreteMissionEffects& effects,
                     SetterFollowUps& follow_ups, std::uint64_t id, const Target& target, const char* sentence) {
  auto applied = leave_mission_override_represented(world, effects, follow_ups, id,
                                                    MissionOverride{target, std::nullopt, id_of(MissionType::Attack)});
  if (!applied) {
    if (applied.error().kind == MissionAuthorityError::Kind::MissingReceiver) return false;
    util::invariant_failed(sentence);
  }
  return *applied;
}

}  // namespace

AuthorityResult<> preflight_represented(const world::Simulation& world,
                                        const RepresentedConcreteMissionEffects& effects, std::uint64_t id,
                                        const RepresentedChange& change) {
  // The store is asked first, so a missing receiver is reported as such whatever the effects' own
  // preflight would answer.
  if (!world.substrate.store.contains(id)) return std::unexpected(MissionAuthorityError::missing_receiver(id));
  return effects.preflight(world, id, change);
}

AuthorityResult<> preflight_destination(const world::Simulation& world,
                                        const RepresentedConcreteMissionEffects& effects, std::uint64_t id,
                                        const Destination& destination) {
  return preflight_represented(world, effects, id, DestinationOnly{destination});
}

AuthorityResult<> leave_target_represented(const world::Simulation& world,
                                           const RepresentedConcreteMissionEffects& effects,
                                           SetterFollowUps& follow_ups, std::uint64_t id, const Target& target,
                                           bool flag) {
  // A failed preflight is returned before anything is appended, so the caller's list holds no
  // entry for a change that was already impossible.
  if (auto passed = preflight_represented(world, effects, id, TargetOnly{target}); !passed) return passed;
  follow_ups.push_back({SetterFollowUp::Kind::Target, id, target, std::nullopt, flag});
  return {};
}

AuthorityResult<> leave_destination_represented(const world::Simulation& world,
                                                const RepresentedConcreteMissionEffects& effects,
                                                SetterFollowUps& follow_ups, std::uint64_t id,
                                                const Destination& destination, bool flag) {
  if (auto passed = preflight_represented(world, effects, id, DestinationOnly{destination}); !passed) return passed;
  follow_ups.push_back({SetterFollowUp::Kind::Destination, id, std::nullopt, destination, flag});
  return {};
}

void apply_setter_follow_ups(world::Simulation& world, const RepresentedConcreteMissionEffects& effects,
                             SetterFollowUps& follow_ups) {
  // A setter may leave follow-ups of its own; they run after the earlier ones.
  for (std::size_t i = 0; i < follow_ups.size(); ++i) {
    // The entry is copied because a setter that appends to the list can make the vector
    // reallocate, which would leave a reference dangling. The loop goes by index and reads the
    // size anew for the same reason.
    const SetterFollowUp f = follow_ups[i];
    if (f.kind == SetterFollowUp::Kind::ClearArchive) {
      if (GameEntity* e = world.substrate.store.get_mut(f.receiver)) {
        e->names_unread = true;
        e->seldom->base_defense_response.archive_target.reset();
      }
    } else if (f.kind == SetterFollowUp::Kind::QueueMission) {
      (void)authority::mission_queue_exact(world, effects.rules, f.receiver, f.mission, true,
                                           world.session.binary_frame);
    } else if (f.kind == SetterFollowUp::Kind::Target) {
      // The check made when the entry was recorded may no longer hold, since earlier entries have
      // run and the receiver or the target may be gone.
      if (preflight_represented(world, effects, f.receiver, TargetOnly{f.target})) {
        effects.apply_target(world, f.receiver, f.target);
      }
    } else {
      // The flag travels inside the effects object, not as an argument of the setter, so each
      // destination entry gets its own effects with the same rules and setters.
      const RepresentedConcreteMissionEffects with_flag{effects.rules, effects.setters, f.flag};
      if (preflight_represented(world, with_flag, f.receiver, DestinationOnly{f.destination})) {
        with_flag.apply_destination(world, f.receiver, f.destination);
      }
    }
  }
  // Cleared only after the loop, when entries added during it have run too. A caller can then
  // reuse the list without applying anything twice.
  follow_ups.clear();
}

AuthorityResult<bool> mission_override_exact_with_effects(world::Simulation& world,
                                                          const RepresentedConcreteMissionEffects& effects,
                                                          std::uint64_t id, const MissionOverride& request) {
  auto outcome = override_slots(world, effects, id, request);
  if (!outcome) return std::unexpected(outcome.error());
  if (*outcome == Outcome::Refused) return false;
  effects.apply_target(world, id, request.target);
  // Looked up again because the target setter has run since the slots were written. A structure is
  // finished here, as it has no destination to set.
  const GameEntity* r = world.substrate.store.get(id);
  if (r != nullptr && r->category == EntityCategory::Structure) return true;
  effects.apply_destination(world, id, request.destination);
  return true;
}

AuthorityResult<bool> leave_mission_override_represented(world::Simulation& world,
                                                         const RepresentedConcreteMissionEffects& effects,
                                                         SetterFollowUps& follow_ups, std::uint64_t id,
                                                         const MissionOverride& request) {
  auto outcome = override_slots(world, effects, id, request);
  if (!outcome) return std::unexpected(outcome.error());
  if (*outcome == Outcome::Refused) return false;
  // On return the mission slots have already changed and only the setters are outstanding. The
  // target goes in before the destination, the same order in which the immediate form runs them.
  follow_ups.push_back({SetterFollowUp::Kind::Target, id, request.target, std::nullopt, false});
  if (*outcome != Outcome::Structure) {
    follow_ups.push_back({SetterFollowUp::Kind::Destination, id, std::nullopt, request.destination, false});
  }
  return true;
}

AuthorityResult<bool> mission_restore_exact_with_effects(world::Simulation& world,
                                                         const RepresentedConcreteMissionEffects& effects,
                                                         std::uint64_t id) {
  const GameEntity* r = world.substrate.store.get(id);
  if (r == nullptr) return std::unexpected(MissionAuthorityError::missing_receiver(id));
  // Nothing suspended is an ordinary false, decided before the preflight and without any write.
  if (r->mission.suspended == authority::kNoMission) return false;
  // Both saved values are copied out before the setters run, so what the setters do to the entity
  // cannot change what is restored.
  const Target target = r->seldom->suspended_attack_target.value;
  const Destination destination = r->navigation.suspended_nav_com();
  // The check precedes the slot changes: on an error the suspended mission is still in its slot
  // and the restore can be tried again.
  if (auto passed = effects.preflight(world, id, change_for(*r, target, destination)); !passed) {
    return std::unexpected(passed.error());
  }
  GameEntity* e = world.substrate.store.get_mut(id);
  if (e == nullptr) util::invariant_failed("preflight cannot remove receiver");
  // The suspended mission must be moved before its slot is emptied. With current 1 and suspended
  // 7, current becomes 7 and suspended none, so a second restore returns false.
  e->mission.current = e->mission.suspended;
  e->mission.suspended = authority::kNoMission;
  e->mission.movement_bypass_latch = 0;
  // Read before the setters, because the pointer is not used again once they have run.
  const bool structure = e->category == EntityCategory::Structure;
  effects.apply_target(world, id, target);
  if (!structure) {
    // The result tells whether the destination went through the setter. If a real destination did
    // not, the entity is marked so that the setter is still known to be due; an empty destination
    // needs no mark. The entity is fetched anew and may be gone by then.
    const bool through_setter = effects.apply_destination(world, id, destination);
    if (destination && !through_setter) {
      if (GameEntity* again = world.substrate.store.get_mut(id)) again->navigation.pending_destination_setter = true;
    }
  }
  return true;
}

bool override_mission_on_damage_response(world::Simulation& world, const RepresentedConcreteMissionEffects& effects,
                                         SetterFollowUps& follow_ups, std::uint64_t receiver, std::uint64_t attacker) {
  // An attacker that has already left the store gives no retaliation, and checking it here keeps
  // that ordinary case away from the hard stop in attack_override.
  if (!world.substrate.store.contains(receiver) || !world.substrate.store.contains(attacker)) return false;
  return attack_override(world, effects, follow_ups, receiver, combat::attack_target::EntityTarget{attacker},
                         "present represented retaliation receiver has concrete setters");
}

bool mission_override_movement_blocker(world::Simulation& world, const RepresentedConcreteMissionEffects& effects,
                                       SetterFollowUps& follow_ups, std::uint64_t id, const Target& target) {
  // Only the receiver is checked here. The target may be a cell as well as an entity, so it is
  // left to the preflight.
  if (!world.substrate.store.contains(id)) return false;
  return attack_override(world, effects, follow_ups, id, target,
                         "present represented blocker receiver has concrete setters");
}

}  // namespace sim::mission::override_restore
