#pragma once

// The per-cell terrain of one match: one resolved cell for every cell of the
// map's rectangle, in row-major order, with the tables the cells refer to,
// the engine's dummy cell and the engine-style native cell lookups.
//
// Invariants: the store holds width * height cells and the cell at
// y * width + x has rx = x, ry = y; an allocation mask, when present, has
// one entry per cell, and cells it marks false are invisible to every
// accessor. The theater's other tile-set ids join the record with their
// module.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "map/bridge_rim_tiles.h"
#include "map/cell_grid.h"
#include "map/resolved_terrain/allocated_order.h"
#include "map/resolved_terrain/cliffs.h"
#include "map/resolved_terrain/deformation.h"
#include "map/resolved_terrain/ice.h"
#include "map/resolved_terrain/native_cell.h"
#include "map/resolved_terrain/recalc_memo.h"
#include "map/resolved_terrain/terrain_cell.h"
#include "map/resolved_terrain/terrain_cells.h"
#include "map/theater_general.h"
#include "map/tile_metadata.h"
#include "map/tile_variant_selector.h"
#include "map/tube_facts.h"
#include "rules/terrain_rules.h"
#include "util/error.h"
#include "util/synced.h"

namespace map::resolved_terrain::recalc_catalog {
class BridgeRecalcCatalog;
}

namespace map::resolved_terrain::grid {

using cell_grid::CellGrid;
using cell_grid::NativeCellIdentity;
using native_cell::SharedCellDummy;
using terrain_cell::LevelSpan;
using terrain_cell::OverlayPassability;
using terrain_cell::PristineTmpHeader;
using terrain_cell::ResolvedTerrainCell;
using terrain_cell::SpeedCostProfile;
using terrain_cell::TerrainTileAnimation;
using terrain_cells::TerrainCells;

inline constexpr std::size_t kLandTypes = 12;
// The water tile set's length in tiles.
inline constexpr std::int32_t kWaterSetTiles = 14;

// The theater's tile ids the grid's water tests read; -1 or none where the
// theater names no such set.
struct WaterTileIds {
  std::int32_t shore = -1;
  std::int32_t water_base = -1;
  theater_general::TheaterCliffRanges cliffs;  // the waterfall sets
  friend bool operator==(const WaterTileIds&, const WaterTileIds&) = default;
};

struct ResolvedTerrainGrid {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::array<SpeedCostProfile, kLandTypes> land_speed_costs{};
  util::synced::Synced<std::vector<OverlayPassability>> overlay_passability;
  util::synced::Synced<std::map<std::uint16_t, PristineTmpHeader>> native_tmp_draw_heights;
  TerrainCells cells;
  LevelSpan level_span;
  SharedCellDummy shared_cell_dummy;
  std::uint64_t mutation_epoch = 0;
  bool zone_types_cleared_by_user_load = false;
  // None: every cell is allocated.
  std::optional<util::synced::Synced<std::vector<bool>>> native_allocated;
  util::synced::Synced<std::vector<bool>> radar_color_valid;
  // Per cell: the radar colours of the damaged art, none without them.
  util::synced::Synced<std::vector<std::optional<tile_metadata::RadarColorMetadata>>> damaged_radar_metadata;
  std::vector<tube_facts::TubeFact> tube_facts;
  std::vector<tube_facts::NativeTubeCellIndex> native_tube_indices;
  std::vector<std::optional<std::int32_t>> tube_native_ids;
  std::uint16_t clear_tile_id = 0;
  WaterTileIds water_tiles;
  std::optional<std::size_t> tile_registry_len;
  std::optional<std::vector<bool>> tile_burrowing_permissions;
  bool dummy_accepts_smudge = false;
  std::optional<std::uint16_t> bridge_set_start;
  std::optional<bridge_rim_tiles::HighBridgeRimTiles> high_bridge_rim_tiles;
  bridge_rim_tiles::WoodBridgeRimTiles wood_bridge_rim_tiles;
  std::optional<std::uint16_t> wood_bridge_set_start;
  // The resident tiles of runtime recalculations; none without a theater.
  std::shared_ptr<const recalc_catalog::BridgeRecalcCatalog> bridge_recalc_catalog;
  std::vector<TerrainTileAnimation> tile_animations;
  std::optional<cliffs::DestroyableCliffCatalog> destroyable_cliff_catalog;
  std::optional<deformation::DeformationCatalog> deformation_catalog;
  std::optional<ice::IceCatalog> ice_catalog;
  bool deformation_enabled = false;
  allocated_order::AllocationCaches allocation_caches;
  // Cells whose last recalculation changed nothing; empty in every copy.
  recalc::GridRecalcMemo track_recalc_clean;

