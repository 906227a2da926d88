#pragma once

// Ice on water: the catalog of the 192 tiles of the theater's three ice
// sets with their prototypes, the tile-range tests that classify a tile
// within those sets, and the grid operations the world's ice steps use to
// read a cell's tile, write a new one and re-derive the cell's attributes
// from its ice prototype while keeping its bridge.
//
// Cells are named by the engine's lookup rule: coordinates outside the
// grid that fold onto a cell in the packed numbering name that cell.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "map/resolved_terrain/cliffs.h"
#include "map/theater.h"
#include "rules/terrain_rules.h"

namespace map::resolved_terrain::ice {

using cliffs::CellXY;
using cliffs::DynamicTilePrototype;
using grid::ResolvedTerrainGrid;

inline constexpr std::size_t kIceSetTiles = 64;

// Tile numbers; the ranges are half-open and every comparison signed. "Any
// set" is any of I1, I2 and I3.
struct IceTiles {
  std::array<std::int32_t, 3> ice{};  // I1, I2, I3: the first tiles of the three sets
  std::int32_t water = -1;            // W, the water set's first tile
  std::int32_t shore = -1;            // S, the shore set's first tile
  friend bool operator==(const IceTiles&, const IceTiles&) = default;

  bool is_base(std::int32_t t) const;             // I
  bool is_cracked(std::int32_t t) const;          // I + 16
  bool is_crackable(std::int32_t t) const;        // [I, I + 16)
  bool solidifies(std::int32_t t) const;          // [I + 1, I + 17)
  bool is_smoothed_family(std::int32_t t) const;  // [I, I + 17)
  bool is_edge_piece(std::int32_t t) const;       // [I + 17, I + 64)
  bool edge_eligible(std::int32_t t) const;       // [W, W + 14) or an edge piece
  bool edge_solid(std::int32_t t) const;          // neither eligible nor shore
  bool is_shore(std::int32_t t) const;            // [S, S + 42)
  bool breakable(std::int32_t t) const;           // [W, W + 14) or [I1, I3 + 64)
  bool smooth_open(std::int32_t t) const;         // outside [I1, I1 + 16), [I2, I2 + 16), [I3, I3 + 16)
  bool smooth_eligible(std::int32_t t) const;     // [I1, I1 + 16), [I2, I2 + 16) or [I3, I3 + 16)
  bool smooth_settled(std::int32_t t, std::int32_t step) const;
  // The first two sets only.
  bool grow_candidate(std::int32_t t) const;
  bool grow_refreezes(std::int32_t t) const;
};

struct IceCatalog {
  bool bundled = false;  // the theater carries the system's own ice pack
  IceTiles tiles;
  // Entry 64 s + k: tile k of set s, sub-tile 0.
  std::vector<DynamicTilePrototype> prototypes;
  friend bool operator==(const IceCatalog&, const IceCatalog&) = default;
};

// None without theater, store or ice sets, or when any of the 192 tiles has
// no prototype.
std::optional<IceCatalog> build_ice_catalog(const theater::TheaterData* theater,
                                            const assets::asset_manager::AssetStore* store,
                                            const rules::terrain_rules::TerrainRules* rules);

bool uses_bundled_ice(const ResolvedTerrainGrid& grid);
std::optional<IceTiles> ice_tiles(const ResolvedTerrainGrid& grid);
// Each set's 64 tiles in order, those within 0 to 65535; empty without a
// catalog.
std::vector<std::uint16_t> ice_atlas_tiles(const ResolvedTerrainGrid& grid);

std::optional<std::size_t> ice_cell_index(const ResolvedTerrainGrid& grid, std::int16_t x, std::int16_t y);
// 0xFFFF where there is no cell.
std::uint16_t ice_tile_at(const ResolvedTerrainGrid& grid, std::int16_t x, std::int16_t y);
// The tile alone (and sub-tile 0 when asked); attributes stay until
// recalc_ice_cell. The cell's own coordinate.
std::optional<CellXY> set_ice_tile(ResolvedTerrainGrid& grid, std::int16_t x, std::int16_t y, std::uint16_t tile,
                                   bool reset_sub_tile);
// The cell's attributes from the ice prototype of its tile, its bridge kept;
// none (and no change) for a tile outside the ice sets.
std::optional<CellXY> recalc_ice_cell(ResolvedTerrainGrid& grid, std::int16_t x, std::int16_t y);

}  // namespace map::resolved_terrain::ice
