/*
 * Keeps three views of one set of cells in step: the chunked cells, a compact record per cell, and
 * at most one shadowed cell. A write through get_mut only marks the compact record stale; hot_cell
 * then derives it from the stored cell until refresh_hot catches up. While a shadow is open, get,
 * hot_cell and get_mut for its index all work on the private copy, and end_shadow stores or drops
 * that copy. sync_into copies compact records as they stand, so refresh_hot belongs before it.
 */
#include "map/resolved_terrain/terrain_cells.h"

#include <algorithm>
#include <tuple>

#include <fmt/format.h>

#include "util/panic.h"

namespace map::resolved_terrain::terrain_cells {

TerrainCells::TerrainCells(std::vector<ResolvedTerrainCell> cells) {
  hot_.reserve(cells.size());
  for (const ResolvedTerrainCell& cell : cells) hot_.push_back(HotTerrainCell::of(cell));
  // Moved last, because the loop above still reads the vector.
  cells_ = util::synced::ChunkedVec<ResolvedTerrainCell>(std::move(cells));
}

const ResolvedTerrainCell* TerrainCells::get(std::size_t index) const {
  if (shadow_ && shadow_->first == index) return &shadow_->second;
  return before_recalc(index);
}

const ResolvedTerrainCell* TerrainCells::before_recalc(std::size_t index) const {
  if (index >= cells_.size()) return nullptr;
  return &cells_[index];
}

const ResolvedTerrainCell& TerrainCells::operator[](std::size_t index) const {
  const ResolvedTerrainCell* cell = get(index);
  if (cell == nullptr) util::invariant_failed("terrain cell index in range");
  return *cell;
}

// The linear search stays short: get_mut switches to the all-dirty flag instead of listing a
// seventeenth index.
bool TerrainCells::hot_is_dirty(std::size_t index) const {
  return hot_all_dirty_ || std::ranges::find(hot_dirty_indices_, std::uint64_t{index}) != hot_dirty_indices_.end();
}

HotTerrainCell TerrainCells::hot_cell(std::size_t index) const {
  if (shadow_ && shadow_->first == index) return HotTerrainCell::of(shadow_->second);
  if (hot_is_dirty(index)) return HotTerrainCell::of(cells_[index]);  // checks "chunked index in range"
  util::check_invariant(index < hot_.size(), "hot cell index in range");
  return hot_[index];
}

ResolvedTerrainCell* TerrainCells::get_mut(std::size_t index) {
  // Writes to the copy leave no stale mark; end_shadow updates the compact record itself if it
  // commits.
  if (shadow_ && shadow_->first == index) return &shadow_->second;
  if (!hot_all_dirty_) {
    // The size is tested before the search, so with 16 indices listed the next call sets the flag
    // even for an index already listed.
    if (hot_dirty_indices_.size() >= kMaxHotDirtyIndices) {
      hot_all_dirty_ = true;
      hot_dirty_indices_.clear();
    } else if (std::ranges::find(hot_dirty_indices_, std::uint64_t{index}) == hot_dirty_indices_.end()) {
      hot_dirty_indices_.push_back(index);
    }
  }
  return cells_.get_mut(index);
}

ResolvedTerrainCell& TerrainCells::at_mut(std::size_t index) {
  ResolvedTerrainCell* cell = get_mut(index);
  if (cell == nullptr) util::invariant_failed("terrain cell index in range");
  return *cell;
}

void TerrainCells::rebuild_hot() {
  hot_.clear();
  hot_.reserve(cells_.size());
  for (const ResolvedTerrainCell& cell : cells_) hot_.push_back(HotTerrainCell::of(cell));
}

void TerrainCells::refresh_hot() {
  const bool in_step = hot_.size() == cells_.size();
  if (hot_all_dirty_) {
    // With equal lengths each record can be overwritten in place; otherwise positions may not
    // correspond and the array is built anew.
    if (in_step) {
      std::size_t index = 0;
      for (const ResolvedTerrainCell& cell : cells_) hot_[index++] = HotTerrainCell::of(cell);
    } else {
      rebuild_hot();
    }
  } else if (!hot_dirty_indices_.empty()) {
    if (in_step) {
      for (const std::uint64_t index : hot_dirty_indices_) {
        // get_mut may have listed an index past the end, so the bound is needed here.
        if (index < cells_.size()) hot_[index] = HotTerrainCell::of(cells_[index]);
      }
    } else {
      rebuild_hot();
    }
  }
  hot_all_dirty_ = false;
  hot_dirty_indices_.clear();
}

void TerrainCells::sync_into(TerrainCells& copy) {
  cells_.sync_into_ranges(copy.cells_, [&](std::size_t start, std::size_t end) {
    // After a whole-array copy both lengths agree, so later ranges of the same sync copy only
    // their own part.
    const bool whole = start == 0 && end >= hot_.size();
    if (whole || hot_.size() != copy.hot_.size()) {
      copy.hot_ = hot_;
      return;
    }
    // A range may reach past the last record: 512 to 768 over 600 records is cut to 600.
    end = std::min(end, hot_.size());
    if (start < end) {
      std::copy(hot_.begin() + static_cast<std::ptrdiff_t>(start), hot_.begin() + static_cast<std::ptrdiff_t>(end),
                copy.hot_.begin() + static_cast<std::ptrdiff_t>(start));
    }
  });
}

const ResolvedTerrainCell* TerrainCells::begin_shadow(std::size_t index) {
  shadow_.reset();
  const ResolvedTerrainCell* stored = before_recalc(index);
  if (stored != nullptr) shadow_.emplace(index, *stored);
  return stored;
}

void TerrainCells::end_shadow() {
  if (!shadow_) return;
  // The shadow is closed before the comparison, so it is gone on the early return as well.
  auto [index, copy] = std::move(*shadow_);
  shadow_.reset();
  util::check_invariant(index < cells_.size(), "chunked index in range");
  if (recalc_fields_eq(copy, cells_[index])) return;
  ResolvedTerrainCell& stored = cells_.write(index);
  stored = std::move(copy);
  // write() bypasses get_mut's stale marks, so the record is renewed here.
  if (index < hot_.size()) hot_[index] = HotTerrainCell::of(stored);
}

std::optional<std::size_t> TerrainCells::shadow_index() const {
  if (!shadow_) return std::nullopt;
  return shadow_->first;
}

std::string HotTerrainCell::debug() const {
  return fmt::format("HotTerrainCell {{ level: {}, slope_type: {}, land_type: {}, zone_type: {}, raw_flags: {} }}",
                     level, slope_type, land_type, zone_type, raw_flags);
}

bool recalc_fields_eq(const ResolvedTerrainCell& a, const ResolvedTerrainCell& b) {
  // Compares tuples of references, so no cell is copied. A newly derived field must be listed
  // here, or end_shadow drops a change that touches it alone.
  const auto key = [](const ResolvedTerrainCell& c) {
    return std::tie(c.final_tile_index, c.final_sub_tile, c.is_wood_bridge_repair_tile, c.level, c.tileset_index,
                    c.land_type, c.slope_type, c.template_height, c.height_in_pixels, c.speed_costs, c.accepts_smudge,
                    c.allows_tiberium, c.has_ramp, c.canonical_ramp, c.ground_walk_blocked, c.overlay_blocks,
                    c.overlay_zone_type, c.outside_playfield, c.zone_type, c.base_ground_walk_blocked,
                    c.base_build_blocked, c.base_land_type, c.base_speed_costs, c.has_bridge_deck, c.bridge_walkable,
                    c.bridge_transition, c.bridge_deck_level, c.bridge_layer, c.tube_index);
  };
  return key(a) == key(b);
}

}  // namespace map::resolved_terrain::terrain_cells
