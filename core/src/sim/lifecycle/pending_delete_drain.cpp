#include "sim/lifecycle/pending_delete_drain.h"

#include <fmt/format.h>

#include <optional>
#include <variant>
#include <vector>

#include "sim/anim_world/lifecycle.h"
#include "sim/house/object_tracking.h"
#include "sim/house/power_world.h"
#include "sim/lifecycle/deferred_delete.h"
#include "sim/lifecycle/pointer_expiry.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/particle_world/system_ai.h"
#include "sim/world/simulation.h"

namespace sim::world::lifecycle {

namespace {

bool ready(const Simulation& world, const DeferredDeleteTicket& ticket) {
  switch (ticket.kind) {
    case DeferredDeleteKind::Object: {
      if (const auto* entity = world.substrate.store.get(ticket.payload)) return !entity->lifecycle.object_alive;
      if (const auto* anim = world.substrate.voxel_anims.get(ticket.payload)) return !anim->lifecycle.object_alive;
      return true;
    }
    case DeferredDeleteKind::DiskLaser:
      return true;
    case DeferredDeleteKind::Overlay:
    case DeferredDeleteKind::Tag:
    case DeferredDeleteKind::Trigger:
      return false;
  }
  return false;
}

}  // namespace

bool finalize_and_remove_common(Simulation& world, std::uint64_t id, UninitContext& context) {
  if (world.substrate.anims.contains(id)) {
    anim_world::lifecycle::scalar_delete_anim(world, id);
    return true;
  }
  if (world.substrate.particle_systems.get(id) != nullptr) {
    particle_world::system_ai::delete_particle_system(world, id);
    return true;
  }
  if (!world.substrate.store.contains(id)) {
    if (!world.substrate.voxel_anims.contains_key(id)) return false;
    notify_pointer_expired(world, id, context);
    world.logic.leave(id);
    return world.substrate.voxel_anims.remove(id);
  }
  // A vehicle's passengers go with it, one by one from the head of its hold,
  // outside scenario set-up.
  if (world.scenario_init_depth == 0) {
    while (true) {
      auto* transport = world.substrate.store.get(id);
      if (transport == nullptr || transport->category != map::entities::EntityCategory::Unit) break;
      const auto* hold = std::get_if<passenger::Transport>(&transport->passenger_role->role);
      if (hold == nullptr || hold->cargo.passengers.empty()) break;
      auto& cargo = std::get<passenger::Transport>(world.substrate.store.get_mut(id)->passenger_role_mut().role).cargo;
      const std::uint64_t rider = cargo.passengers.front();
      cargo.passengers.erase(cargo.passengers.begin());
      if (!cargo.passenger_sizes.empty()) cargo.passenger_sizes.erase(cargo.passenger_sizes.begin());
      world.substrate.store.get_mut(id)->names_unread = true;
      if (world.substrate.store.contains(rider)) {
        UninitContext nested = context.reborrow();
        finalize_and_remove_common(world, rider, nested);
      }
    }
  }
  // A building whose health moved since its last sample asks its owner's
  // power to be reassessed.
  if (world.scenario_init_depth == 0) house::power_world::building_removed(world, id);
  // Whatever still names it (a reference taken after its uninit) lets go
  // before the record goes.
  notify_pointer_expired(world, id, context);
  world.logic.leave(id);
  // It leaves its house's counts: the active ones and the factories too
  // when it goes straight from the map, so no count outlives its object.
  if (const auto* leaving = world.substrate.store.get(id)) {
    if (!leaving->lifecycle.in_limbo) {
      house::unregister_factory(world, id);
      house::object_leaves_game(world, context.rules, id, leaving->owner);
    }
    house::unregister_object(world, id);
  }
  world.substrate.store.remove(id);
  return true;
}

util::Result<std::uint64_t> drain_pending_deletes(Simulation& world, UninitContext& context) {
  auto& queue = world.substrate.pending_delete;
  if (queue.empty()) return 0;
  std::uint64_t finished = 0;
  std::optional<std::uint64_t> missing_shot;
  std::vector<DeferredDeleteTicket> kept;
  // Tickets appended while finishing join the same drain, in order.
  while (!queue.empty()) {
    for (const DeferredDeleteTicket& ticket : queue.take_all()) {
      if (!ready(world, ticket)) {
        kept.push_back(ticket);
        continue;
      }
      ++finished;
      if (ticket.kind == DeferredDeleteKind::DiskLaser) {
        if (world.disk_lasers.shots.erase(ticket.payload) == 0 && !missing_shot) missing_shot = ticket.payload;
        continue;
      }
      UninitContext nested = context.reborrow();
      nested.snap_facing = false;
      nested.mode = 1;
      finalize_and_remove_common(world, ticket.payload, nested);
    }
  }
  for (const DeferredDeleteTicket& ticket : kept) queue.append(ticket);
  if (missing_shot) {
    return std::unexpected(util::Error(
        fmt::format("a queued disk laser deletion names shot {}, which the table does not hold", *missing_shot)));
  }
  return finished;
}

}  // namespace sim::world::lifecycle
