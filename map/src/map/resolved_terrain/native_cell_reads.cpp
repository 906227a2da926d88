// The reads by identity of ResolvedTerrainGrid, on the grid's own dummy.

#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/native_cell_query.h"
#include "util/panic.h"

namespace map::resolved_terrain::grid {

namespace {

// The tile number a dummy cell reports.
constexpr std::int32_t kDummyTile = 65535;
constexpr std::int64_t kShoreTiles = 42;
constexpr std::int64_t kWaterfallTiles = 4;
constexpr std::int64_t kConcreteBridgeTiles = 16;
// The draw height of a tile the grid does not hold.
constexpr std::int32_t kDefaultDrawHeight = 30;

// Half-open: first 100 and count 16 cover 100 to 115. The 64-bit type keeps the sum from
// overflowing for 32-bit tile numbers.
bool in_range(std::int64_t tile, std::int64_t first, std::int64_t count) {
  return first <= tile && tile < first + count;
}

std::int64_t waterfall_first(const std::optional<std::uint16_t>& first) { return first ? *first : -1; }

}  // namespace

// Real cells answer from the hot copy, not from bridge_facts, which is why write_native_cell_flags
// ends with refresh_hot.
std::uint32_t ResolvedTerrainGrid::native_cell_flags(NativeCellIdentity identity) const {
  if (const auto index = identity.real_index()) return cells.hot_cell(*index).raw_flags;
  return shared_cell_dummy.raw_flags();
}

// Despite the plural name, this is the slope type alone; NativeCellQuery::ground_fields packs
// level, land and zone as well.
std::uint8_t ResolvedTerrainGrid::native_cell_ground_fields(NativeCellIdentity identity) const {
  if (const auto index = identity.real_index()) return cells.hot_cell(*index).slope_type;
  return shared_cell_dummy.snapshot().slope_type;
}

// Read from the full cell, not the hot copy, so a new anchor is visible without a refresh. An
// empty result means that no anchor is set.
std::optional<NativeCellIdentity> ResolvedTerrainGrid::native_cell_anchor(NativeCellIdentity identity) const {
  if (const auto index = identity.real_index()) return cells[*index].bridge_facts.native_anchor;
  return shared_cell_dummy.native_anchor();
}

// The dummy's 65535 is also one of the values that native_tmp_draw_height replaces by the clear
// tile.
std::int32_t ResolvedTerrainGrid::native_cell_tile_index(NativeCellIdentity identity) const {
  if (const auto index = identity.real_index()) return cells[*index].final_tile_index;
  return kDummyTile;
}

std::uint8_t ResolvedTerrainGrid::native_cell_sub_tile(NativeCellIdentity identity) const {
  if (const auto index = identity.real_index()) return cells[*index].final_sub_tile;
  return 0;
}

// The dummy's answer is a field of the grid and not part of the shared dummy's state.
bool ResolvedTerrainGrid::native_cell_accepts_smudge(NativeCellIdentity identity) const {
  if (const auto index = identity.real_index()) return cells[*index].accepts_smudge;
  return dummy_accepts_smudge;
}

// A tile counts as water if it falls in the shore range, the water set or one of the four
// waterfall ranges, each given by its first tile and a fixed length.
bool ResolvedTerrainGrid::is_water_tile(std::int32_t tile) const {
  const WaterTileIds& ids = water_tiles;
  return in_range(tile, ids.shore, kShoreTiles) || in_range(tile, ids.water_base, kWaterSetTiles) ||
         in_range(tile, waterfall_first(ids.cliffs.waterfall_north), kWaterfallTiles) ||
         in_range(tile, waterfall_first(ids.cliffs.waterfall_east), kWaterfallTiles) ||
         in_range(tile, waterfall_first(ids.cliffs.waterfall_south), kWaterfallTiles) ||
         in_range(tile, waterfall_first(ids.cliffs.waterfall_west), kWaterfallTiles);
}

bool ResolvedTerrainGrid::native_cell_is_water_tile(NativeCellIdentity identity) const {
  return is_water_tile(native_cell_tile_index(identity));
}

bool ResolvedTerrainGrid::native_cell_is_water_set_tile(NativeCellIdentity identity) const {
  return tile_is_water_set(native_cell_tile_index(identity));
}

// Without a bridge set in the grid no tile qualifies. With a start of 200, tiles 200 to 215 do.
bool ResolvedTerrainGrid::native_cell_is_concrete_bridge(NativeCellIdentity identity) const {
  return bridge_set_start && in_range(native_cell_tile_index(identity), *bridge_set_start, kConcreteBridgeTiles);
}

// The canonical query makes a miss stamp the grid's shared dummy, even though this method is
// const.
std::pair<std::int8_t, std::uint32_t> ResolvedTerrainGrid::cellclass_projection_view(std::int16_t x,
                                                                                     std::int16_t y) const {
  return native_cell::NativeCellQuery::canonical(*this).projection_view(x, y);
}

// Runs the full projection lookup, so a miss stamps here too.
std::uint32_t ResolvedTerrainGrid::cellclass_bridge_flags_0x1180(std::int16_t x, std::int16_t y) const {
  return cellclass_projection_view(x, y).second;
}

// Resolves the tile to a key, then the sub-tile to an entry; a tile without draw data gets the
// default of 30.
std::int32_t ResolvedTerrainGrid::native_tmp_draw_height(std::int32_t tile, std::uint8_t sub_tile) const {
  std::uint16_t key = 0;
  // These three values all draw as the clear tile, at its first entry whatever sub-tile was asked
  // for.
  if (tile == -1 || tile == 255 || tile == kDummyTile) {
    key = clear_tile_id;
    sub_tile = 0;
  } else if (tile < 0 || tile > kDummyTile) {
    return kDefaultDrawHeight;
  } else {
    key = static_cast<std::uint16_t>(tile);
  }
  const auto& heights = native_tmp_draw_heights.get();
  const auto found = heights.find(key);
  // The empty test also guards the modulo below against a zero size.
  if (found == heights.end() || found->second.subtiles.empty()) return kDefaultDrawHeight;
  const auto& subtiles = found->second.subtiles;
  // Sub-tiles past the end wrap around: 5 among 4 entries reads entry 1.
  return subtiles[sub_tile % subtiles.size()].first;
}

// Keeps "no data" apart from "not damaged": nullopt when the tile is out of range or has no
// entries. Unlike the draw height there is no clear-tile substitution, so 255 is looked up as
// itself.
std::optional<bool> ResolvedTerrainGrid::native_tmp_has_damaged_data(std::uint32_t tile, std::uint8_t sub_tile) const {
  if (tile > static_cast<std::uint32_t>(kDummyTile)) return std::nullopt;
  const auto& heights = native_tmp_draw_heights.get();
  const auto found = heights.find(static_cast<std::uint16_t>(tile));
  if (found == heights.end() || found->second.subtiles.empty()) return std::nullopt;
  const auto& subtiles = found->second.subtiles;
  return subtiles[sub_tile % subtiles.size()].second;
}

}  // namespace map::resolved_terrain::grid
