#pragma once

// Copies of a grid: the full clone (first copies, match population, saved
// game preparation) and sync_into, which brings an existing copy level with
// its live grid by sending the bulky per-cell parts only where they changed
// since the copy's last sync and everything else whole.
//
// A copy stays incremental while it is synced from one source; syncing a
// source into another copy, or another source into a copy, sends every part
// whole the first time. A copy is written only by syncs from its source.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "map/resolved_terrain/grid.h"
#include "util/synced.h"

namespace map::resolved_terrain::grid_sync {

using grid::ResolvedTerrainGrid;

// The six parts of a grid that sync incrementally, in this order.
struct SyncedTerrain {
  grid::TerrainCells cells;
  util::synced::Synced<std::vector<grid::OverlayPassability>> overlay_passability;
  util::synced::Synced<std::map<std::uint16_t, grid::PristineTmpHeader>> native_tmp_draw_heights;
  std::optional<util::synced::Synced<std::vector<bool>>> native_allocated;
  util::synced::Synced<std::vector<bool>> radar_color_valid;
  util::synced::Synced<std::vector<std::optional<tile_metadata::RadarColorMetadata>>> damaged_radar_metadata;
};

// Moves the six parts out, leaving empty placeholders (fresh marks, no
// allocation mask) that are never synced or read.
SyncedTerrain take_synced(ResolvedTerrainGrid& grid);
// Drops the grid's six parts and moves the given ones in.
void put_synced(ResolvedTerrainGrid& grid, SyncedTerrain parts);

// Every field copied in depth, except that the dummy cell's state is shared
// and only the allocation caches already computed are carried. Every synced
// part of the clone is new and changed: it knows no copy and no source
// knows it, so the first sync from or into it sends everything.
ResolvedTerrainGrid clone(const ResolvedTerrainGrid& grid);

// Brings `copy` level with `source`; both are held exclusively (the
// source's marks and hot records are updated). The copy keeps its own
// allocation caches, takes every other field whole and ends with a dummy
// of its own identity, so its lookups never stamp the source's dummy.
void sync_into(ResolvedTerrainGrid& source, ResolvedTerrainGrid& copy);

// The grid copy a presentation world keeps: dropped when there is no live
// grid, first made as a clone, then synced on every capture.
void sync_presentation_grid(std::optional<ResolvedTerrainGrid>& source, std::optional<ResolvedTerrainGrid>& copy);

}  // namespace map::resolved_terrain::grid_sync
