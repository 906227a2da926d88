#pragma once

// The shared dummy cell's section of the state hash and the test whether
// anything in the world still refers to the dummy. The dummy's stamped
// coordinate is folded only while the dummy is retained: a coordinate that
// nothing reads is not state.
//
// Not held yet by the world, so not searched: the team script machine's
// cell list.

#include "map/resolved_terrain/grid.h"
#include "sim/entity_store/entity_store.h"
#include "sim/projectile/store.h"
#include "util/state_hasher.h"

namespace sim::world::world_hash {

using ::map::resolved_terrain::grid::ResolvedTerrainGrid;
using ::map::resolved_terrain::native_cell::SharedCellDummy;

// The dummy in use: the terrain's when there is a grid, otherwise the map's
// stored handle. `retained` is the result of the cell and object searches
// (only with a terrain grid).
void hash_shared_cell_dummy(const projectile::ProjectileStore& projectiles, const ResolvedTerrainGrid* terrain,
                            const SharedCellDummy& stored, bool retained, util::state_hasher::StateHasher& hasher);

bool shared_cell_dummy_retained(const entity_store::EntityStore& store, const projectile::ProjectileStore& projectiles,
                                const ResolvedTerrainGrid* terrain, const SharedCellDummy& stored);
// The retained test without its cell and object searches: the dummy anchors
// itself, or a projectile is aimed at it.
bool dummy_retained_beyond_cells_and_entities(const projectile::ProjectileStore& projectiles,
                                              const ResolvedTerrainGrid* terrain, const SharedCellDummy& stored);

// Whether an allocated cell of the grid has the dummy as its anchor.
bool cells_anchor_dummy(const ResolvedTerrainGrid& terrain);
// Whether an object's current cell or a cell it navigates to lies off the
// grid's real cells.
bool entities_target_dummy(const entity_store::EntityStore& store, const ResolvedTerrainGrid& terrain);

}  // namespace sim::world::world_hash
