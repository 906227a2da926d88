/*
 * Gives objects new orders and carries attack-move orders through to their end. An attack-move is
 * stored in the entity's mega_mission record, while the mission actually queued is a plain Move or
 * Attack. foot_assign_target_command writes that record when a command comes in through
 * queue_megamission, foot_arrival_step reads it to decide what to do about targets, and
 * foot_refresh_mega_mission queues the order again or drops the record. The guard functions stop
 * an object instead, either by queueing Guard or by writing it straight into the mission slots.
 * Target and destination changes mostly go to the caller's follow-up list.
 */
#include "sim/mission/retasking.h"

#include <fmt/format.h>

#include "rules/mission_data.h"
#include "rules/ruleset/rule_set.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/navcom.h"
#include "sim/mission/authority.h"
#include "sim/mission/type_of.h"
#include "sim/world/simulation.h"
#include "util/log.h"

namespace sim::mission::retasking {
namespace {

using combat::attack_target::CellTarget;
using combat::attack_target::EntityTarget;
using game_entity::GameEntity;
using map::entities::EntityCategory;
using rules::mission_data::MissionType;

// Commands carry a mission as an unsigned 16-bit number and the mission record as a signed 32-bit
// one, so comparisons use the helper that matches their side.
constexpr std::uint16_t command_id(MissionType type) { return static_cast<std::uint16_t>(type); }
constexpr std::int32_t id_of(MissionType type) { return static_cast<std::int32_t>(type); }

// A command's 16-bit mission: 255 (or anything above 31) is none.
constexpr std::int32_t mission_of(std::uint16_t mission) {
  return mission <= 31 ? static_cast<std::int32_t>(mission) : authority::kNoMission;
}

std::uint32_t frame_of(const world::Simulation& world) { return world.session.binary_frame; }

std::string target_text(const TargetKind& target) {
  if (const auto* e = std::get_if<EntityTarget>(&target)) return fmt::format("Entity({})", e->id);
  const auto& c = std::get<CellTarget>(target);
  return fmt::format("Cell({}, {})", c.x, c.y);
}

// Keeps the kind of the target: an entity becomes an object reference that names its id, a cell
// becomes fixed coordinates.
std::optional<components::NavTargetRef> as_destination(const TargetKind& target) {
  if (const auto* e = std::get_if<EntityTarget>(&target)) return components::NavTargetRef::object(e->id);
  const auto& c = std::get<CellTarget>(target);
  return components::NavTargetRef::cell(c.x, c.y);
}

void clear_mega_mission(GameEntity& e) { e.seldom->mega_mission = MegaMission{}; }

// The two halves take effect at different times: the destination is nulled at once, the target
// only when the caller applies the follow-ups. If the preflight fails, the target is left alone
// and no error is reported.
void null_destination_and_target(world::Simulation& world,
                                 const override_restore::RepresentedConcreteMissionEffects& effects,
                                 override_restore::SetterFollowUps& follow_ups, std::uint64_t id) {
  if (world.substrate.store.contains(id)) effects.setters.assign_null_destination(world, id);
  if (effects.preflight(world, id, effects::TargetOnly{})) {
    follow_ups.push_back({override_restore::SetterFollowUp::Kind::Target, id, std::nullopt, std::nullopt, false});
  }
}

}  // namespace

MegaMission mega_mission(const world::Simulation& world, std::uint64_t id) {
  const GameEntity* e = world.substrate.store.get(id);
  // The record is returned by value, so changing the result does not change the entity. A missing
  // entity gives a default record.
  return e != nullptr ? e->seldom->mega_mission : MegaMission{};
}

std::vector<std::uint64_t> referenced_ids(const MegaMission& record) {
  std::vector<std::uint64_t> ids;
  // Destination first, then target. Cells and empty slots add nothing, and an entity named in both
  // slots is listed twice.
  for (const auto* slot : {&record.destination, &record.target}) {
    if (*slot) {
      if (const auto* e = std::get_if<EntityTarget>(&**slot)) ids.push_back(e->id);
    }
  }
  return ids;
}

bool techno_can_attack_move(const world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) return false;
  const auto* type = mission::type_of(world, rules, *e);
  return type != nullptr && type->can_attack_move();
}