  // A width x height grid of the given cells (row-major), every cell
  // allocated, the level span taken over the cells from (0, 0).
  static ResolvedTerrainGrid from_cells(std::uint16_t width, std::uint16_t height,
                                        std::vector<ResolvedTerrainCell> cells);

  // --- Plain accessors -----------------------------------------------------

  // y * width + x inside the rectangle and allocated; none otherwise.
  std::optional<std::size_t> index(std::uint16_t x, std::uint16_t y) const;
  bool is_allocated(std::size_t index) const;
  // Through the store, so the shadow copy answers for its index.
  const ResolvedTerrainCell* cell(std::uint16_t x, std::uint16_t y) const;
  // Each call that finds its cell adds 1 to mutation_epoch first.
  ResolvedTerrainCell* cell_mut(std::uint16_t x, std::uint16_t y);
  // Sets the level and widens the level span; the epoch stays. A missing
  // cell stops with "terrain cell index in range".
  void set_cell_level(std::size_t index, std::uint8_t level);
  // The rules' profile of a land type index; the all-none profile past 11.
  SpeedCostProfile land_speed_costs_of(std::uint32_t land_index) const;
  std::optional<OverlayPassability> overlay_passability_of(std::int32_t overlay_index) const;
  bool tile_is_water_set(std::int32_t tile) const;
  // The deck level of the high bridge over the cell at `index`: the fixed
  // deck level of the deck-owner cell (the cell itself with bit 0x80, else
  // its real anchor) when the cell has bit 0x100, the owner has 0x100 and
  // 0x80 and the level less 4 fits a signed byte.
  std::optional<std::int16_t> corrected_high_bridge_deck_at(std::size_t index) const {
    if (index >= cells.len()) return std::nullopt;
    const auto& facts = cells[index].bridge_facts;
    if (!facts.has_flag(bridge_facts::kStructuralBridgeFlag)) return std::nullopt;
    const bridge_facts::BridgeCellFacts* owner = &facts;
    if (!facts.has_flag(bridge_facts::kDeckOwnerFlag)) {
      const auto anchor = facts.native_anchor ? facts.native_anchor->real_index() : std::nullopt;
      if (!anchor || *anchor >= cells.len()) return std::nullopt;
      owner = &cells[static_cast<std::size_t>(*anchor)].bridge_facts;
    }
    constexpr std::uint32_t kOwnerBits = bridge_facts::kStructuralBridgeFlag | bridge_facts::kDeckOwnerFlag;
    if ((owner->raw_flags & kOwnerBits) != kOwnerBits || !owner->fixed_deck_level) return std::nullopt;
    const std::int32_t base = std::int32_t{*owner->fixed_deck_level} - 4;
    if (base < -128 || base > 127) return std::nullopt;
    return owner->fixed_deck_level;
  }
  // The same for the real cell the engine's lookup finds at (x, y).
  std::optional<std::int16_t> corrected_high_bridge_deck_level(std::int16_t x, std::int16_t y) const {
    const auto index = native_fixed_cell_index(x, y);
    return index ? corrected_high_bridge_deck_at(*index) : std::nullopt;
  }
  // The offset (0 to 15) of the cell's final tile inside the 16 tiles of
  // the concrete bridge set, else of the wood bridge set; none outside both
  // and for a tile outside 0 to 65535.
  std::optional<std::uint16_t> high_bridge_tile_offset(const ResolvedTerrainCell& cell) const {
    const std::int32_t tile = cell.final_tile_index;
    if (tile < 0 || tile > 0xFFFF) return std::nullopt;
    for (const auto start : {bridge_set_start, wood_bridge_set_start}) {
      if (start && tile >= *start && tile < std::int32_t{*start} + 16) return static_cast<std::uint16_t>(tile - *start);
    }
    return std::nullopt;
  }

  void refresh_hot_cells() { cells.refresh_hot(); }
  std::uint64_t cells_writes() const { return cells.writes(); }

  // Every allocated cell in index order.
  class AllocatedCells;
  AllocatedCells iter() const;

  // --- Asset binding -------------------------------------------------------

