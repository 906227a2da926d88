// The locomotor lift on the world: imbue, release and the drop credit.

#include "sim/world_movers/locomotor_lift_world.h"

#include <string_view>
#include <utility>

#include "rules/object_type.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/locomotion/air_movement.h"
#include "sim/locomotion/jumpjet_movement.h"
#include "sim/subsystem_records/locomotor_lift.h"
#include "sim/world/simulation.h"
#include "sim/world/substrate.h"
#include "sim/world/world_reads.h"
#include "sim/world_movers/foot_cell_process.h"
#include "util/log.h"
#include "util/panic.h"

namespace sim::world::locomotor_lift_world {
namespace {

using game_entity::GameEntity;
using map::entities::EntityCategory;
using map::resolved_terrain::native_cell::NativeCellQuery;

constexpr std::string_view kLogTarget = "tilmark_core::sim::locomotor_lift";

// Evaluates the expression once and, on failure, returns its error from the enclosing function, so
// it fits only functions that return a StepResult. A success value is dropped, which is why
// harvester_case's bool answer is checked by hand in imbue_locomotor. It expands to a bare if, so
// an else written after it would bind to the macro's own test.
#define LIFT_TRY(expr)                                      \
  if (auto step_result = (expr); !step_result) {            \
    return std::unexpected(std::move(step_result).error()); \
  }

// Units, infantry and aircraft move on foot; buildings do not.
bool is_foot(const GameEntity& e) { return e.category != EntityCategory::Structure; }

// A missing holder and a holder that holds nothing give the same empty answer, so callers need no
// separate existence check.
std::optional<std::uint64_t> held_by(const Simulation& world, std::uint64_t holder) {
  const GameEntity* e = world.substrate.store.get(holder);
  return e != nullptr ? e->lift->target : std::nullopt;
}

// Without a terrain grid the height is still computed, with a null cell query in place of the
// canonical one.
std::int32_t fly_height(const Simulation& world, const GameEntity& e) {
  const auto* terrain = world.resolved_terrain_grid();
  if (terrain == nullptr) return locomotion::air_movement::current_fly_height(e, nullptr);
  const auto query = NativeCellQuery::canonical(*terrain);
  return locomotion::air_movement::current_fly_height(e, &query);
}

movement::locomotor_owner::OwnerWorld owner_world(Simulation& world, LocomotorLiftServices& services) {
  return {world.substrate.store, world.resolved_terrain_grid(), services.owner_host(world),
          world_reads::frame_of(world)};
}

// An object whose type cannot be resolved counts as no gatherer.
bool type_gathers(const Simulation& world, const FrameInputs& inputs, const GameEntity& e) {
  const auto* type = world_reads::object_type_of(world, inputs.rules, e);
  return type != nullptr && type->combat.resource_gatherer;
}

// Step 2 of the imbue: a harvester that is not held and piggybacks ends the
// piggyback when it may, else stops. True when it was handled.
StepResult<bool> harvester_case(Simulation& world, FrameInputs& inputs, std::uint64_t victim,
                                LocomotorLiftServices& services) {
  const GameEntity* e = world.substrate.store.get(victim);
  // A vanished victim is reported as handled, which makes imbue_locomotor stop instead of going on
  // with a missing object.
  if (e == nullptr) return true;
  if (!type_gathers(world, inputs, *e) || e->lift->source || !e->locomotor || !e->locomotor->piggyback) {
    return false;
  }
  // Either way out of this function with true ends the imbue: a harvester under a piggyback is not
  // lifted by this hit, it only loses the piggyback or is told to stop.
  if (movement::locomotor_owner::piggyback_end_admitted(*e, services.owner_host(world))) {
    auto owner = owner_world(world, services);
    movement::locomotor_owner::end_admitted_piggyback(owner, victim);
    LIFT_TRY(frame_hosts::apply_pending_follow_ups(world, inputs));
    return true;
  }
  // A failed stop is only logged; the mission changes below still run.
  if (auto stopped = services.stop_moving(world, inputs, victim); !stopped) {
    util::log::debug(kLogTarget, "Imbue {} stop moving: {}", victim, stopped.error().message());
  }
  LIFT_TRY(frame_hosts::apply_pending_follow_ups(world, inputs));
  // The current mission is cleared before the stop is queued, and follow-ups are applied between
  // the two so that the queued mission meets a settled state.
  services.set_mission(world, inputs, victim, kMissionNone);
  LIFT_TRY(frame_hosts::apply_pending_follow_ups(world, inputs));
  services.queue_mission(world, inputs, victim, kMissionStop);
  LIFT_TRY(frame_hosts::apply_pending_follow_ups(world, inputs));
  return true;
}

// Step 3 of the imbue: the victim leaves its marks and its orders.
StepResult<> take_off_marks(Simulation& world, FrameInputs& inputs, std::uint64_t victim,
                            LocomotorLiftServices& services) {
  {
    // The inner scope ends this view of the world before the services below receive the world
    // again for changes.
    auto owner = owner_world(world, services);
    movement::locomotor_owner::locomotor_mark_all_occupation_bits(owner, victim, false);
  }
  services.cancel_drive_track(world, inputs, victim);
  LIFT_TRY(frame_hosts::apply_pending_follow_ups(world, inputs));
  // The victim is looked up again because the follow-ups may have removed it. Its coordinate is
  // read only now, after the drive track is cancelled, so the marks are handled at the place where
  // it stands at this point.
  const GameEntity* e = world.substrate.store.get(victim);
  if (e == nullptr) return {};
  const auto at = foot_cell_process::object_coordinate(world, *e);
  const track_marks::MarkPlace place{services.bridges(world), world.resolved_terrain_grid(),
                                     inputs.rules.reads_onyx_way};
  track_marks::object_raw_receiver_at(world, services.track_marks(world), place, victim,
                                      components::DriveCoord{at.x, at.y, at.z}, true);
  world.substrate.store.resume_foot_occupation(victim);
  services.reset_orders_to_guard(world, inputs, victim);
  return frame_hosts::apply_pending_follow_ups(world, inputs);
}

// Step 7 of the imbue, once the piggyback is in force.
StepResult<> link_hold(Simulation& world, FrameInputs& inputs, std::uint64_t firer, std::uint64_t victim,
                       LocomotorLiftServices& services) {
  // The hold is stored on both sides and the two must agree: if object 7 lifts object 12, then 12
  // has source 7 and 7 has target 12. release_locomotor and lifted_null_destination each clear
  // both halves.
  auto& store = world.substrate.store;
  if (GameEntity* v = store.get_mut(victim)) {
    v->lift.write().source = firer;
    v->names_unread = true;
  }
  if (GameEntity* f = store.get_mut(firer)) {
    f->lift.write().target = victim;
    f->names_unread = true;
  }
  // A refused destination is logged and does not undo the hold.
  if (auto assigned = services.assign_object_destination(world, inputs, victim, firer); !assigned) {
    util::log::debug(kLogTarget, "Imbue {} destination {}: {}", victim, firer, assigned.error().message());
  }
  LIFT_TRY(frame_hosts::apply_pending_follow_ups(world, inputs));
  services.deselect_and_leave_team(world, inputs, victim);
  LIFT_TRY(frame_hosts::apply_pending_follow_ups(world, inputs));
  GameEntity* v = store.get_mut(victim);
  if (v == nullptr) return {};
  // Set only after the destination and team steps. Until then lifted_null_destination ignores the
  // victim although its source is already written; from here on a nulled destination breaks the
  // hold, and locomotor_detonation refuses the object as a new victim.
  v->lift.write().swap_active = true;
  // Only the first contact slot is looked at, and the message goes out only if that contact is
  // still stored and is a structure.
  const auto& slots = v->seldom->radio_contacts->slots;
  if (!slots.empty() && slots.front()) {
    const GameEntity* contact = store.get(*slots.front());
    if (contact != nullptr && contact->category == EntityCategory::Structure) {
      services.broadcast_radio(world, inputs, victim, kRadioOverAndOut);
      LIFT_TRY(frame_hosts::apply_pending_follow_ups(world, inputs));
    }
  }
  services.queue_mission(world, inputs, victim, kMissionGuard);
  LIFT_TRY(frame_hosts::apply_pending_follow_ups(world, inputs));
  // Looked up again after the guard mission's follow-ups. Hunt is queued after guard, and only for
  // computer-owned victims that do not gather; a harvester or a human player's unit stays with
  // guard.
  const GameEntity* after = store.get(victim);
  if (after != nullptr && !type_gathers(world, inputs, *after) && services.owner_is_active_computer(world, victim)) {
    services.queue_mission(world, inputs, victim, kMissionHunt);
    LIFT_TRY(frame_hosts::apply_pending_follow_ups(world, inputs));
  }
  return {};
}

}  // namespace

// Works in two stages: first it decides whether the firer's present hold ends, then whether the
// new victim may be lifted. The first does not depend on the second, so a firer holding 12 that
// hits infantry 20 in mode 0 drops 12 and lifts nothing.
StepResult<> locomotor_detonation(Simulation& world, FrameInputs& inputs, std::uint64_t firer, std::int32_t mode,
                                  std::uint64_t victim, std::int32_t strength, LocomotorKind kind,
                                  const std::optional<rules::jumpjet_params::JumpjetOverride>& jumpjet,
                                  LocomotorLiftServices& services) {
  const auto& store = world.substrate.store;
  const GameEntity* f = store.get(firer);
  if (f == nullptr) return {};
  const auto holds = f->lift->target;
  // A further hit on the object already held keeps the hold; releasing here would drop the victim
  // and lift it again with every shot.
  if (mode == 0 && holds == victim) return {};
  if (mode != 0 && mode != 1 && !holds) return {};
  // A firer that is itself held, or a foot firer still under a swapped locomotor, neither releases
  // nor lifts, so holds do not form chains through it.
  if (f->lift->source) return {};
  if (is_foot(*f) && f->lift->swap_active) return {};
  // Evaluated before the release, whose follow-ups may change the world. Any mode other than 0
  // makes this false, so such a shot ends after the release.
  const bool candidate = mode == 0 && !services.unit_war_factory_contact(world, victim);
  if (holds) LIFT_TRY(release_locomotor(world, inputs, firer, false, services));
  if (!candidate) return {};
  // The victim is fetched only after the release, so the pointer does not have to outlive the
  // changes made there.
  const GameEntity* v = store.get(victim);
  if (v == nullptr || !is_foot(*v)) return {};
  if (services.entity_layer(world, victim) != kGroundLayer) return {};
  if (services.is_invulnerable(world, victim)) return {};
  // Infantry passes the foot test above but is refused here; only units and aircraft can be
  // lifted.
  if (v->category != EntityCategory::Unit && v->category != EntityCategory::Aircraft) return {};
  if (v->lift->swap_active) return {};
  const auto* type = world_reads::object_type_of(world, inputs.rules, *v);
  if (type == nullptr || !sim::locomotor_lift::shot_strength_exceeds_size(strength, type->transport.size)) return {};
  return imbue_locomotor(world, inputs, firer, victim, kind, jumpjet, services);
}

// The order matters: spawns and parasite go first, then the harvester case may end the imbue, then
// marks and orders are removed, and only then is the piggyback started and the hold linked.
// Follow-ups run between the steps and may remove the victim, so it is looked up again before its
// locomotor is touched.
StepResult<> imbue_locomotor(Simulation& world, FrameInputs& inputs, std::uint64_t firer, std::uint64_t victim,
                             LocomotorKind kind, const std::optional<rules::jumpjet_params::JumpjetOverride>& jumpjet,
                             LocomotorLiftServices& services) {
  auto& store = world.substrate.store;
  const GameEntity* v = store.get(victim);
  if (v == nullptr) return {};
  if (v->spawn_manager) {
    LIFT_TRY(services.kill_all_spawns(world, inputs, victim));
    LIFT_TRY(frame_hosts::apply_pending_follow_ups(world, inputs));
  }
  LIFT_TRY(services.parasite_exit_if_asked(world, inputs, victim));
  LIFT_TRY(frame_hosts::apply_pending_follow_ups(world, inputs));
  const auto handled = harvester_case(world, inputs, victim, services);
  if (!handled) return std::unexpected(handled.error());
  if (*handled) return {};
  LIFT_TRY(take_off_marks(world, inputs, victim, services));
  // For these kinds the work ends with the marks and orders taken off; no piggyback starts and no
  // hold is linked.
  if (kind == LocomotorKind::Hover || kind == LocomotorKind::Fly || kind == LocomotorKind::Rocket) return {};
  // locomotor_detonation has already released the firer's hold; this covers callers that come here
  // directly. The firer keeps its attack target, while a victim that was holding something loses
  // both its hold and its attack target.
  if (held_by(world, firer)) LIFT_TRY(release_locomotor(world, inputs, firer, false, services));
  if (held_by(world, victim)) LIFT_TRY(release_locomotor(world, inputs, victim, true, services));
  GameEntity* e = store.get_mut(victim);
  if (e == nullptr) return {};
  const auto* type = world_reads::object_type_of(world, inputs.rules, *e);
  // Pinned: a victim without a type or a locomotor state is refused like a
  // piggyback that does not start.
  if (type == nullptr || !e->locomotor) return {};
  std::optional<locomotion::jumpjet_movement::JumpjetFlightParams> params;
  if (kind == LocomotorKind::Jumpjet) {
    // The override is applied to a copy, so the type's own jumpjet values stay unchanged for other
    // objects of that type.
    auto values = type->movement.jumpjet_params;
    if (jumpjet) jumpjet->apply_to(values);
    params = locomotion::jumpjet_movement::JumpjetFlightParams::from_params(values);
  }
  // The hold is linked only after the piggyback has started, so a firer is never tied to a victim
  // that refused the new locomotor.
  if (!e->locomotor->begin_piggyback_linked(kind, *type, world_reads::frame_of(world), params)) return {};
  return link_hold(world, inputs, firer, victim, services);
}

// Undoes the hold from the holder's side: the victim's half first, then the holder's. A victim
// that no longer exists is skipped, but the holder's target is still cleared, so no link to a
// missing object remains.
StepResult<> release_locomotor(Simulation& world, FrameInputs& inputs, std::uint64_t holder, bool clear_target,
                               LocomotorLiftServices& services) {
  auto& store = world.substrate.store;
  const auto held = held_by(world, holder);
  if (!held) return {};
  const std::uint64_t victim = *held;
  if (GameEntity* v = store.get_mut(victim)) {
    // With the source cleared first, lifted_null_destination returns early for this victim, so
    // nulling its destination below cannot run the release a second time through it.
    if (v->lift.is_present()) v->lift.write().source.reset();
    if (is_foot(*v)) {
      // Height 0 counts as landed: the victim only gets the null destination. At height 1 or more
      // it is also credited and stunned, and its piggyback may end.
      if (fly_height(world, *v) > 0) {
        const GameEntity* h = store.get(holder);
        auto& credit = v->seldom->drop_credit;
        credit.being_manipulated = true;
        credit.manipulated_by = holder;
        // The house is stored beside the holder's id, and stays empty when the holder is already
        // gone.
        credit.warped_by_house = h != nullptr ? std::optional(h->owner) : std::nullopt;
        v->names_unread = true;
        services.foot_stun(world, inputs, victim);
        LIFT_TRY(frame_hosts::apply_pending_follow_ups(world, inputs));
        services.assign_null_destination(world, inputs, victim);
        LIFT_TRY(frame_hosts::apply_pending_follow_ups(world, inputs));
        // Allowed only after the stun and the null destination have taken effect, on a fresh
        // lookup because their follow-ups may have removed the victim.
        if (GameEntity* after = store.get_mut(victim)) after->lift.write().may_end = true;
      } else {
        services.assign_null_destination(world, inputs, victim);
        LIFT_TRY(frame_hosts::apply_pending_follow_ups(world, inputs));
      }
    }
  }
  GameEntity* h = store.get_mut(holder);
  if (h == nullptr) return {};
  if (h->lift.is_present()) h->lift.write().target.reset();
  if (clear_target) {
    // A refused preflight ends the release quietly.
    if (!services.assign_target_none(world, inputs, holder)) return {};
    LIFT_TRY(frame_hosts::apply_pending_follow_ups(world, inputs));
  }
  return {};
}

// The credit is read from credit_holder, which is passed separately from the victim. The killer is
// copied out before any follow-ups run, so later changes to that object do not alter who is
// credited.
StepResult<bool> record_manipulated_kill(Simulation& world, FrameInputs& inputs, std::uint64_t victim,
                                         std::uint64_t credit_holder, LocomotorLiftServices& services) {
  const GameEntity* holder = world.substrate.store.get(credit_holder);
  if (holder == nullptr) return false;
  const auto& credit = holder->seldom->drop_credit;
  std::optional<Killer> killer;
  // The manipulator takes precedence: release_locomotor normally writes both fields, so a drop by
  // object 7 credits 7, and the house counts only when no manipulator is set.
  if (credit.manipulated_by) {
    killer = EntityKiller{*credit.manipulated_by};
  } else if (credit.warped_by_house) {
    killer = HouseKiller{*credit.warped_by_house};
  }
  // Nothing is recorded without a credit, and the answer says so.
  if (!killer) return false;
  // The module hook and its follow-ups come before the kill is recorded; an error in either stops
  // the sequence and is returned instead of true.
  LIFT_TRY(services.module_fatal_without_damage(world, inputs, victim));
  LIFT_TRY(frame_hosts::apply_pending_follow_ups(world, inputs));
  LIFT_TRY(services.record_kill(world, inputs, victim, *killer));
  LIFT_TRY(frame_hosts::apply_pending_follow_ups(world, inputs));
  return true;
}

// The counterpart of release_locomotor, started from the held object. It needs only the substrate,
// so it applies no stun, credit or follow-ups. An object without an active swap or without a
// source is left untouched.
void lifted_null_destination(substrate::ObjectSubstrate& substrate, std::uint64_t id) {
  auto& store = substrate.store;
  const GameEntity* x = store.get(id);
  if (x == nullptr || !x->lift->swap_active || !x->lift->source) return;
  // Copied before the source is reset below. If the holder is gone, only its half of the unlinking
  // is skipped.
  const std::uint64_t source = *x->lift->source;
  if (GameEntity* s = store.get_mut(source); s != nullptr && s->lift.is_present()) s->lift.write().target.reset();
  GameEntity* lifted = store.get_mut(id);
  if (lifted == nullptr) util::invariant_failed("same lifted object");
  auto& lift = lifted->lift.write();
  lift.source.reset();
  // Only permits the end of the piggyback; swap_active stays set here.
  lift.may_end = true;
}

void release_foot_air_tracker_before_limbo(substrate::ObjectSubstrate& substrate, std::uint64_t id) {
  const GameEntity* x = substrate.store.get(id);
  if (x == nullptr || x->category == EntityCategory::Structure || x->in_limbo() || !x->foot_air) return;
  // Cell (0, 0) stands for having no tracker entry, so there is nothing to remove; any other cell
  // leads to the removal.
  if (x->foot_air->air_tracker_cell == game_entity::foot_air::AirCell{0, 0}) return;
  substrate.aircraft_tracker_remove(id);
}

#undef LIFT_TRY

}  // namespace sim::world::locomotor_lift_world
