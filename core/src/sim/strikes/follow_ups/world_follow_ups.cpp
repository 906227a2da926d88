/*
 * Turns requests made in the middle of movement and crash handling into queued follow-ups, and
 * later carries them out against the world. The methods of WorldFollowUps just push a kind with
 * its payload and leave the world untouched; when the queue is run, WorldFollowUpEffects::apply()
 * switches on that kind. Movement, limbo and detach effects are done here with the help of the
 * neighbours' services, and the kinds without a case go to owners_. An error returned from apply()
 * ends the run and drops the rest of the queue, so several cases whose object is gone return
 * success instead.
 */
#include "sim/strikes/follow_ups/world_follow_ups.h"

#include <string>
#include <string_view>
#include <utility>

#include "sim/components/timer.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/lifecycle/limbo.h"
#include "sim/lifecycle/pointer_expiry.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/locomotion/walk_world.h"
#include "sim/strikes/damage_follow_ups.h"
#include "sim/strikes/sim_combat_commit.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "sim/world_movers/fly_orders.h"
#include "sim/world_movers/locomotor_lift_world.h"
#include "sim/world_movers/movement_wiring.h"
#include "sim/world_movers/track_requests.h"
#include "sim/world_movers/unit_destination.h"
#include "sim/world_movers/walk_blocking.h"
#include "sim/world_movers/world_null_destination.h"
#include "util/log.h"

