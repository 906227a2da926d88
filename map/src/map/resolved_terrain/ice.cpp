/*
 * Classifies tiles by their offset from the first tile of each ice set, loads the prototypes for
 * the sets, and applies them to grid cells. build_ice_catalog fixes the order of the prototypes,
 * and recalc_ice_cell later finds them in the grid's catalog by that same order. Changing a cell
 * takes two steps: set_ice_tile writes the tile number, then recalc_ice_cell rewrites the
 * attributes to match. Cell access goes through ice_cell_index, so the coordinate handed back is
 * the cell's own and can differ from the one requested.
 */
#include "map/resolved_terrain/ice.h"

#include "map/resolved_terrain/grid.h"

namespace map::resolved_terrain::ice {

namespace {

constexpr std::int64_t kWaterSetTiles = 14;
constexpr std::int64_t kShoreTiles = 42;

// The 64-bit parameters let callers add an offset such as 64 to a 32-bit tile number without
// overflow.
bool in(std::int64_t t, std::int64_t first, std::int64_t end) { return first <= t && t < end; }

template <class Test>
bool any_set(const std::array<std::int32_t, 3>& ice, Test&& test) {
  for (const std::int32_t i : ice) {
    if (test(std::int64_t{i})) return true;
  }
  return false;
}

}  // namespace

bool IceTiles::is_base(std::int32_t t) const {
  return any_set(ice, [&](std::int64_t i) { return t == i; });
}
bool IceTiles::is_cracked(std::int32_t t) const {
  return any_set(ice, [&](std::int64_t i) { return t == i + 16; });
}
bool IceTiles::is_crackable(std::int32_t t) const {
  return any_set(ice, [&](std::int64_t i) { return in(t, i, i + 16); });
}
// One tile higher than is_crackable: for a set starting at 100 it accepts 101 to 116, so the base
// tile is out and the cracked tile is in.
bool IceTiles::solidifies(std::int32_t t) const {
  return any_set(ice, [&](std::int64_t i) { return in(t, i + 1, i + 17); });
}
bool IceTiles::is_smoothed_family(std::int32_t t) const {
  return any_set(ice, [&](std::int64_t i) { return in(t, i, i + 17); });
}
bool IceTiles::is_edge_piece(std::int32_t t) const {
  return any_set(ice, [&](std::int64_t i) { return in(t, i + 17, i + 64); });
}
bool IceTiles::edge_eligible(std::int32_t t) const { return in(t, water, water + kWaterSetTiles) || is_edge_piece(t); }
bool IceTiles::edge_solid(std::int32_t t) const { return !edge_eligible(t) && !is_shore(t); }
bool IceTiles::is_shore(std::int32_t t) const { return in(t, shore, shore + kShoreTiles); }
// The three sets count as one span, so a tile lying between two sets that are not adjacent is
// breakable too.
bool IceTiles::breakable(std::int32_t t) const {
  return in(t, water, water + kWaterSetTiles) || in(t, ice[0], std::int64_t{ice[2]} + 64);
}
// Relies on the sets being in ascending order. With sets at 100, 164 and 228, tiles 100 to 115 are
// not open, 116 to 163 are, and so is everything from 244 up.
bool IceTiles::smooth_open(std::int32_t t) const {
  const std::int64_t i1 = ice[0], i2 = ice[1], i3 = ice[2];
  return t < i1 || in(t, i1 + 16, i2) || in(t, i2 + 16, i3) || t >= i3 + 16;
}
// The exact complement of smooth_open as long as the sets ascend and start more than 16 tiles
// apart.
bool IceTiles::smooth_eligible(std::int32_t t) const {
  const std::int64_t i1 = ice[0], i2 = ice[1], i3 = ice[2];
  if (t < i1 || t == i1 + 16 || (i1 + 16 < t && t < i2) || t == i2 + 16 || (i2 + 16 < t && t < i3)) return false;
  return t < i3 + 16;
}
// Step 0 accepts two tiles per set, the base and its successor; a later step n accepts just offset
// n + 1. For a set at 100, step 0 matches 100 and 101, and step 3 matches 104.
bool IceTiles::smooth_settled(std::int32_t t, std::int32_t step) const {
  if (step == 0) return any_set(ice, [&](std::int64_t i) { return t == i || t == i + 1; });
  return any_set(ice, [&](std::int64_t i) { return t == i + step + 1; });
}
// For a set at 100 this accepts 101 to 162 except 116, so the base, the cracked tile and the set's
// last tile, 163, are refused.
bool IceTiles::grow_candidate(std::int32_t t) const {
  const std::int64_t i1 = ice[0], i2 = ice[1];
  if (t == i1 + 16 || t == i2 + 16) return false;
  return in(t, i1 + 1, i1 + 63) || in(t, i2 + 1, i2 + 63);
}
// With sets at 100 and 164 this accepts 117 to 164 and everything from 181 up. The second set's
// base tile counts, and there is no upper limit, so tiles past both sets pass as well.
bool IceTiles::grow_refreezes(std::int32_t t) const {
  const std::int64_t i1 = ice[0], i2 = ice[1];
  return (i1 + 16 < t && t <= i2) || t > i2 + 16;
}

std::optional<IceCatalog> build_ice_catalog(const theater::TheaterData* theater,
                                            const assets::asset_manager::AssetStore* store,
                                            const rules::terrain_rules::TerrainRules* rules) {
  if (theater == nullptr || store == nullptr || !theater->ice_sets) return std::nullopt;
  IceCatalog catalog;
  catalog.prototypes.reserve(3 * kIceSetTiles);
  for (const std::uint16_t first : *theater->ice_sets) {
    for (std::size_t k = 0; k < kIceSetTiles; ++k) {
      const auto tile = static_cast<std::uint16_t>(first + k);
      auto prototype = cliffs::load_dynamic_tile_prototype(*theater, *store, rules, tile, 0);
      // A single missing prototype drops the whole catalog: entries are found by position, so a
      // gap would shift every later one.
      if (!prototype) return std::nullopt;
      catalog.prototypes.push_back(std::move(*prototype));
    }
  }
  for (std::size_t s = 0; s < 3; ++s) catalog.tiles.ice[s] = (*theater->ice_sets)[s];
  const auto& keys = theater->tile_keys;
  catalog.tiles.water = keys.water_base ? std::int32_t{*keys.water_base} : -1;
  catalog.tiles.shore = keys.shore ? std::int32_t{*keys.shore} : -1;
  catalog.bundled = theater->uses_bundled_ice();
  return catalog;
}

bool uses_bundled_ice(const ResolvedTerrainGrid& grid) { return grid.ice_catalog && grid.ice_catalog->bundled; }

std::optional<IceTiles> ice_tiles(const ResolvedTerrainGrid& grid) {
  if (!grid.ice_catalog) return std::nullopt;
  return grid.ice_catalog->tiles;
}

std::vector<std::uint16_t> ice_atlas_tiles(const ResolvedTerrainGrid& grid) {
  std::vector<std::uint16_t> out;
  if (!grid.ice_catalog) return out;
  for (const std::int32_t first : grid.ice_catalog->tiles.ice) {
    for (std::int64_t t = first; t < std::int64_t{first} + static_cast<std::int64_t>(kIceSetTiles); ++t) {
      if (t >= 0 && t <= 0xFFFF) out.push_back(static_cast<std::uint16_t>(t));
    }
  }
  return out;
}

std::optional<std::size_t> ice_cell_index(const ResolvedTerrainGrid& grid, std::int16_t x, std::int16_t y) {
  return grid.native_fixed_cell_index(x, y);
}

std::uint16_t ice_tile_at(const ResolvedTerrainGrid& grid, std::int16_t x, std::int16_t y) {
  const auto index = ice_cell_index(grid, x, y);
  if (!index) return 0xFFFF;
  // A stored tile of -1 also narrows to 0xFFFF, so the caller cannot tell it from a missing cell.
  return static_cast<std::uint16_t>(grid.cells[*index].final_tile_index);
}

std::optional<CellXY> set_ice_tile(ResolvedTerrainGrid& grid, std::int16_t x, std::int16_t y, std::uint16_t tile,
                                   bool reset_sub_tile) {
  const auto index = ice_cell_index(grid, x, y);
  if (!index) return std::nullopt;
  terrain_cell::ResolvedTerrainCell& cell = grid.cells.at_mut(*index);
  cell.final_tile_index = tile;
  if (reset_sub_tile) cell.final_sub_tile = 0;
  return CellXY{cell.rx, cell.ry};
}

std::optional<CellXY> recalc_ice_cell(ResolvedTerrainGrid& grid, std::int16_t x, std::int16_t y) {
  const auto index = ice_cell_index(grid, x, y);
  if (!index || !grid.ice_catalog) return std::nullopt;
  const IceCatalog& catalog = *grid.ice_catalog;
  const std::int32_t t = grid.cells[*index].final_tile_index;
  // The tile is narrowed to 16 bits when it is stamped below, so a value that would not survive
  // that is turned away first.
  if (t < 0 || t > 0xFFFF) return std::nullopt;
  std::optional<std::size_t> entry;
  // The first set that contains the tile wins. With sets at 100 and 164, tile 170 is offset 6 of
  // set 1, which gives entry 6 + 64 = 70.
  for (std::size_t s = 0; s < catalog.tiles.ice.size() && !entry; ++s) {
    const std::int64_t first = catalog.tiles.ice[s];
    if (in(t, first, first + static_cast<std::int64_t>(kIceSetTiles))) {
      entry = static_cast<std::size_t>(t - first) + s * kIceSetTiles;
    }
  }
  if (!entry || *entry >= catalog.prototypes.size()) return std::nullopt;
  const DynamicTilePrototype& prototype = catalog.prototypes[*entry];

  // The cell is taken for writing only after the last check that can fail, which keeps a refused
  // call free of changes.
  terrain_cell::ResolvedTerrainCell& cell = grid.cells.at_mut(*index);
  // The bridge fields are copied out here and put back after the two calls, so whatever those
  // calls write to them does not last.
  const bool deck = cell.has_bridge_deck;
  const bool walkable = cell.bridge_walkable;
  const bool transition = cell.bridge_transition;
  const std::uint8_t deck_level = cell.bridge_deck_level;
  auto layer = cell.bridge_layer;
  auto facts = cell.bridge_facts;
  cliffs::stamp_dynamic_tile_identity(cell, static_cast<std::uint16_t>(t), cell.final_sub_tile, prototype);
  cliffs::recalc_dynamic_tile_attributes(cell, prototype);
  cell.has_bridge_deck = deck;
  cell.bridge_walkable = walkable;
  cell.bridge_transition = transition;
  cell.bridge_deck_level = deck_level;
  cell.bridge_layer = std::move(layer);
  cell.bridge_facts = std::move(facts);
  const CellXY at{cell.rx, cell.ry};
  // Runs once the bridge fields are back, so the cell already holds its final values.
  cliffs::reset_radar_entries(grid, *index);
  return at;
}

}  // namespace map::resolved_terrain::ice
