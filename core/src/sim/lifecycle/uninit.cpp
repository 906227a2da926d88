#include "sim/lifecycle/uninit.h"

#include "sim/lifecycle/deferred_delete.h"
#include "sim/lifecycle/limbo.h"
#include "sim/lifecycle/pointer_expiry.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/roles/triggers.h"
#include "sim/world/simulation.h"

namespace sim::world::lifecycle {

namespace {

// A voxel animation expires, is no longer alive and waits for the drain.
void uninit_voxel_anim(Simulation& world, std::uint64_t id, UninitContext& context) {
  world.bombs.erase(id);
  UninitContext nested = context.reborrow();
  notify_pointer_expired(world, id, nested);
  if (auto* anim = world.substrate.voxel_anims.get_mut(id)) {
    anim->lifecycle.object_alive = false;
    anim->lifecycle.in_limbo = true;
  }
  world.substrate.pending_delete.append({DeferredDeleteKind::Object, id});
}

}  // namespace

void uninit_with_context(Simulation& world, std::uint64_t id, UninitContext& context) {
  auto& store = world.substrate.store;
  if (!store.contains(id)) {
    if (world.substrate.voxel_anims.contains_key(id)) uninit_voxel_anim(world, id, context);
    return;
  }
  // A mobile object leaves its team; every object's kill is recorded as
  // done, so no later damage credits it again.
  if (store.get(id)->category != map::entities::EntityCategory::Structure && context.teams != nullptr) {
    context.teams->team_remove_member(world, id);
  }
  if (auto* dying = store.get_mut(id)) dying->seldom->kill_record.destruction_recorded = true;
  // Its radio links and tethers are cut both ways, then the references to
  // it expire while it stays in the world, and again as it leaves.
  store.clear_radio_contacts_for(id);
  {
    UninitContext nested = context.reborrow();
    broadcast_pointer_expired(world, id, false, nested);
  }
  world.bombs.erase(id);
  {
    UninitContext nested = context.reborrow();
    notify_pointer_expired(world, id, nested);
  }
  techno_limbo_with_context(world, id, context);
  if (auto* entity = store.get_mut(id)) {
    entity->lifecycle.object_alive = false;
    entity->death.dying = true;
  }
  world.substrate.pending_delete.append({DeferredDeleteKind::Object, id});
}

bool object_is_pending_delete(const Simulation& world, std::uint64_t id) {
  return world.substrate.pending_delete.holds({DeferredDeleteKind::Object, id});
}

}  // namespace sim::world::lifecycle
