#include <optional>
#include <utility>

#include "sim/parallel/operations.h"
#include "sim/world/map_stores.h"
#include "sim/world/simulation.h"
#include "util/panic.h"
#include "util/record_fields.h"

namespace sim::world {

namespace {

synced_world::SyncedPlaces places_of(Simulation& world) {
  auto& substrate = world.substrate;
  return {world.resolved_terrain,      substrate.occupancy, substrate.raw_occupation.cells(),
          substrate.hidden_occupation, substrate.air_slots, world.interner};
}

}  // namespace

// Not held yet, so neither taken nor copied on their own: the fog (and the
// viewing house it is copied for), the trigger runtime, the team script machine, the reveal viewers, the path grid, the
// movement blocker plane, the houses, production, the display parts and the animation store.
Simulation Simulation::presentation_copy(std::optional<intern::InternedId> viewing_house,
                                         std::optional<Simulation> previous) {
  (void)viewing_house;
  // 1. Parts the copy must not receive, those `fields` tags kNotPresented:
  // the entities, the zone grid and the expiry listeners (the copy holds no
  // entities, so it starts with an unprimed index).
  Simulation held;
  util::record_fields::move_tagged_fields<util::record_fields::NotPresented>(*this, held);
  // 2. and 3. The synced parts of this world and of the previous copy.
  synced_world::SyncedWorld live = synced_world::SyncedWorld::take(places_of(*this));
  synced_world::SyncedWorld kept;
  if (previous) {
    kept = synced_world::SyncedWorld::take(places_of(*previous));
    parallel::drop_on_pool(std::move(*previous));
    previous.reset();
  }
  // 4. The sync beside the clone of what is left.
  std::optional<Simulation> cloned;
  parallel::alongside([&] { synced_world::SyncedWorld::sync_into(live, kept); }, [&] { cloned.emplace(clone()); });
  // 5. Everything back into this world.
  util::record_fields::move_tagged_fields<util::record_fields::NotPresented>(held, *this);
  synced_world::SyncedWorld::put(std::move(live), places_of(*this));
  // 6. The copy.
  if (!cloned) util::invariant_failed("cloned beside the syncs");
  Simulation copy = std::move(*cloned);
  synced_world::SyncedWorld::put(std::move(kept), places_of(copy));
  // Its own dummy identity: the copy's lookups never stamp the live dummy.
  copy.shared_cell_dummy = effective_shared_cell_dummy().fork_query_identity();
  if (copy.resolved_terrain) copy.resolved_terrain->bind_shared_cell_dummy(copy.shared_cell_dummy);
  // The copy's alliances share nothing with the live ones.
  copy.house_alliances = house_alliances.detached(interner, copy.interner);
  return copy;
}

touch_log::Touched Simulation::take_looks() { return substrate.store.look_log().take(); }

}  // namespace sim::world
