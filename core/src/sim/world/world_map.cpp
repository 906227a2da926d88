/*
 * Copies the map part of a simulation into a WorldMap record and puts such a record back. Some
 * fields live on the Simulation itself and the rest in its map stores, which both functions reach
 * through world.map_stores, so that must be set before either call. A field added to the record
 * has to be handled in both functions, or it is lost on the way.
 */
#include "sim/world/world_map.h"

#include "sim/world/map_stores.h"
#include "sim/world/simulation.h"

namespace sim::world::world_map {

WorldMap capture(const Simulation& world) {
  const map_stores::MapStores& stores = *world.map_stores;
  WorldMap record;
  record.zone_grid = world.zone_grid;
  record.real_cell_bridge_flags_0x1180 = world.real_cell_bridge_flags_0x1180;
  record.dynamic_terrain_cells = world.dynamic_terrain_cells;
  record.ice_cracks = stores.ice_cracks;
  record.terrain_dent = stores.terrain_dent;
  record.bridge_state = stores.bridge_state;
  record.pending_bridge_collapses = stores.pending_bridge_collapses;
  record.overlay_grid = stores.overlay_grid;
  record.crate_authority = stores.crate_authority;
  record.smudge_grid = stores.smudge_grid;
  return record;
}

// Takes the record by value so its contents can be moved into the world, replacing what was there.
// It checks nothing and always returns success.
util::Result<> restore(Simulation& world, WorldMap record) {
  map_stores::MapStores& stores = *world.map_stores;
  world.zone_grid = std::move(record.zone_grid);
  world.real_cell_bridge_flags_0x1180 = std::move(record.real_cell_bridge_flags_0x1180);
  world.dynamic_terrain_cells = std::move(record.dynamic_terrain_cells);
  stores.ice_cracks = std::move(record.ice_cracks);
  stores.terrain_dent = record.terrain_dent;
  stores.bridge_state = std::move(record.bridge_state);
  stores.pending_bridge_collapses = std::move(record.pending_bridge_collapses);
  stores.overlay_grid = std::move(record.overlay_grid);
  stores.crate_authority = record.crate_authority;
  stores.smudge_grid = std::move(record.smudge_grid);
  return {};
}

}  // namespace sim::world::world_map