  // (Re)binds every catalog derived from the theater's art; missing inputs
  // leave catalogs absent or empty.
  void bind_asset_catalogs(const theater::TheaterData* theater, const assets::asset_manager::AssetStore* store,
                           const rules::terrain_rules::TerrainRules* rules,
                           const rules::overlay_types::OverlayTypeRegistry* overlays, bool lat_on,
                           std::uint8_t cliff_back_mode);
  // Attaches a loaded grid to freshly loaded assets: selects each cell's
  // variant along the allocated walk of the map's Size width (stopping at
  // the first position that is not an allocated cell), binds the catalogs,
  // then refreshes the visited cells' presentation. The first failing cell's
  // error is returned; the catalogs are bound only after a complete scan.
  std::expected<void, util::Error> finish_loaded_assets(const theater::TheaterData& theater,
                                                        const assets::asset_manager::AssetStore& store,
                                                        const rules::terrain_rules::TerrainRules& rules,
                                                        const rules::overlay_types::OverlayTypeRegistry* overlays,
                                                        bool lat_on, std::uint8_t cliff_back_mode,
                                                        std::int32_t size_width,
                                                        tile_variant_selector::TileVariantSelectionContext& selector);

  // --- The dummy cell ------------------------------------------------------

  SharedCellDummy shared_cell_dummy_handle() const { return shared_cell_dummy; }
  [[nodiscard]] native_cell::DetachedRun detach_cell_dummy() const { return shared_cell_dummy.detach(); }
  void bind_shared_cell_dummy(SharedCellDummy dummy) { shared_cell_dummy = std::move(dummy); }

  // --- Native lookups ------------------------------------------------------
  //
  // The engine's cell array: (x, y) takes the fast path y * width + x inside
  // the rectangle (on grids up to 1024 a side), else the engine's numbering
  // folds it (a row overrun lands in a later row); the candidate must be a
  // stored, allocated cell. None of these allocate.

  CellGrid cell_grid() const { return CellGrid::for_extent(width, height); }
  // The lookup rule; never touches the dummy.
  std::optional<std::size_t> native_fixed_cell_index(std::int16_t x, std::int16_t y) const;
  // The lookup rule; a miss stamps the dummy with the requested (x, y).
  NativeCellIdentity native_cell_identity(std::int16_t x, std::int16_t y) const;
  // Inside the rectangle, stored and allocated; no folding.
  std::optional<std::size_t> canonical_cell_index(std::uint16_t x, std::uint16_t y) const;
  // Plain arithmetic on a regular grid (none on any other); the allocation
  // mask is not consulted.
  std::optional<std::size_t> regular_cell_index(std::int16_t x, std::int16_t y) const;
  // The coordinate of the cell the lookup rule finds; never stamps.
  std::optional<cell_grid::CellXY> allocated_cell_coord(std::int16_t x, std::int16_t y) const;
  // Dummy: its last stamped coordinate as this thread sees it. Real: by
  // arithmetic on a regular grid, else the cell's own rx, ry.
  std::pair<std::int16_t, std::int16_t> native_cell_coord(NativeCellIdentity identity) const;
  // Narrower than the numbering side and stored row-major; cached.
  bool is_regular() const;
  std::pair<std::int32_t, std::int32_t> dummy_cell_requested_coord() const {
    return shared_cell_dummy.requested_coord();
  }
  void stamp_dummy_cell_requested_coord(std::int16_t x, std::int16_t y) const { shared_cell_dummy.stamp_coord(x, y); }

  // A candidate store index names a cell: stored and, with a mask, marked.
  bool native_candidate_is_cell(std::uint64_t index) const {
    return index < cells.len() && (!native_allocated || is_allocated(static_cast<std::size_t>(index)));
  }

  // --- Allocation order and interior cells ---------------------------------

  // The first row length asked for is built once and kept; any other is
  // built afresh each time. Null when there is no order.
  std::shared_ptr<const allocated_order::AllocatedCellOrder> allocated_cell_order(std::int32_t n) const;
  // Computed once; null on an irregular grid.
  std::shared_ptr<const allocated_order::InteriorCells> interior_cells() const;
  // The current cells in allocated-walk order for row length n, up to the
  // walk's first position that is not a cell.
  class NativeCellIterator;
  NativeCellIterator native_cell_iterator(std::int32_t n) const;

  // --- Reads by identity, on the grid's dummy --------------------------------
  //
  // A real cell answers from its hot record (flags, slope) or its current
  // cell (the rest); the dummy from its own fields, its tile counting as
  // 65535.

  std::uint32_t native_cell_flags(NativeCellIdentity identity) const;
  std::uint8_t native_cell_ground_fields(NativeCellIdentity identity) const;  // the slope type
  std::optional<NativeCellIdentity> native_cell_anchor(NativeCellIdentity identity) const;
  std::int32_t native_cell_tile_index(NativeCellIdentity identity) const;
  std::uint8_t native_cell_sub_tile(NativeCellIdentity identity) const;
  bool native_cell_accepts_smudge(NativeCellIdentity identity) const;
  bool native_cell_is_water_tile(NativeCellIdentity identity) const;
  bool native_cell_is_water_set_tile(NativeCellIdentity identity) const;
  bool native_cell_is_concrete_bridge(NativeCellIdentity identity) const;
  // Shore, water set or a waterfall set (an absent one counting from -1).
  bool is_water_tile(std::int32_t tile) const;
  // The level and bridge flags (& 0x1180) at (x, y); a miss stamps the
  // grid's dummy and reads it.
  std::pair<std::int8_t, std::uint32_t> cellclass_projection_view(std::int16_t x, std::int16_t y) const;
  std::uint32_t cellclass_bridge_flags_0x1180(std::int16_t x, std::int16_t y) const;

