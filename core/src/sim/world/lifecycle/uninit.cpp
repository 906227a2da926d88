#include "sim/world/lifecycle/uninit.h"

#include "sim/world/lifecycle/deferred_delete.h"
#include "sim/world/lifecycle/limbo.h"
#include "sim/world/lifecycle/pointer_expiry.h"
#include "sim/world/lifecycle/uninit_context.h"
#include "sim/world/simulation.h"

namespace sim::world::lifecycle {

void uninit_with_context(Simulation& world, std::uint64_t id, UninitContext& context) {
  auto& store = world.substrate.store;
  if (!store.contains(id)) return;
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
