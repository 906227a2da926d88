/*
 * Gathers the theater's tile set starts into one TileIds record and answers whether a tile is
 * shore, water or waterfall. from_keys fills the plain numbers, and resolve then adds the cliff
 * ranges and drops waterfall ranges whose set turns out to be empty. Absent sets become kNoSet, so
 * users of the record compare plain integers instead of optionals.
 */
#include "map/rmg/tiles.h"

#include <optional>

#include "fmt/format.h"
#include "map/theater.h"
#include "map/tileset.h"
#include "rules/ini_parser/file.h"
#include "rules/ini_parser/section.h"

namespace map::rmg::tiles {

namespace {

std::int32_t first(std::optional<std::uint16_t> tile) { return tile ? static_cast<std::int32_t>(*tile) : kNoSet; }

// Tests the half-open range from start to start + count. The sum is taken in 64 bits so that a
// large start cannot overflow. kNoSet gets no special treatment: with start -1 and count 4, tile 2
// passes and tile 3 does not.
bool in_range(std::int32_t tile, std::int32_t start, std::int32_t count) {
  return tile >= start && static_cast<std::int64_t>(tile) < static_cast<std::int64_t>(start) + count;
}

}  // namespace

TileIds TileIds::from_keys(const theater_general::ResolvedTileKeys& keys) {
  TileIds ids;
  ids.clear = first(keys.clear);
  ids.ramp_base = first(keys.ramp_base);
  ids.ramp_smooth = first(keys.ramp_smooth);
  ids.slope_set_pieces = first(keys.slope_set_pieces);
  ids.rough = first(keys.rough);
  ids.sand = first(keys.sand);
  ids.green = first(keys.green);
  ids.rough_lat = first(keys.rough_lat);
  ids.sand_lat = first(keys.sand_lat);
  ids.green_lat = first(keys.green_lat);
  ids.pave_lat = first(keys.pave_lat);
  ids.pave = first(keys.pave);
  ids.water_base = first(keys.water_base);
  ids.shore = first(keys.shore);
  ids.water_bridge = first(keys.water_bridge);
  ids.misc_pave = first(keys.misc_pave);
  ids.paved_roads = first(keys.paved_roads);
  ids.paved_road_ends = first(keys.paved_road_ends);
  ids.medians = first(keys.medians);
  return ids;
}

TileIds TileIds::resolve(const theater_general::ResolvedTileKeys& keys,
                         const theater_general::TheaterCliffRanges& cliffs, const tileset::TilesetLookup& tilesets,
                         std::string_view theater_ini) {
  TileIds ids = from_keys(keys);
  ids.cliffs = cliffs;
  auto ini = rules::ini_parser::IniFile::from_bytes(theater_ini);
  // An INI that does not parse leaves the ranges exactly as the caller passed them.
  if (!ini) return ids;
  const auto& general = ini->section_or_empty("General");
  // The pointers reach into ids.cliffs, so resetting one through the loop changes the record that
  // is returned.
  const std::pair<std::string_view, std::optional<std::uint16_t>*> waterfalls[] = {
      {"WaterfallNorth", &ids.cliffs.waterfall_north},
      {"WaterfallEast", &ids.cliffs.waterfall_east},
      {"WaterfallSouth", &ids.cliffs.waterfall_south},
      {"WaterfallWest", &ids.cliffs.waterfall_west}};
  for (const auto& [key, range] : waterfalls) {
    const std::int32_t set = general.read_int(key, -1);
    // A missing key reads as -1 and is skipped here together with numbers past the last set, which
    // also keeps the bounds index below valid.
    if (set < 0 || static_cast<std::size_t>(set) >= tilesets.set_count()) continue;
    if (tilesets.bounds[static_cast<std::size_t>(set)].count == 0) range->reset();
  }
  return ids;
}

TileIds TileIds::resolve(const theater::TheaterData& theater, std::string_view theater_ini) {
  return resolve(theater.tile_keys, theater.cliff_ranges, theater.tilesets, theater_ini);
}

bool TileIds::is_water_shore_or_waterfall(std::int32_t tile) const {
  if (in_range(tile, shore, 42) || in_range(tile, water_base, 14)) return true;
  // The ranges are optionals, so first turns an absent one into kNoSet before the four-tile test.
  for (const auto& range :
       {cliffs.waterfall_north, cliffs.waterfall_east, cliffs.waterfall_south, cliffs.waterfall_west})
    if (in_range(tile, first(range), 4)) return true;
  return false;
}

std::string TileIds::debug() const {
  return fmt::format(
      "TileIds {{ clear: {}, ramp_base: {}, ramp_smooth: {}, slope_set_pieces: {}, rough: {}, sand: {}, green: {}, "
      "rough_lat: {}, sand_lat: {}, green_lat: {}, pave_lat: {}, pave: {}, water_base: {}, shore: {}, "
      "water_bridge: {}, misc_pave: {}, paved_roads: {}, paved_road_ends: {}, medians: {}, cliffs: {} }}",
      clear, ramp_base, ramp_smooth, slope_set_pieces, rough, sand, green, rough_lat, sand_lat, green_lat, pave_lat,
      pave, water_base, shore, water_bridge, misc_pave, paved_roads, paved_road_ends, medians, cliffs.debug());
}

}  // namespace map::rmg::tiles