  // The draw height of a tile cell: -1, 255 and 65535 stand for the clear
  // tile's first cell; 30 for a tile outside 0 to 65535 or not held.
  std::int32_t native_tmp_draw_height(std::int32_t tile, std::uint8_t sub_tile) const;
  // The damaged-data flag of a tile cell; none for a tile not held.
  std::optional<bool> native_tmp_has_damaged_data(std::uint32_t tile, std::uint8_t sub_tile) const;

  // --- Writes by identity --------------------------------------------------
  //
  // A real cell's derived bridge fields follow the raw value; a missing
  // cell stops with "terrain cell index in range". Dummy writes go to the
  // grid's dummy.

  void write_native_cell_flags(NativeCellIdentity identity, std::uint32_t flags);
  void write_native_cell_level(NativeCellIdentity identity, std::int8_t level);
  void write_native_cell_anchor(NativeCellIdentity identity, std::optional<NativeCellIdentity> anchor);
};

inline std::optional<std::size_t> ResolvedTerrainGrid::native_fixed_cell_index(std::int16_t x, std::int16_t y) const {
  return native_cell::native_fixed_cell_index(width, height, cells.len(),
                                              native_allocated ? &native_allocated->get() : nullptr, x, y);
}

inline NativeCellIdentity ResolvedTerrainGrid::native_cell_identity(std::int16_t x, std::int16_t y) const {
  if (const auto index = native_fixed_cell_index(x, y)) return NativeCellIdentity::real(*index);
  shared_cell_dummy.stamp_coord(x, y);
  return NativeCellIdentity::dummy();
}

class ResolvedTerrainGrid::AllocatedCells {
 public:
  class Iterator {
   public:
    using value_type = ResolvedTerrainCell;
    using difference_type = std::ptrdiff_t;

    Iterator() = default;
    const ResolvedTerrainCell& operator*() const { return grid_->cells[index_]; }
    const ResolvedTerrainCell* operator->() const { return &grid_->cells[index_]; }
    Iterator& operator++() {
      index_ = next_allocated(*grid_, index_ + 1);
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.index_ == b.index_; }

   private:
    friend class AllocatedCells;
    Iterator(const ResolvedTerrainGrid* grid, std::size_t index) : grid_(grid), index_(index) {}
    const ResolvedTerrainGrid* grid_ = nullptr;
    std::size_t index_ = 0;
  };

  explicit AllocatedCells(const ResolvedTerrainGrid& grid) : grid_(&grid) {}
  Iterator begin() const { return Iterator(grid_, next_allocated(*grid_, 0)); }
  Iterator end() const { return Iterator(grid_, grid_->cells.len()); }

 private:
  // The first allocated index from `from` on; the store's length when none.
  static std::size_t next_allocated(const ResolvedTerrainGrid& grid, std::size_t from);
  const ResolvedTerrainGrid* grid_;
};

inline ResolvedTerrainGrid::AllocatedCells ResolvedTerrainGrid::iter() const { return AllocatedCells(*this); }

class ResolvedTerrainGrid::NativeCellIterator {
 public:
  NativeCellIterator(const ResolvedTerrainGrid& grid, std::int32_t n)
      : grid_(&grid), n_(n), cursor_(allocated_order::NativeAllocatedCellCursor::reset(n)) {}

  // The next cell, or null once the walk has met a position with no cell.
  const ResolvedTerrainCell* next() {
    if (done_) return nullptr;
    const auto found = cursor_.next_in_terrain(*grid_, n_);
    if (!found) {
      done_ = true;
      return nullptr;
    }
    return &grid_->cells[static_cast<std::size_t>(*found->real_index())];
  }
  const allocated_order::NativeAllocatedCellCursor& cursor() const { return cursor_; }

 private:
  const ResolvedTerrainGrid* grid_;
  std::int32_t n_;
  allocated_order::NativeAllocatedCellCursor cursor_;
  bool done_ = false;
};

inline ResolvedTerrainGrid::NativeCellIterator ResolvedTerrainGrid::native_cell_iterator(std::int32_t n) const {
  return NativeCellIterator(*this, n);
}

}  // namespace map::resolved_terrain::grid
