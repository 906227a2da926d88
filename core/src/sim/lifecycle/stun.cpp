/*
 * Brings an object to a halt and cuts its ties: destination, path, target, radio contacts, spawns,
 * references held by others and selection. stun sends structures straight to techno_stun;
 * everything else goes through foot_stun, which stops the movement first and then calls
 * techno_stun. Both work through a StunHost, whose world-backed form, WorldStun, hands most steps
 * to the frame roles and applies the follow-ups they leave before the next step. As a host call
 * may change the world, the object is looked up again after such calls instead of keeping an old
 * pointer.
 */
#include "sim/lifecycle/stun.h"

#include "sim/game_entity/game_entity.h"
#include "sim/lifecycle/pointer_expiry.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/roles/frame_roles.h"
#include "sim/roles/missions.h"
#include "sim/roles/object_lifecycle.h"
#include "sim/roles/radio.h"
#include "sim/spawn_manager/manager_ops.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "sim/world_movers/movement_wiring.h"
#include "sim/world_movers/world_null_destination.h"
#include "util/log.h"

namespace sim::world::lifecycle {

namespace {

constexpr std::string_view kLogTarget = "stun";

using entity_store::EntityCategory;

// The path ends at its current step: the end marker is written there, or
// appended at the path's end.
void end_path(components::FootPathQueue& path) {
  // With cursor 2 in a path of 5 steps, step 2 becomes the end marker and the later ones stay
  // behind it; with cursor 5, the marker is appended as entry 5.
  if (path.cursor < path.directions.size()) {
    path.directions[path.cursor] = components::FootPathQueue::kEnd;
  } else {
    path.directions.push_back(components::FootPathQueue::kEnd);
  }
}

}  // namespace

void stun(Simulation& world, std::uint64_t id, UninitContext& context, StunHost& host) {
  const entity_store::GameEntity* object = world.substrate.store.get(id);
  if (object == nullptr) return;
  if (object->category == EntityCategory::Structure) {
    techno_stun(world, id, context, host);
  } else {
    foot_stun(world, id, context, host);
  }
}

void foot_stun(Simulation& world, std::uint64_t id, UninitContext& context, StunHost& host) {
  if (!world.substrate.store.contains(id)) return;
  host.assign_null_destination(world, id);
  if (entity_store::GameEntity* object = world.substrate.store.get_mut(id)) {
    end_path(object->navigation.path_replay);
  }
  const entity_store::GameEntity* object = world.substrate.store.get(id);
  // Read before the driver stops, so the wording of the log line below doesn't depend on the
  // object still being stored.
  const bool infantry = object != nullptr && object->category == EntityCategory::Infantry;
  // A failed stop is only logged; the rest of the stun still runs.
  if (auto failed = host.stop_driver(world, id)) {
    if (infantry) {
      util::log::debug(kLogTarget, "infantry {} Stun Stop_Driver: {}", id, *failed);
    } else {
      util::log::debug(kLogTarget, "{} Stun Stop_Driver: {}", id, *failed);
    }
  }
  UninitContext copy = context.reborrow();
  techno_stun(world, id, copy, host);
}

void techno_stun(Simulation& world, std::uint64_t id, UninitContext& context, StunHost& host) {
  const entity_store::GameEntity* object = world.substrate.store.get(id);
  if (object == nullptr) return;
  const bool walking = object->category == EntityCategory::Infantry && object->locomotor &&
                       object->locomotor->kind == rules::locomotor_type::LocomotorKind::Walk;
  // Taken before clear_target, which would otherwise wipe the very target that decides whether the
  // spawn manager's target is cleared as well.
  const bool had_target = object->attack_target.target.has_value();
  host.clear_target(world, id, walking);
  if (!walking && had_target) host.clear_spawn_manager_target(world, id);
  host.assign_null_destination(world, id);
  const auto slots = host.radio_slots(world, id);
  // The loop runs over a copy of the slots, so a contact list changed by one of the messages does
  // not disturb it. Empty slots are skipped.
  for (const auto& contact : slots) {
    if (contact) host.transmit(world, id, *contact, kStunRadioMessage);
  }
  object = world.substrate.store.get(id);
  if (object == nullptr) return;
  // An object with an active lift swap keeps its spawns, and no expiry is broadcast, so other
  // holders keep their references to it. The category is tested first so that lift is not read for
  // structures.
  const bool swapped = object->category != EntityCategory::Structure && object->lift->swap_active;
  if (!swapped) {
    host.kill_spawns(world, id);
    UninitContext copy = context.reborrow();
    notify_pointer_expired(world, id, copy);
  }
  entity_store::GameEntity* selected = world.substrate.store.get_mut(id);
  // Clearing the flag together with the output means that a second stun reports nothing unless the
  // object was selected again in between.
  if (selected != nullptr && selected->seldom->selection) {
    selected->seldom->selection = false;
    host.lifecycle_output(world, kEntityDetachedOutput, id);
  }
}

void WorldStun::follow_ups(Simulation& world) {
  // A failure here is logged and goes no further, so the caller's next step runs either way.
  if (auto applied = world_reads::apply_follow_ups(world, inputs_); !applied) {
    util::log::debug(kLogTarget, "stun follow-ups: {}", applied.error().message());
  }
}

void WorldStun::assign_null_destination(Simulation& world, std::uint64_t id) {
  roles_.missions->assign_null_destination(world, id);
  follow_ups(world);
}

std::optional<std::string> WorldStun::stop_driver(Simulation& world, std::uint64_t id) {
  const entity_store::GameEntity* object = world.substrate.store.get(id);
  if (object == nullptr) return std::nullopt;
  movement_wiring::WorldModuleServices services(world, inputs_, movement_);
  util::Result<void> stopped;
  if (object->category == EntityCategory::Infantry) {
    movement_wiring::WorldWalkServices walk(services, movement_);
    stopped = walk.stop_driver(world, inputs_, id);
  } else {
    world_null_destination::WorldNullDestination null_destination(world, inputs_.rules, services);
    stopped = null_destination.locomotor_stop_moving(id);
  }
  // Follow-ups are applied even after a failed stop, so anything queued before the failure isn't
  // left waiting; the error is returned afterwards.
  follow_ups(world);
  if (!stopped) return stopped.error().message();
  return std::nullopt;
}

void WorldStun::clear_target(Simulation& world, std::uint64_t id, bool) {
  // The walking infantry's preflight and the others' admitted assignment
  // are both the authority's target clear.
  roles_.missions->clear_target_through_authority(world, id);
  follow_ups(world);
}

void WorldStun::clear_spawn_manager_target(Simulation& world, std::uint64_t id) {
  const entity_store::GameEntity* object = world.substrate.store.get(id);
  if (object == nullptr || !object->spawn_manager) return;
  spawn_manager::manager_ops::clear_spawn_manager_target(*world.substrate.store.get_mut(id)->spawn_manager);
}

std::vector<std::optional<std::uint64_t>> WorldStun::radio_slots(const Simulation& world, std::uint64_t id) const {
  const entity_store::GameEntity* object = world.substrate.store.get(id);
  if (object == nullptr) return {};
  return object->seldom->radio_contacts->slots;
}

void WorldStun::transmit(Simulation& world, std::uint64_t from, std::uint64_t to, std::uint8_t message) {
  roles_.radio->transmit_object_message(world, from, to, message);
  follow_ups(world);
}

void WorldStun::kill_spawns(Simulation& world, std::uint64_t id) {
  roles_.missions->kill_all_spawns(world, id);
  roles_.missions->clear_all_spawn_targets(world, id);
  follow_ups(world);
}

void WorldStun::lifecycle_output(Simulation& world, std::uint8_t kind, std::uint64_t value) {
  roles_.lifecycle->lifecycle_output(world, kind, value);
}

void stun_in_frame(Simulation& world, frame_inputs::FrameInputs& inputs, const roles::FrameRoles& roles,
                   movement_wiring::MovementNeighbours& movement, std::uint64_t id, RevealIdle* idle) {
  // The context below holds the address of this object's mark host, so it has to outlive the stun
  // call.
  movement_wiring::WorldModuleServices services(world, inputs, movement);
  UninitContext context{.rules = &inputs.rules,
                        .effects = &inputs.effects,
                        .marks = &services.foot_mark_host(),
                        .teams = roles.triggers,
                        .idle = idle,
                        .mode = 1};
  WorldStun host(inputs, roles, movement);
  stun(world, id, context, host);
}

}  // namespace sim::world::lifecycle