namespace sim::world::follow_ups {
namespace {

using K = CallFollowUpKind;
using locomotion::walk_world::FailedWalkStage;

constexpr std::string_view kLogTarget = "sim::world::follow_ups";

std::string_view stage_name(FailedWalkStage stage) { return stage == FailedWalkStage::Stop ? "Stop" : "AfterReceiver"; }

// Gives 0 where the payload is not an Object, as for a kind recorded without its fields, instead
// of throwing as std::get would.
std::uint64_t object_of(const CallFollowUp& follow_up) {
  const auto* p = std::get_if<payload::Object>(&follow_up.payload);
  return p != nullptr ? p->object : 0;
}

}  // namespace

// The reason becomes the payload's kind, which later picks the branch in teardown() and decides in
// acted_on() whether the object's death drops the entry.
void WorldFollowUps::queue_teardown(Simulation&, std::uint64_t id, std::int32_t reason) {
  follow_ups_.push({K::Teardown, payload::Teardown{reason, id}});
}

void WorldFollowUps::queue_idle(std::uint64_t id) { follow_ups_.idle(id); }

void WorldFollowUps::queue_zone_drop(std::uint64_t id) {
  follow_ups_.push({K::StopOrTakeNextWaypoint, payload::Object{id}});
}

void WorldFollowUps::queue_null_destination_finish(std::uint64_t id) {
  follow_ups_.push({K::ClearFootNavCom, payload::Object{id}});
}

void WorldFollowUps::queue_lift_release(std::uint64_t holder) {
  follow_ups_.push({K::ReleaseLocomotor, payload::Object{holder}});
}

// acted_on() names no object for this payload, so the tail is applied even if the walker died
// after it was queued.
void WorldFollowUps::append_failed_walk_tail(std::uint64_t id, FailedWalkStage stage) {
  follow_ups_.push({K::FailedWalkTail, payload::FailedWalkTail{id, stage}});
}

void WorldFollowUps::queue_walk_null_destination(std::uint64_t id) { follow_ups_.null_destination(id); }

// The fly stop of a mover stopped at cell (0, 0).
void WorldFollowUps::queue_fly_stop(std::uint64_t id) {
  // When applied, this kind deals the mover its own health as damage; see destroy_stopped_mover().
  follow_ups_.push({K::DestroyStoppedMover, payload::Object{id}});
}

void WorldFollowUps::queue_aircraft_destination(std::uint64_t id,
                                                const std::optional<components::NavTargetRef>& target) {
  // The target is converted now, so the entry keeps the destination as it was when queued. The
  // false flag is not read when this kind is applied.
  follow_ups_.push({K::AircraftDestination, payload::Destination{FollowUpDestination::of(target), id, false}});
}

void WorldFollowUps::queue_power_off_completion(std::uint64_t id) {
  follow_ups_.push({K::FlyPowerOff, payload::Object{id}});
}

void WorldFollowUps::queue_fly_null_destination(std::uint64_t id) { follow_ups_.null_destination(id); }

// PointerExpired is not among the kinds that act on their object, so the announcement goes out
// even when the object died meanwhile.
void WorldFollowUps::queue_crash_detach_all(Simulation&, std::uint64_t id) {
  follow_ups_.push({K::PointerExpired, payload::Object{id}});
}

ApplyResult WorldFollowUpEffects::apply(const CallFollowUp& follow_up) {
  // Adds the tick, the binary frame and the object's id to a plain error, which carries just a
  // message here.
  const auto frame_error = [this](std::uint64_t id, const util::Error& error) {
    return std::unexpected(
        frame_error::FrameAdvanceError{error.message(), world_.session.tick, id, world_.session.binary_frame});
  };
  switch (follow_up.kind) {
    case K::Idle:
      neighbours_.enter_idle_mode(world_, inputs_, object_of(follow_up));
      return {};
    case K::NullDestination: {
      movement_wiring::WorldMovement movement(world_, inputs_, neighbours_);
      unit_destination::assign_null_destination(world_, object_of(follow_up), inputs_.rules, movement.services);
      return {};
    }
    case K::ClearFootNavCom: {
      // The rest of the foot null destination, after the locomotor's stop.
      game_entity::GameEntity* e = world_.substrate.store.get_mut(object_of(follow_up));
      // The drop test does not promise a stored object: the first entry of a batch is untested,
      // and an object already gone when queued is not held against its entry.
      if (e == nullptr) return {};
      const std::int32_t frame = world_reads::frame_of(world_);
      e->names_unread = true;
      e->navigation.nav_com.reset();
      auto& runtime = e->navigation.path_runtime;
      // Both timers start from the same frame, the movement timer with 0 and the blocked timer
      // with the rules' blockage delay, and the blocked flag goes with them, so an old blockage
      // does not carry over.
      runtime.movement_timer = timer::CdTimer::started(frame, 0);
      runtime.blocked_timer = timer::CdTimer::started(frame, inputs_.rules.general.blockage_path_delay);
      runtime.path_blocked = false;
      return {};
    }
    case K::FlyPowerOff: {
      game_entity::GameEntity* e = world_.substrate.store.get_mut(object_of(follow_up));
      if (e == nullptr || !e->locomotor) return {};
      // The fall counter is reset just for a mover with a fly runtime, while any locomotor loses
      // its power.
      if (fly_orders::FlyRuntime* fly = fly_orders::fly_runtime_mut(*e)) fly->fall_counter = 0;
      e->locomotor->powered = false;
      return {};
    }
    case K::StopOrTakeNextWaypoint: {
      const std::uint64_t id = object_of(follow_up);
      movement_wiring::WorldMovement movement(world_, inputs_, neighbours_);
      world_null_destination::WorldNullDestination null_destination(world_, inputs_.rules, movement.services);
      // A failure here becomes a frame error and ends the whole run, unlike the failed walk tail
      // below, which is logged and passed over.
      if (auto acted =
              track_requests::stop_or_take_next_waypoint(world_, inputs_, id, movement.services, null_destination);
          !acted) {
        return frame_error(id, acted.error());
      }
      return {};
    }
    case K::ReleaseLocomotor: {
      // Pinned as the jumpjet's release: the holder's attack target is
      // cleared with the hold.
      const std::uint64_t holder = object_of(follow_up);
      auto& lift = neighbours_.dropped_objects_services(world_).lift(world_);
      return locomotor_lift_world::release_locomotor(world_, inputs_, holder, true, lift);
    }
    case K::FailedWalkTail: {
      const auto& tail = std::get<payload::FailedWalkTail>(follow_up.payload);
      movement_wiring::WorldMovement movement(world_, inputs_, neighbours_);
      movement_wiring::WorldWalkServices walk(movement.services, neighbours_);
      if (auto finished =
              walk_blocking::finish_failed_walk_tail(world_, tail.object, tail.stage == FailedWalkStage::Stop, walk);
          !finished) {
        util::log::warn(kLogTarget, "{} failed Walk tail from {}: {}", tail.object, stage_name(tail.stage),
                        finished.error().message());
      }
      return {};
    }
    case K::AircraftDestination: {
      const auto& p = std::get<payload::Destination>(follow_up.payload);
      if (!world_.substrate.store.contains(p.object)) return {};
      movement_wiring::WorldMovement movement(world_, inputs_, neighbours_);
      return movement.services.assign_aircraft_destination(p.object, p.destination.nav_target());
    }
    case K::UnitDestination: {
      // A destination of none takes the unit's destination away.
      const auto* p = std::get_if<payload::Destination>(&follow_up.payload);
      // Without carried fields the entry goes to owners_ instead of being read with std::get,
      // which would throw.
      if (p == nullptr) return owners_.apply(world_, inputs_, follow_up);
      movement_wiring::WorldMovement movement(world_, inputs_, neighbours_);
      auto set = unit_destination::set_unit_destination(world_, p->object, p->destination.nav_target(), inputs_,
                                                        p->flag, movement.services);
      if (!set) return std::unexpected(std::move(set.error()));
      return {};
    }
    case K::Stun:
      // The foot or techno stun by category, as the crash stuns.
      if (world_.substrate.store.contains(object_of(follow_up))) {
        neighbours_.crash_stun(world_, inputs_, object_of(follow_up));
      }
      return {};
    case K::Limbo: {
      // services must outlive the limbo call, since the context holds a pointer to its mark host.
      movement_wiring::WorldModuleServices services(world_, inputs_, neighbours_);
      lifecycle::UninitContext context{
          .rules = &inputs_.rules, .effects = &inputs_.effects, .marks = &services.foot_mark_host()};
      lifecycle::techno_limbo_with_context(world_, object_of(follow_up), context);
      return {};
    }
    case K::ParasiteExit:
      neighbours_.parasite_exit_unit(world_, inputs_, object_of(follow_up));
      return {};
    case K::PointerExpired: {
      // The detach-all announcement: every holder lets go while the object
      // stays in the world.
      lifecycle::UninitContext context{.rules = &inputs_.rules, .effects = &inputs_.effects, .mode = 1};
      lifecycle::broadcast_pointer_expired(world_, object_of(follow_up), false, context);
      return {};
    }
    case K::Teardown:
      if (const auto* record = std::get_if<payload::Teardown>(&follow_up.payload)) {
        return teardown(*record, follow_up);
      }
      return owners_.apply(world_, inputs_, follow_up);
    case K::DestroyStoppedMover:
      return destroy_stopped_mover(object_of(follow_up));
    default:
      return owners_.apply(world_, inputs_, follow_up);
  }
}

// Both kinds named here end in the same uninit; any other goes to owners_ as the whole follow-up,
// not just the record.
ApplyResult WorldFollowUpEffects::teardown(const payload::Teardown& record, const CallFollowUp& follow_up) {
  switch (record.kind) {
    case kTeardownUninit:
    case kTeardownLeftMap:
      neighbours_.uninit(world_, inputs_, record.object);
      return {};
    default:
      return owners_.apply(world_, inputs_, follow_up);
  }
}

ApplyResult WorldFollowUpEffects::destroy_stopped_mover(std::uint64_t id) {
  // The mover deals itself its own health as C4 damage; what that leaves is
  // applied at once, then a fly mover that still stands loses its
  // destination.
  movement_wiring::DamageFollowUps damage(neighbours_);
  sim_combat_commit::receive_own_health_c4(world_.substrate.store, damage, world_.interner, id, inputs_.rules);
  // A nested run empties calls_ before the outer queue goes on. It counts its own applications
  // against the bound, and an error in it is returned and so ends the outer run too. nested_ must
  // point to the effects by the time the damage leaves anything.
  if (!calls_.empty()) {
    if (auto applied = apply_left_call_follow_ups(world_.substrate.store, calls_, *nested_); !applied) return applied;
  }
  // Looked up after the nested run because the damage or its follow-ups may remove the object,
  // which would leave an earlier pointer dangling.
  game_entity::GameEntity* e = world_.substrate.store.get_mut(id);
  if (e == nullptr) return {};
  if (fly_orders::FlyRuntime* fly = fly_orders::fly_runtime_mut(*e)) fly->destination = {};
  return {};
}

}  // namespace sim::world::follow_ups
