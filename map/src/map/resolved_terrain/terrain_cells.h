#pragma once

// The store of a grid's cells: chunks of 256 cells (so a copy syncs only the
// chunks written), an 8-byte hot record per cell for the hottest per-cell
// tests, kept in step lazily, and the shadow: the working copy of one cell
// during a recalculation, committed only when a recalculated field changed.
//
// No lock: any number of readers while no writer exists. hot_cell never
// repairs a stale record, it reads through to the stored cell.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "map/resolved_terrain/terrain_cell.h"
#include "util/synced.h"

namespace map::resolved_terrain::terrain_cells {

using terrain_cell::ResolvedTerrainCell;

struct HotTerrainCell {
  std::uint8_t level = 0;
  std::uint8_t slope_type = 0;
  std::uint8_t land_type = 0;
  std::uint8_t zone_type = 0;
  std::uint32_t raw_flags = 0;  // of the cell's bridge facts

  // "HotTerrainCell { level: 2, slope_type: 0, land_type: 1, zone_type: 0, raw_flags: 256 }"
  std::string debug() const;
  static HotTerrainCell of(const ResolvedTerrainCell& cell) {
    return {cell.level, cell.slope_type, cell.land_type, cell.zone_type, cell.bridge_facts.raw_flags};
  }
  friend bool operator==(HotTerrainCell, HotTerrainCell) = default;
};
static_assert(sizeof(HotTerrainCell) == 8);

// Past this many distinct writes the store stops listing indices and
// refreshes every hot record.
inline constexpr std::size_t kMaxHotDirtyIndices = 16;

class TerrainCells {
 public:
  TerrainCells() = default;
  // Every cell counted as changed for the next sync; hot records current.
  explicit TerrainCells(std::vector<ResolvedTerrainCell> cells);

  std::size_t len() const { return cells_.size(); }

  // The current cell: the shadow copy for the shadow's index, else the
  // stored one; none past the end.
  const ResolvedTerrainCell* get(std::size_t index) const;
  // The stored cell, ignoring the shadow: during a recalculation, the value
  // from before it began.
  const ResolvedTerrainCell* before_recalc(std::size_t index) const;
  // As get; past the end stops with "terrain cell index in range".
  const ResolvedTerrainCell& operator[](std::size_t index) const;
  HotTerrainCell hot_cell(std::size_t index) const;

  // Writable access to the current cell. Outside the shadow it lists the
  // index as hot-dirty (even past the end) and counts a write on the chunk,
  // whether or not the caller then changes anything.
  ResolvedTerrainCell* get_mut(std::size_t index);
  // As get_mut; none stops with "terrain cell index in range".
  ResolvedTerrainCell& at_mut(std::size_t index);

  // Brings every stale hot record up to date from the stored cells.
  void refresh_hot();

  // Starts a shadow of the stored cell (dropping any earlier shadow
  // uncommitted) and returns the stored cell; past the end, no shadow.
  const ResolvedTerrainCell* begin_shadow(std::size_t index);
  // Ends the shadow, committing the copy when a recalculated field differs
  // from the stored cell; otherwise the copy is dropped with any change to
  // the other fields.
  void end_shadow();
  std::optional<std::size_t> shadow_index() const;

  // The chunked store's write counter.
  std::uint64_t writes() const { return cells_.writes(); }
  const util::synced::ChunkedVec<ResolvedTerrainCell>& chunks() const { return cells_; }
  util::synced::ChunkedVec<ResolvedTerrainCell>& chunks_mut() { return cells_; }

  // Brings a copy's cells level with these through the chunked store's sync,
  // the hot records of each copied range travelling with it: the range
  // alone when the two hot arrays have one length and the range is not the
  // whole array, otherwise the whole array. Both stores' hot records should
  // be current first.
  void sync_into(TerrainCells& copy);

  std::size_t hot_len() const { return hot_.size(); }
  bool hot_all_dirty() const { return hot_all_dirty_; }
  const std::vector<std::uint64_t>& hot_dirty_indices() const { return hot_dirty_indices_; }

 private:
  bool hot_is_dirty(std::size_t index) const;
  void rebuild_hot();

  util::synced::ChunkedVec<ResolvedTerrainCell> cells_;
  std::vector<HotTerrainCell> hot_;
  bool hot_all_dirty_ = false;
  std::vector<std::uint64_t> hot_dirty_indices_;
  std::optional<std::pair<std::size_t, ResolvedTerrainCell>> shadow_;
};

// Equal in every field a recalculation derives: the tile, level, land,
// slope, speed costs, passability, zone, bridge and tube fields. Position,
// source record, drawing offsets, variant, terrain object, bridge facts and
// radar colours are not compared.
bool recalc_fields_eq(const ResolvedTerrainCell& a, const ResolvedTerrainCell& b);

}  // namespace map::resolved_terrain::terrain_cells
