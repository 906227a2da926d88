#pragma once

// Terrain deformation: the catalog of the tiles a dent may stamp (the
// theater's clear tile and its 18 ramp tiles), the switch that turns
// deformation on, the test of which cells the corner grid may dig, and the
// stamp of the corner grid's finished cells into the grid with the LAT and
// slope fix-ups of their neighbourhood.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "map/corner_heights.h"
#include "map/lat.h"
#include "map/resolved_terrain/cliffs.h"
#include "map/resolved_terrain/terrain_cell.h"
#include "map/theater.h"
#include "rules/terrain_rules.h"

namespace map::resolved_terrain::deformation {

using cliffs::CellXY;
using cliffs::DynamicTilePrototype;
using grid::ResolvedTerrainGrid;
using terrain_cell::ResolvedTerrainCell;

inline constexpr std::size_t kRampTiles = 18;

struct DeformationCatalog {
  std::uint16_t clear_tile = 0;
  std::uint16_t ramp_base = 0;
  DynamicTilePrototype clear;
  // Entry k - 1 stands for slope type k.
  std::vector<DynamicTilePrototype> ramps;
  lat::LatConfig lat_config;
  lat::SlopeFixupConfig slope_config;
  friend bool operator==(const DeformationCatalog&, const DeformationCatalog&) = default;

  // Every tile deformation may put on the map: the clear tile, the ramps
  // and every tile the fix-ups can produce, ascending, once each.
  std::vector<std::uint16_t> tile_ids() const;
};

// None without theater or store, or when the clear tile or any ramp tile
// has no prototype.
std::optional<DeformationCatalog> build_deformation_catalog(const theater::TheaterData* theater,
                                                            const assets::asset_manager::AssetStore* store,
                                                            const rules::terrain_rules::TerrainRules* rules);

void set_terrain_deformation(ResolvedTerrainGrid& grid, bool enabled);
// Switched on and a catalog exists.
bool terrain_deformation(const ResolvedTerrainGrid& grid);
// (clear tile, ramp base) while deformation is on.
std::optional<std::pair<std::int32_t, std::int32_t>> deformation_tiles(const ResolvedTerrainGrid& grid);

// Whether the corner grid may move this cell's corners: a cell without a
// usable tile or on a "Morphable" set always; with `admit_plain` also a flat
// Clear, Road or Rough cell with no water, beach, rock, ice, tunnel or
// railroad in the 3 x 3 block around it.
bool deformation_tile_diggable(const ResolvedTerrainGrid& grid, const ResolvedTerrainCell& cell, bool admit_plain);

// Stamps each matched request onto its cell in order, then runs the fix-ups
// around each stamped cell and re-derives its attributes. The stamped cells
// in order (repeats kept), then the further cells the fix-ups rewrote.
std::vector<CellXY> stamp_deformation(ResolvedTerrainGrid& grid, std::span<const corner_heights::FinalCell> cells);

}  // namespace map::resolved_terrain::deformation