std::uint16_t foot_assign_target_command(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                         std::uint64_t id, std::uint16_t mission,
                                         const std::optional<TargetKind>& target,
                                         const std::optional<TargetKind>& destination) {
  GameEntity* e = world.substrate.store.get_mut(id);
  // Structures and missing entities keep no attack-move record, so the command passes through
  // unchanged.
  if (e == nullptr || e->category == EntityCategory::Structure) return mission;
  // Any other order ends a running attack-move. Without this, foot_refresh_mega_mission could
  // later pull the object back to the old goal.
  if (mission != command_id(MissionType::AttackMove)) {
    clear_mega_mission(*e);
    return mission;
  }
  // An object that cannot attack-move gets the nearest plain order: Attack if a target was given,
  // otherwise Move.
  if (!techno_can_attack_move(world, rules, id)) {
    return target ? command_id(MissionType::Attack) : command_id(MissionType::Move);
  }
  // A destination wins over a target when the command has both. If the chosen entity has left the
  // store, the slot is stored empty, but the branches below test the arguments and not this value.
  // An attack-move to vanished entity 9 thus still returns Move, with no destination in the
  // record.
  std::optional<TargetKind> chosen = destination ? destination : target;
  if (chosen) {
    if (const auto* object = std::get_if<EntityTarget>(&*chosen);
        object && !world.substrate.store.contains(object->id)) {
      chosen.reset();
    }
  }
  MegaMission& record = e->seldom->mega_mission;
  e->names_unread = true;
  record.attack_move = true;
  record.have_attack_move_target = false;
  if (destination) {
    record.destination = chosen;
    return command_id(MissionType::Move);
  }
  if (target) {
    record.target = chosen;
    return command_id(MissionType::Attack);
  }
  // With neither a target nor a destination there is nothing to resume, so the flags set just
  // above are dropped again and AttackMove is returned as it came.
  clear_mega_mission(*e);
  return command_id(MissionType::AttackMove);
}

void queue_megamission(world::Simulation& world, const rules::ruleset::RuleSet& rules, RetaskingNeighbours& neighbours,
                       std::uint64_t id, std::uint16_t mission, const std::optional<TargetKind>& target,
                       const std::optional<TargetKind>& destination) {
  // From here on two missions are in play. `queued` is what goes into the queue and may turn from
  // AttackMove into Move or Attack, while the tests further down keep asking for the mission that
  // was commanded.
  std::uint16_t queued = mission;
  if (const GameEntity* e = world.substrate.store.get(id)) {
    const bool tethered = e->seldom->tether.partner.has_value();
    std::optional<std::uint64_t> contact;
    if (e->seldom->radio_contacts.is_present() && !e->seldom->radio_contacts->slots.empty())
      contact = e->seldom->radio_contacts->slots.front();
    // An untethered object always lets go of its first radio contact. A tethered one does so only
    // if that contact is a living structure whose type has dock_unload; tethered without a
    // contact, or to anything else, it keeps both the link and the tether.
    bool release = !tethered;
    if (tethered && contact) {
      const GameEntity* dock = world.substrate.store.get(*contact);
      const auto* type = dock != nullptr ? mission::type_of(world, rules, *dock) : nullptr;
      release = dock != nullptr && dock->category == EntityCategory::Structure && dock->is_object_alive() &&
                type != nullptr && type->building_services.dock_unload;
    }
    if (release) {
      // The contact is told before the tether is cut. The entity is then fetched again, because
      // the neighbours were handed the world in between.
      if (contact) neighbours.transmit(world, id, *contact, kRadioOverAndOut);
      if (tethered) {
        if (GameEntity* w = world.substrate.store.get_mut(id)) w->seldom->tether.partner.reset();
      }
    }
    if (GameEntity* w = world.substrate.store.get_mut(id)) w->pending_entry.id.reset();
    const GameEntity* now = world.substrate.store.get(id);
    // An Unload order leaves the object in its team; other orders take it out, so that the team no
    // longer directs an object with orders of its own.
    if (now != nullptr && mission != command_id(MissionType::Unload) && now->category != EntityCategory::Structure &&
        neighbours.in_team(world, id)) {
      neighbours.team_remove_member(world, id);
    }
    queued = foot_assign_target_command(world, rules, id, mission, target, destination);
  }
  // A new Harvest order ends an unload in progress on the miner.
  if (mission == command_id(MissionType::Harvest)) {
    if (GameEntity* w = world.substrate.store.get_mut(id); w != nullptr && w->miner) {
      w->miner->unload_active = false;
    }
  }
  // A failure to queue is only logged. The clearing below happens either way, so the old saved
  // orders are gone even if the new mission was not accepted.
  if (auto done = authority::mission_queue_exact(world, rules, id, mission_of(queued), false, frame_of(world)); !done) {
    util::log::debug("tilmark_core::sim::mission::mega_mission", "mega mission not queued: {}", done.error().message());
  }
  GameEntity* e = world.substrate.store.get_mut(id);
  if (e == nullptr) return;
  // The target saved by an override belongs to the old orders. It is dropped here, and the saved
  // destination just below, so that a later restore cannot bring them back.
  e->seldom->suspended_attack_target.value.reset();
  const bool structure = e->category == EntityCategory::Structure;
  if (!structure && e->navigation.has_overflow()) {
    movement::navcom::NavOverflow overflow = e->navigation.overflow();
    overflow.suspended_nav_com.reset();
    e->navigation.store_overflow(std::move(overflow));
  }
  // AreaGuard keeps the archive target and the navigation list. Structures end here too, as the
  // rest concerns movement.
  if (mission == command_id(MissionType::AreaGuard) || structure) return;
  e->names_unread = true;
  e->seldom->base_defense_response.archive_target.reset();
  // The overflow is read again and not reused from above, so this store keeps the suspended
  // destination cleared.
  if (e->navigation.has_overflow()) {
    movement::navcom::NavOverflow overflow = e->navigation.overflow();
    overflow.nav_list.clear();
    e->navigation.store_overflow(std::move(overflow));
  }
}

