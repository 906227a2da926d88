#pragma once

// The large per-cell parts of a world, carried from one presentation copy
// to the next so that each new copy takes only what changed. Take and put
// move the parts; they never copy cells. Held so far: the resolved terrain,
// the occupancy grid, the raw occupation's cells, the hidden occupation, the
// air slots and the interner. The world's overlay and smudge grids and
// terrain objects are not carried here yet: the copy takes them by clone.

#include <optional>

#include "map/resolved_terrain/grid.h"
#include "sim/intern/intern.h"
#include "sim/occupancy/air_slot_grid.h"
#include "sim/occupancy/cell_map.h"
#include "sim/occupancy/occupancy_grid.h"
#include "sim/occupancy/raw_occupation.h"

namespace sim::world::synced_world {

using ::map::resolved_terrain::grid::ResolvedTerrainGrid;

// The places of one world the parts are taken from and put back into.
struct SyncedPlaces {
  std::optional<ResolvedTerrainGrid>& resolved_terrain;
  occupancy::OccupancyGrid& occupancy;
  // The raw occupation's cells; its dummy record stays with the world.
  occupancy::CellMap<occupancy::RawCellOccupation>& raw_occupation;
  occupancy::HiddenOccupationGrid& hidden_occupation;
  occupancy::AirSlotGrid& air_slots;
  intern::StringInterner& interner;
};

class SyncedWorld {
 public:
  // Empty: no terrain, empty grids, an empty interner.
  SyncedWorld() = default;

  // Moves each part out; each place keeps an empty value.
  static SyncedWorld take(SyncedPlaces places);
  // Moves each part back, dropping what the place held.
  static void put(SyncedWorld world, SyncedPlaces places);
  // Makes every part of the target equal to the source's. The source's sync
  // marks learn the target, so the next sync into it sends only changes.
  static void sync_into(SyncedWorld& source, SyncedWorld& target);

  std::optional<ResolvedTerrainGrid> resolved_terrain;
  // Synced by its own sync: the cells and the revision level; its building
  // counters stay as the target holds them.
  occupancy::OccupancyGrid occupancy;
  occupancy::CellMap<occupancy::RawCellOccupation> raw_occupation;
  occupancy::HiddenOccupationGrid hidden_occupation;
  occupancy::AirSlotGrid air_slots;
  intern::StringInterner interner;
};

}  // namespace sim::world::synced_world
