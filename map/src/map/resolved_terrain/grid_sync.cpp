#include "map/resolved_terrain/grid_sync.h"

#include <utility>

namespace map::resolved_terrain::grid_sync {

namespace {

// Copies when the source changed or does not know the copy, then forgets
// the change and remembers the copy.
template <class T>
void sync_part(util::synced::Synced<T>& source, util::synced::Synced<T>& copy) {
  source.sync_into(copy);
}

void sync_parts(SyncedTerrain& source, SyncedTerrain& copy) {
  source.cells.sync_into(copy.cells);
  sync_part(source.overlay_passability, copy.overlay_passability);
  sync_part(source.native_tmp_draw_heights, copy.native_tmp_draw_heights);
  if (!source.native_allocated) {
    copy.native_allocated.reset();
  } else {
    if (!copy.native_allocated) copy.native_allocated.emplace();
    sync_part(*source.native_allocated, *copy.native_allocated);
  }
  sync_part(source.radar_color_valid, copy.radar_color_valid);
  sync_part(source.damaged_radar_metadata, copy.damaged_radar_metadata);
}

}  // namespace

SyncedTerrain take_synced(ResolvedTerrainGrid& grid) {
  SyncedTerrain parts;
  parts.cells = std::exchange(grid.cells, grid::TerrainCells{});
  parts.overlay_passability = std::exchange(grid.overlay_passability, {});
  parts.native_tmp_draw_heights = std::exchange(grid.native_tmp_draw_heights, {});
  parts.native_allocated = std::exchange(grid.native_allocated, std::nullopt);
  parts.radar_color_valid = std::exchange(grid.radar_color_valid, {});
  parts.damaged_radar_metadata = std::exchange(grid.damaged_radar_metadata, {});
  return parts;
}

void put_synced(ResolvedTerrainGrid& grid, SyncedTerrain parts) {
  grid.cells = std::move(parts.cells);
  grid.overlay_passability = std::move(parts.overlay_passability);
  grid.native_tmp_draw_heights = std::move(parts.native_tmp_draw_heights);
  grid.native_allocated = std::move(parts.native_allocated);
  grid.radar_color_valid = std::move(parts.radar_color_valid);
  grid.damaged_radar_metadata = std::move(parts.damaged_radar_metadata);
}

// The record's own copy already follows the clone's rules: the chunked
// store and each synced value copy as new and changed, the dummy handle
// shares its state, a once-cache copies only a computed value and the memo
// of clean recalculations starts empty.
ResolvedTerrainGrid clone(const ResolvedTerrainGrid& grid) { return grid; }

void sync_into(ResolvedTerrainGrid& source, ResolvedTerrainGrid& copy) {
  SyncedTerrain kept = take_synced(copy);
  SyncedTerrain live = take_synced(source);
  const allocated_order::AllocationCaches caches = copy.allocation_caches;
  // The source holds only placeholders now, so this copies the rest.
  copy = clone(source);
  copy.allocation_caches = caches;
  live.cells.refresh_hot();
  kept.cells.refresh_hot();
  sync_parts(live, kept);
  put_synced(source, std::move(live));
  put_synced(copy, std::move(kept));
  copy.shared_cell_dummy = copy.shared_cell_dummy.fork_query_identity();
}

void sync_presentation_grid(std::optional<ResolvedTerrainGrid>& source, std::optional<ResolvedTerrainGrid>& copy) {
  if (!source) {
    copy.reset();
    return;
  }
  if (!copy) copy.emplace(clone(*source));
  sync_into(*source, *copy);
}

}  // namespace map::resolved_terrain::grid_sync