void queue_guard_orders(world::Simulation& world, const override_restore::RepresentedConcreteMissionEffects& effects,
                        override_restore::SetterFollowUps& follow_ups, std::uint64_t id) {
  null_destination_and_target(world, effects, follow_ups, id);
  using Kind = override_restore::SetterFollowUp::Kind;
  // These entries run after the target entry, in this order: the old target and archive target are
  // gone by the time Guard is queued. Only the destination has changed when this function returns.
  follow_ups.push_back({Kind::ClearArchive, id, std::nullopt, std::nullopt, false});
  follow_ups.push_back({Kind::QueueMission, id, std::nullopt, std::nullopt, false, id_of(MissionType::Guard)});
}

void reset_orders_to_guard(world::Simulation& world, const override_restore::RepresentedConcreteMissionEffects& effects,
                           override_restore::SetterFollowUps& follow_ups, std::uint64_t id) {
  null_destination_and_target(world, effects, follow_ups, id);
  GameEntity* e = world.substrate.store.get_mut(id);
  if (e == nullptr) return;
  e->names_unread = true;
  e->seldom->base_defense_response.archive_target.reset();
  // The lock and the Deliberate test protect the mission slots only. The destination and the
  // archive target have already been cleared, and the target follow-up stays in the list.
  if (authority::aircraft_lock_refuses(*e, id_of(MissionType::Guard))) return;
  if (e->mission.current == id_of(MissionType::Deliberate)) return;
  // Guard is written directly and not queued, so everything that belongs to the old mission must
  // be reset with it: the queued mission, the handler's state, the counter and the latch. The
  // timer starts at the current frame with length 0, so it holds back no dispatch.
  e->mission.current = id_of(MissionType::Guard);
  e->mission.queued = authority::kNoMission;
  e->mission.handler_state = 0;
  e->mission.dispatch_timer = timer::CdTimer::started(static_cast<std::int32_t>(frame_of(world)), 0);
  e->mission.mission_start_frame = frame_of(world);
  e->mission.ai_counter = 0;
  e->mission.movement_bypass_latch = 0;
}

void commit_stop_miner_guard(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr || !e->miner) return;
  // Only War and Chrono miners that are on Harvest or Return are stopped; for others the call does
  // nothing.
  if (e->miner->kind != miner::MinerKind::War && e->miner->kind != miner::MinerKind::Chrono) return;
  if (e->mission.current != id_of(MissionType::Harvest) && e->mission.current != id_of(MissionType::Return)) return;
  (void)authority::mission_queue_exact(world, rules, id, id_of(MissionType::Guard), false, frame_of(world));
  GameEntity* w = world.substrate.store.get_mut(id);
  // An aircraft leaf's action latch is cleared before the new mission commences, except while the
  // current mission is SpyplaneApproach.
  if (auto* leaf = std::get_if<leaf::AircraftMissionLeaf>(&w->mission_leaf);
      leaf != nullptr && w->mission.current != id_of(MissionType::SpyplaneApproach)) {
    leaf->action_latch = 0;
  }
  // The mission was queued without the commence flag, so it is started here by hand. If the queued
  // slot is empty after the call, the current mission simply goes on.
  if (w->mission.queued != authority::kNoMission) authority::commence_entity_mission(*w, frame_of(world));
}

