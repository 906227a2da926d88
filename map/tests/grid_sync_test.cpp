/*
 * Checks that a terrain grid can be cloned and that a copy can then be kept in step with its
 * source. Each test starts from a source grid, changes one side or both, syncs, and reads cell
 * values, versions and change marks to see what was really copied. The first sync into a clone is
 * whole and ties the source's marks to that copy; later syncs lean on that tie to skip unwritten
 * chunks. A value planted in the copy therefore survives exactly when its chunk was skipped.
 */
#include "map/resolved_terrain/grid_sync.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "map/resolved_terrain/recalc_memo.h"
#include "terrain_grid_test_support.h"

namespace {

using map::resolved_terrain::grid::ResolvedTerrainGrid;
using map::resolved_terrain::grid_sync::clone;
using map::resolved_terrain::grid_sync::sync_into;
using map::resolved_terrain::grid_sync::sync_presentation_grid;

// 30 x 20: three chunks of 256, 256 and 88 cells.
ResolvedTerrainGrid live_grid() {
  ResolvedTerrainGrid grid = terrain_test::row_major_grid(30, 20);
  // The size of 4 is what AnotherCopyInBetweenMakesTheNextSyncWhole looks for after clearing the
  // copy's array.
  grid.overlay_passability.write().resize(4);
  grid.damaged_radar_metadata.write().resize(600);
  grid.clear_tile_id = 7;
  grid.mutation_epoch = 41;
  map::resolved_terrain::recalc::mark_track_recalc_clean(grid.track_recalc_clean.memo, 600, {std::nullopt, 3}, 5, -1,
                                                         0);
  return grid;
}

// A write into the copy behind the sync's back, to see whether a sync
// overwrote that cell.
void tamper(ResolvedTerrainGrid& copy, std::size_t index) { copy.cells.chunks_mut().write(index).level = 200; }

// The clone has equal cells under a new mark id, so the source does not take it for a copy it has
// already synced. Its tracked fields start out as changed.
TEST(GridSync, CloneSharesTheDummyAndMarksEverythingChanged) {
  ResolvedTerrainGrid source = live_grid();
  (void)source.is_regular();
  const ResolvedTerrainGrid copy = clone(source);
  EXPECT_TRUE(copy.shared_cell_dummy.same_identity(source.shared_cell_dummy));
  EXPECT_EQ(copy.cells.chunks(), source.cells.chunks());
  EXPECT_NE(copy.cells.chunks().mark().id(), source.cells.chunks().mark().id());
  EXPECT_EQ(copy.cells.writes(), 0u);
  EXPECT_TRUE(copy.radar_color_valid.changed());
  EXPECT_TRUE(copy.overlay_passability.changed());
  // The source's regular cache was filled by the is_regular call above and travels with the clone.
  // The interior cache was not asked for, so it is empty in both.
  EXPECT_EQ(copy.allocation_caches.regular.peek(), std::optional<bool>(true));
  EXPECT_FALSE(copy.allocation_caches.interior.peek().has_value());
  EXPECT_EQ(copy.mutation_epoch, 41u);
  // The memo of clean recalculations stays with the source.
  EXPECT_EQ(copy.track_recalc_clean.memo, map::resolved_terrain::recalc::TrackRecalcClean{});
  EXPECT_EQ(source.track_recalc_clean.memo.epoch, 1u);
  // The target gets a memo of its own first, so finding a default memo after the assignment shows
  // that it was cleared, not merely left unset.
  ResolvedTerrainGrid assigned = terrain_test::row_major_grid(1, 1);
  map::resolved_terrain::recalc::mark_track_recalc_clean(assigned.track_recalc_clean.memo, 1, {}, 0, -1, 0);
  assigned = source;
  EXPECT_EQ(assigned.track_recalc_clean.memo, map::resolved_terrain::recalc::TrackRecalcClean{});
  // A move does carry the memo, unlike a copy. It comes last because source is given up here.
  const ResolvedTerrainGrid moved = std::move(source);
  EXPECT_EQ(moved.track_recalc_clean.memo.epoch, 1u);
}

TEST(GridSync, FirstSyncIntoACloneCopiesEverything) {
  ResolvedTerrainGrid source = live_grid();
  ResolvedTerrainGrid copy = clone(source);
  // One cell in each chunk: 0 is in the first, 300 in the second (256 to 511) and 599 in the last.
  for (const std::size_t index : {0u, 300u, 599u}) tamper(copy, index);
  copy.radar_color_valid.write()[5] = true;
  // Versions are read after the tampering, so a difference further down can come only from the
  // sync.
  const auto cells_version = copy.cells.chunks().version();
  const auto radar_version = copy.radar_color_valid.version();

  sync_into(source, copy);
  EXPECT_EQ(copy.cells.chunks(), source.cells.chunks());
  for (const std::size_t index : {0u, 300u, 599u}) EXPECT_EQ(copy.cells.hot_cell(index).level, 0);
  EXPECT_EQ(copy.radar_color_valid.get(), source.radar_color_valid.get());
  EXPECT_NE(copy.cells.chunks().version(), cells_version);
  EXPECT_NE(copy.radar_color_valid.version(), radar_version);
  EXPECT_FALSE(source.radar_color_valid.changed());
  // This tie is what allows the next sync into the same copy to be partial.
  EXPECT_TRUE(source.cells.chunks().mark().knows(copy.cells.chunks().mark()));
  // A fresh clone shares the dummy cell with its source; the sync ends that sharing.
  EXPECT_FALSE(copy.shared_cell_dummy.same_identity(source.shared_cell_dummy));
  EXPECT_EQ(copy.mutation_epoch, source.mutation_epoch);
  EXPECT_EQ(copy.track_recalc_clean.memo, map::resolved_terrain::recalc::TrackRecalcClean{});
  EXPECT_EQ(source.track_recalc_clean.memo.epoch, 1u);
}

TEST(GridSync, LaterSyncsCopyOnlyTheWrittenChunkWithItsHotRecords) {
  struct Case {
    std::size_t written;  // none when past the grid
    std::size_t untouched;
  };
  // The written and the tampered cell lie in different chunks: 300 is in the second and 0 in the
  // first, 599 in the third and 255 at the end of the first. Index 600 is one past the grid, so
  // that round writes nothing and the whole copy must stay as it is.
  for (const Case c : {Case{300, 0}, Case{599, 255}, Case{600, 599}}) {
    ResolvedTerrainGrid source = live_grid();
    ResolvedTerrainGrid copy = clone(source);
    sync_into(source, copy);
    tamper(copy, c.untouched);
    const bool writes = c.written < 600;
    // Cells are in row order, 30 to a row: 300 is x 0, y 10 and 599 is x 29, y 19.
    if (writes)
      source.cell_mut(static_cast<std::uint16_t>(c.written % 30), static_cast<std::uint16_t>(c.written / 30))->level =
          9;
    const auto cells_version = copy.cells.chunks().version();
    const auto radar_version = copy.radar_color_valid.version();
    const auto passability_version = copy.overlay_passability.version();

    sync_into(source, copy);
    // The planted 200 is still there, so the sync left this chunk alone.
    EXPECT_EQ(copy.cells.get(c.untouched)->level, 200) << c.written;
    EXPECT_EQ(copy.cells.chunks().version() != cells_version, writes) << c.written;
    if (writes) {
      EXPECT_EQ(copy.cells.get(c.written)->level, 9);
      EXPECT_EQ(copy.cells.hot_cell(c.written).level, 9);
      // The hot records arrive already matching their cells, with nothing left to rebuild.
      EXPECT_FALSE(copy.cells.hot_all_dirty());
      EXPECT_TRUE(copy.cells.hot_dirty_indices().empty());
    }
    EXPECT_EQ(copy.radar_color_valid.version(), radar_version);
    EXPECT_EQ(copy.overlay_passability.version(), passability_version);
    EXPECT_EQ(copy.mutation_epoch, source.mutation_epoch);
  }
}

// The source is not written between the syncs, so a partial sync would find nothing to copy and
// the damage to first would remain. Syncing into second moves the tie away from first, which
// forces a whole copy.
TEST(GridSync, AnotherCopyInBetweenMakesTheNextSyncWhole) {
  ResolvedTerrainGrid source = live_grid();
  ResolvedTerrainGrid first = clone(source);
  ResolvedTerrainGrid second = clone(source);
  sync_into(source, first);
  tamper(first, 10);
  first.overlay_passability.write().clear();
  sync_into(source, second);
  sync_into(source, first);
  EXPECT_EQ(first.cells.get(10)->level, 0);
  EXPECT_EQ(first.cells.hot_cell(10).level, 0);
  EXPECT_EQ(first.overlay_passability.get().size(), 4u);
}

TEST(GridSync, AllocationMaskFollowsTheSource) {
  struct Case {
    bool source_mask;
    bool copy_mask;
  };
  // The copy has to drop its mask, gain one, or have its contents replaced.
  for (const Case c : {Case{false, true}, Case{true, false}, Case{true, true}}) {
    ResolvedTerrainGrid source = live_grid();
    ResolvedTerrainGrid copy = clone(source);
    std::vector<bool> mask(600, true);
    // One false entry among true ones shows that the bits themselves arrive, since the copy's own
    // mask is false throughout.
    mask[3] = false;
    if (c.source_mask) source.native_allocated.emplace(mask);
    if (c.copy_mask) copy.native_allocated.emplace(std::vector<bool>(600, false));
    sync_into(source, copy);
    ASSERT_EQ(copy.native_allocated.has_value(), c.source_mask);
    if (c.source_mask) {
      EXPECT_EQ(copy.native_allocated->get(), mask);
      EXPECT_FALSE(copy.is_allocated(3));
      EXPECT_TRUE(copy.is_allocated(4));
    }
  }
}

TEST(GridSync, CopyKeepsItsOwnComputedCachesAndTakesOtherFieldsWhole) {
  ResolvedTerrainGrid source = live_grid();
  ResolvedTerrainGrid copy = clone(source);
  const auto interior = copy.interior_cells();
  (void)source.allocated_cell_order(30);
  source.clear_tile_id = 12;
  source.tube_native_ids.assign(3, 5);
  source.mutation_epoch = 99;
  // The first round is a whole sync and the second a partial one; both must leave the copy's
  // caches alone. The order cache was filled in the source alone, so an empty one here means it
  // was not carried over.
  for (int round = 0; round < 2; ++round) {
    sync_into(source, copy);
    EXPECT_EQ(copy.interior_cells(), interior);
    EXPECT_FALSE(copy.allocation_caches.order.peek().has_value());
  }
  EXPECT_EQ(copy.clear_tile_id, 12);
  EXPECT_EQ(copy.tube_native_ids, source.tube_native_ids);
  EXPECT_EQ(copy.mutation_epoch, 99u);
}

TEST(GridSync, PresentationGridIsDroppedClonedOrSynced) {
  std::optional<ResolvedTerrainGrid> source = live_grid();
  std::optional<ResolvedTerrainGrid> copy;
  // An empty copy is cloned and synced in one call: the marks are already tied and the dummy is
  // separate, which a bare clone would not give.
  sync_presentation_grid(source, copy);
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(copy->cells.chunks(), source->cells.chunks());
  EXPECT_TRUE(source->cells.chunks().mark().knows(copy->cells.chunks().mark()));
  EXPECT_FALSE(copy->shared_cell_dummy.same_identity(source->shared_cell_dummy));

  source->cell_mut(1, 1)->level = 4;
  sync_presentation_grid(source, copy);
  EXPECT_EQ(copy->cell(1, 1)->level, 4);

  // An empty source empties the copy too, so no stale grid is left behind.
  std::optional<ResolvedTerrainGrid> none;
  sync_presentation_grid(none, copy);
  EXPECT_FALSE(copy.has_value());
}

}  // namespace
