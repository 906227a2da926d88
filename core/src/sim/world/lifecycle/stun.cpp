/*
 * Halts an object and cuts its ties to others. Structures go straight to techno_stun; other
 * objects pass through foot_stun, which ends their movement first and then calls techno_stun as
 * well. Host calls receive the mutable world, so the entity is looked up again by id after them
 * instead of being kept by pointer.
 */
#include "sim/world/lifecycle/stun.h"

#include "sim/game_entity.h"
#include "sim/world/lifecycle/pointer_expiry.h"
#include "sim/world/lifecycle/uninit_context.h"
#include "sim/world/simulation.h"
#include "util/log.h"

namespace sim::world::lifecycle {

namespace {

constexpr std::string_view kLogTarget = "stun";

using entity_store::EntityCategory;

// The path ends at its current step: the end marker is written there, or
// appended at the path's end.
void end_path(components::FootPathQueue& path) {
  // With five directions and the cursor at 2, entry 2 becomes the marker and entries 3 and 4 stay
  // behind it; with the cursor at 5 the marker is appended.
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
  const bool infantry = object != nullptr && object->category == EntityCategory::Infantry;
  // A value here is a failure text. It is only logged, so the rest of the stun still runs.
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
  // Read before clear_target, after which the target can no longer be relied on.
  const bool had_target = object->attack_target.target.has_value();
  host.clear_target(world, id, walking);
  if (!walking && had_target) host.clear_spawn_manager_target(world, id);
  host.assign_null_destination(world, id);
  const auto slots = host.radio_slots(world, id);
  for (const auto& contact : slots) {
    if (contact) host.transmit(world, id, *contact, kStunRadioMessage);
  }
  // A missing object ends the stun here, before its spawns and the references to it are handled.
  object = world.substrate.store.get(id);
  if (object == nullptr) return;
  // An object with an active swap keeps its spawns and the references others hold to it. The
  // category is tested first, so lift is not read for a structure.
  const bool swapped = object->category != EntityCategory::Structure && object->lift->swap_active;
  if (!swapped) {
    host.kill_spawns(world, id);
    UninitContext copy = context.reborrow();
    notify_pointer_expired(world, id, copy);
  }
  entity_store::GameEntity* selected = world.substrate.store.get_mut(id);
  // The output goes out only when the selection was set, so stunning an unselected object sends
  // none.
  if (selected != nullptr && selected->seldom->selection) {
    selected->seldom->selection = false;
    host.lifecycle_output(world, kEntityDetachedOutput, id);
  }
}

}  // namespace sim::world::lifecycle
