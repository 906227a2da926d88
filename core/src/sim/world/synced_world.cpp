/*
 * Moves a world's large grids out, brings one set in step with another, and moves them back. take
 * leaves an empty value in each place, so the world lacks these parts until put returns them.
 * sync_into works between two such sets and splits the parts over parallel jobs.
 */
#include "sim/world/synced_world.h"

#include <utility>

#include "map/resolved_terrain/grid_sync.h"
#include "sim/parallel/operations.h"

namespace sim::world::synced_world {

// The members of places are references, so exchanging them empties the world itself although the
// struct is passed by value.
SyncedWorld SyncedWorld::take(SyncedPlaces places) {
  SyncedWorld world;
  world.resolved_terrain = std::exchange(places.resolved_terrain, std::nullopt);
  world.occupancy = std::exchange(places.occupancy, occupancy::OccupancyGrid{});
  world.raw_occupation = std::exchange(places.raw_occupation, occupancy::CellMap<occupancy::RawCellOccupation>{});
  world.hidden_occupation = std::exchange(places.hidden_occupation, occupancy::HiddenOccupationGrid{});
  world.air_slots = std::exchange(places.air_slots, occupancy::AirSlotGrid{});
  world.interner = std::exchange(places.interner, intern::StringInterner{});
  return world;
}

void SyncedWorld::put(SyncedWorld world, SyncedPlaces places) {
  places.resolved_terrain = std::move(world.resolved_terrain);
  places.occupancy = std::move(world.occupancy);
  places.raw_occupation = std::move(world.raw_occupation);
  places.hidden_occupation = std::move(world.hidden_occupation);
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
        // Nesting the two-job call gives four jobs: terrain, occupancy, the three smaller grids in
        // turn, and the interner. A sync also updates marks in the source, so two jobs must not
        // share a part there either.
        parallel::alongside([&] { source.occupancy.sync_into(target.occupancy); },
                            [&] {
                              parallel::alongside(
                                  [&] {
                                    source.raw_occupation.sync_into(target.raw_occupation);
                                    source.hidden_occupation.sync_into(target.hidden_occupation);
                                    source.air_slots.sync_into(target.air_slots);
                                  },
                                  [&] { source.interner.sync_into(target.interner); });
                            });
      });
}

}  // namespace sim::world::synced_world
