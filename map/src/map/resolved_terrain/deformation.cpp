/*
 * Decides which cells may be dug and writes finished clear and ramp tiles into the grid. The
 * catalog kept on the grid holds one prototype for flat ground and one for each ramp slope, and
 * deformation counts as on only while both the switch and the catalog are present. Stamping runs
 * in three passes over the same cells: identities and levels, then LAT and slope fix-ups, then
 * derived attributes. During these passes the catalog is held outside the grid and is returned at
 * the end.
 */
#include "map/resolved_terrain/deformation.h"

#include <algorithm>

#include "map/resolved_terrain/grid.h"
#include "util/panic.h"

namespace map::resolved_terrain::deformation {

namespace {

using rules::terrain_rules::as_index;
using rules::terrain_rules::LandType;

// The tile number of a cell that shows no tile; such a cell may be dug.
constexpr std::int32_t kNoTile = 0xFFFF;

bool forbids_digging_nearby(std::uint8_t land) {
  for (const LandType forbidden :
       {LandType::Water, LandType::Beach, LandType::Rock, LandType::Ice, LandType::Tunnel, LandType::Railroad}) {
    if (land == as_index(forbidden)) return true;
  }
  return false;
}

// Slope 0 is the clear tile and slopes 1 to 18 are the ramps, so slope 5 gives ramps[4]. A higher
// slope has no tile and gives null.
const DynamicTilePrototype* prototype_of(const DeformationCatalog& catalog, std::uint8_t slope) {
  if (slope == 0) return &catalog.clear;
  if (slope <= catalog.ramps.size()) return &catalog.ramps[slope - 1u];
  return nullptr;
}

// Carries an accepted request from the first pass to the later ones. The slope is the requested
// one, so the last pass finds the same prototype whatever the fix-ups did to the cell.
struct Stamped {
  std::size_t index;
  std::uint8_t slope;
  CellXY at;
};

}  // namespace

std::vector<std::uint16_t> DeformationCatalog::tile_ids() const {
  std::vector<std::int64_t> tiles;
  tiles.push_back(clear_tile);
  // Added in 64 bits: with a ramp base of 65530 the seventh ramp is 65536, which the filter below
  // drops, where 16-bit arithmetic would have listed tile 0.
  for (std::size_t k = 0; k < kRampTiles; ++k) tiles.push_back(std::int64_t{ramp_base} + static_cast<std::int64_t>(k));
  for (const std::int32_t t : lat::fixup_tiles(lat_config, slope_config.ramp_base, slope_config.ramp_smooth)) {
    tiles.push_back(t);
  }
  std::vector<std::uint16_t> out;
  out.reserve(tiles.size());
  for (const std::int64_t t : tiles) {
    // Also drops negative numbers, the form in which a missing tile key is held.
    if (t >= 0 && t <= 0xFFFF) out.push_back(static_cast<std::uint16_t>(t));
  }
  // std::unique removes only neighbouring duplicates, so the list has to be sorted first.
  std::ranges::sort(out);
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::optional<DeformationCatalog> build_deformation_catalog(const theater::TheaterData* theater,
                                                            const assets::asset_manager::AssetStore* store,
                                                            const rules::terrain_rules::TerrainRules* rules) {
  if (theater == nullptr || store == nullptr) return std::nullopt;
  const auto& keys = theater->tile_keys;
  // The clear tile and the ramp base are required, while a missing ramp_smooth merely becomes -1
  // in the slope configuration.
  if (!keys.clear || !keys.ramp_base) return std::nullopt;
  DeformationCatalog catalog;
  catalog.clear_tile = *keys.clear;
  catalog.ramp_base = *keys.ramp_base;
  auto clear = cliffs::load_dynamic_tile_prototype(*theater, *store, rules, *keys.clear, 0);
  if (!clear) return std::nullopt;
  catalog.clear = std::move(*clear);
  catalog.ramps.reserve(kRampTiles);
  // Ramp base + k is the tile for slope k + 1. A single missing ramp voids the catalog, so
  // prototype_of can rely on all 18 entries.
  for (std::size_t k = 0; k < kRampTiles; ++k) {
    auto ramp = cliffs::load_dynamic_tile_prototype(*theater, *store, rules,
                                                    std::int64_t{*keys.ramp_base} + static_cast<std::int64_t>(k), 0);
    if (!ramp) return std::nullopt;
    catalog.ramps.push_back(std::move(*ramp));
  }
  catalog.lat_config = lat::LatConfig::from_tile_keys(keys);
  catalog.slope_config = {std::int32_t{*keys.ramp_base}, keys.ramp_smooth ? std::int32_t{*keys.ramp_smooth} : -1};
  return catalog;
}

// Only the switch is stored; without a catalog, terrain_deformation stays false even when this is
// set to true.
void set_terrain_deformation(ResolvedTerrainGrid& grid, bool enabled) { grid.deformation_enabled = enabled; }

bool terrain_deformation(const ResolvedTerrainGrid& grid) {
  return grid.deformation_enabled && grid.deformation_catalog.has_value();
}

std::optional<std::pair<std::int32_t, std::int32_t>> deformation_tiles(const ResolvedTerrainGrid& grid) {
  if (!terrain_deformation(grid)) return std::nullopt;
  return std::pair{std::int32_t{grid.deformation_catalog->clear_tile},
                   std::int32_t{grid.deformation_catalog->ramp_base}};
}

bool deformation_tile_diggable(const ResolvedTerrainGrid& grid, const ResolvedTerrainCell& cell, bool admit_plain) {
  const std::int32_t tile = cell.final_tile_index;
  // The upper bound is tested only when the registry length is known; a number at or past it
  // refers to no tile.
  if (tile < 0 || tile == kNoTile ||
      (grid.tile_registry_len && static_cast<std::uint64_t>(tile) >= *grid.tile_registry_len)) {
    return true;
  }
  if (cell.accepts_smudge) return true;
  if (!admit_plain) return false;
  if (cell.slope_type != 0 || cell.template_height != 0 || cell.is_wood_bridge_repair_tile) return false;
  if (cell.land_type != as_index(LandType::Clear) && cell.land_type != as_index(LandType::Road) &&
      cell.land_type != as_index(LandType::Rough)) {
    return false;
  }
  // Counts in 32 bits so that the neighbour left of column 0 is -1 and is skipped, and does not
  // wrap to column 65535.
  for (std::int32_t y = std::int32_t{cell.ry} - 1; y <= std::int32_t{cell.ry} + 1; ++y) {
    for (std::int32_t x = std::int32_t{cell.rx} - 1; x <= std::int32_t{cell.rx} + 1; ++x) {
      if (x < 0 || y < 0 || x > 0xFFFF || y > 0xFFFF) continue;
      const ResolvedTerrainCell* near = grid.cell(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
      // A missing neighbour does not forbid digging, so cells on the map's border are judged by
      // the neighbours they have.
      if (near != nullptr && forbids_digging_nearby(near->land_type)) return false;
    }
  }
  return true;
}

std::vector<CellXY> stamp_deformation(ResolvedTerrainGrid& grid, std::span<const corner_heights::FinalCell> cells) {
  // Only the catalog is tested here; whether deformation is switched on is for the caller to
  // check.
  if (!grid.deformation_catalog) return {};
  // Held aside while the grid changes.
  DeformationCatalog catalog = std::move(*grid.deformation_catalog);
  grid.deformation_catalog.reset();

  std::vector<Stamped> stamped;
  for (const corner_heights::FinalCell& request : cells) {
    if (request.x < 0 || request.y < 0 || request.x > 0xFFFF || request.y > 0xFFFF) continue;
    const CellXY at{static_cast<std::uint16_t>(request.x), static_cast<std::uint16_t>(request.y)};
    const auto index = grid.index(at.first, at.second);
    // Unmatched requests and those without a cell are skipped singly; the rest of the batch is
    // still stamped.
    if (!index || !request.matched) continue;
    const DynamicTilePrototype* prototype = prototype_of(catalog, request.slope);
    if (prototype == nullptr || request.tile < 0 || request.tile > 0xFFFF) continue;
    ResolvedTerrainCell* cell = grid.cells.get_mut(*index);
    if (cell == nullptr) util::invariant_failed("terrain cell index in range");
    // The tile number comes from the request, while the prototype is chosen by the slope.
    cliffs::stamp_dynamic_tile_identity(*cell, static_cast<std::uint16_t>(request.tile), 0, *prototype);
    // Must follow the identity stamp, which has just written the prototype's own slope into the
    // cell.
    cell->slope_type = request.slope;
    grid.set_cell_level(*index, static_cast<std::uint8_t>(request.level));
    stamped.push_back({*index, request.slope, at});
  }

  std::vector<CellXY> touched;
  touched.reserve(stamped.size());
  // The stamped cells are listed before any fix-up runs, so the cells the fix-ups add come after
  // them.
  for (const Stamped& s : stamped) touched.push_back(s.at);
  static constexpr std::array<std::pair<std::int32_t, std::int32_t>, 5> kAround = {
      {{0, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}}};
  // A separate pass, so that each fix-up sees all requested tiles and levels in place and not a
  // half-stamped neighbourhood.
  for (const Stamped& s : stamped) {
    for (const auto& [dx, dy] : kAround) {
      lat::apply_runtime_lat_slope(grid, static_cast<std::uint16_t>(s.at.first + dx),
                                   static_cast<std::uint16_t>(s.at.second + dy), catalog.lat_config,
                                   catalog.slope_config.ramp_base, catalog.slope_config.ramp_smooth, touched);
    }
  }
  // Attributes come last. They take the bridge deck level from the level set in the first pass,
  // and they leave the tile and slope written by the fix-ups untouched.
  for (const Stamped& s : stamped) {
    const DynamicTilePrototype* prototype = prototype_of(catalog, s.slope);
    // The first pass kept only slopes that have a prototype, so null here means a broken
    // invariant.
    if (prototype == nullptr) util::invariant_failed("stamped slope has a tile");
    ResolvedTerrainCell* cell = grid.cells.get_mut(s.index);
    if (cell == nullptr) util::invariant_failed("terrain cell index in range");
    cliffs::recalc_dynamic_tile_attributes(*cell, *prototype);
    cliffs::reset_radar_entries(grid, s.index);
  }

  // Until this line the grid has no catalog and terrain_deformation reports false, so any new exit
  // from the passes above must restore it as well.
  grid.deformation_catalog = std::move(catalog);
  return touched;
}

}  // namespace map::resolved_terrain::deformation
