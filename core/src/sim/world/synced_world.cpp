#include "sim/world/synced_world.h"

#include <utility>

#include "map/resolved_terrain/grid_sync.h"
#include "sim/parallel/operations.h"

namespace sim::world::synced_world {

SyncedWorld SyncedWorld::take(SyncedPlaces places) {
  SyncedWorld world;
  world.resolved_terrain = std::exchange(places.resolved_terrain, std::nullopt);
  world.air_slots = std::exchange(places.air_slots, occupancy::AirSlotGrid{});
  world.interner = std::exchange(places.interner, intern::StringInterner{});
  return world;
}

void SyncedWorld::put(SyncedWorld world, SyncedPlaces places) {
  places.resolved_terrain = std::move(world.resolved_terrain);
  places.air_slots = std::move(world.air_slots);
  places.interner = std::move(world.interner);
}

void SyncedWorld::sync_into(SyncedWorld& source, SyncedWorld& target) {
  // Each job writes only its own part of the target.
  parallel::alongside(
      [&] {
        ::map::resolved_terrain::grid_sync::sync_presentation_grid(source.resolved_terrain, target.resolved_terrain);
      },
      [&] {
        source.air_slots.sync_into(target.air_slots);
        source.interner.sync_into(target.interner);
      });
}

}  // namespace sim::world::synced_world