// Only advises: the world is const and the caller has to carry out the step. The third value of
// the result repeats have_attack_move_target, except that Retarget always sets it to true.
ArrivalStep foot_arrival_step(const world::Simulation& world, const ArrivalFireCheck& fire, std::uint64_t id) {
  using Decision = ArrivalStep::Decision;
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) return {};
  const MegaMission& record = e->seldom->mega_mission;
  const std::optional<TargetKind>& current = e->attack_target.target;
  const auto fires = [&](const TargetKind& target) { return fire.can_fire_at(world, id, target); };
  if (!record.destination) {
    // An order without a destination is about its target. If that can be fired at, the object
    // holds; if not, and no target was picked up on the way, it is sent to the recorded one.
    if (record.target && fires(*record.target)) return {Decision::Hold, std::nullopt, record.have_attack_move_target};
    if (!record.have_attack_move_target) return {Decision::Retarget, record.target, true};
    // With a target picked up on the way, the object holds while that target can be fired at or
    // has gone. Once it is out of reach, the recorded target takes its place.
    if (!current || fires(*current)) return {Decision::Hold, std::nullopt, true};
    return {Decision::Retarget, record.target, true};
  }
  // An order with a destination never retargets. It holds only for a target picked up on the way
  // that has gone or can be fired at; otherwise the movement is left as it is.
  if (!record.have_attack_move_target) return {Decision::NoChange, std::nullopt, false};
  if (!current || fires(*current)) return {Decision::Hold, std::nullopt, true};
  return {Decision::NoChange, std::nullopt, true};
}

bool foot_refresh_mega_mission(world::Simulation& world,
                               const override_restore::RepresentedConcreteMissionEffects& effects,
                               override_restore::SetterFollowUps& follow_ups, std::uint64_t id) {
  GameEntity* e = world.substrate.store.get_mut(id);
  if (e == nullptr || !e->seldom->mega_mission.attack_move) return false;
  MegaMission& record = e->seldom->mega_mission;
  // A set flag means the object was busy with a target picked up on the way; it is used up here
  // and the order resumes whatever the mission is. Without the flag, only an object whose
  // effective mission is Guard resumes. Any other mission ends the attack-move.
  if (record.have_attack_move_target) {
    record.have_attack_move_target = false;
  } else if (e->mission.effective() != id_of(MissionType::Guard)) {
    clear_mega_mission(*e);
    return false;
  }
  record.have_attack_move_target = false;
  // Copied before the mission is queued, so that the follow-up does not depend on what that call
  // does to the entity.
  const std::optional<TargetKind> destination = record.destination;
  const std::optional<TargetKind> target = record.target;
  const std::uint32_t frame = frame_of(world);
  if (!destination) {
    // Both slots are empty, for example, when the entity named in the command no longer existed.
    // There is nothing to return to, so the record is dropped.
    if (!target) {
      clear_mega_mission(*e);
      return false;
    }
    (void)authority::mission_queue_exact(world, effects.rules, id, id_of(MissionType::Attack), true, frame);
    // The mission is already queued at this point. A failed preflight therefore only costs the
    // follow-up and a log line, and the result is still true.
    if (auto passed = effects.preflight(world, id, effects::TargetOnly{target}); passed) {
      follow_ups.push_back({override_restore::SetterFollowUp::Kind::Target, id, target, std::nullopt, false});
    } else {
      util::log::debug("tilmark_core::sim::mission::mega_mission", "attack-move {} resumes on {}: {}", id,
                       target_text(*target), passed.error().message());
    }
    return true;
  }
  (void)authority::mission_queue_exact(world, effects.rules, id, id_of(MissionType::Move), true, frame);
  // The record keeps its goal as a target kind, while the setter takes a navigation reference. A
  // goal of cell (10, 12) queues Move and leaves a Destination follow-up for that cell; a recorded
  // target is not looked at in this case.
  const auto to = as_destination(*destination);
  if (auto passed = effects.preflight(world, id, effects::DestinationOnly{to}); passed) {
    follow_ups.push_back({override_restore::SetterFollowUp::Kind::Destination, id, std::nullopt, to, false});
  } else {
    util::log::debug("tilmark_core::sim::mission::mega_mission", "attack-move {} resumes to {}: {}", id,
                     target_text(*destination), passed.error().message());
  }
  return true;
}

}  // namespace sim::mission::retasking
