/*
 * Turns the set numbers in a theater INI's [General] section into first tile ids, and answers cell
 * queries from them. read_general_keys reads the numbers, passes them through TilesetLookup and
 * fills raw set numbers, tunnel tiles, cliff ranges and ground keys. The lunar removals come after
 * those reads because they clear values the reads have just stored. The two TheaterCliffRanges
 * queries then compare a tile id with the stored first tiles and fixed run lengths, and they
 * differ in what an absent set means.
 */
#include "map/theater_general.h"

#include <fmt/format.h>

namespace map::theater_general {

namespace {

using rules::ini_parser::IniSection;
using tileset::TilesetLookup;

// An absent key reads as -1 and gives an empty result, as does a number outside 0 to 65535, so the
// cast cannot drop bits.
std::optional<std::uint16_t> raw_set(const IniSection& general, std::string_view key) {
  const std::int32_t value = general.read_int(key, -1);
  if (value < 0 || value > 65'535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// Unlike raw_set, this hands the number to the lookup unfiltered, including the -1 of an absent
// key.
std::optional<std::uint16_t> first_tile(const IniSection& general, const TilesetLookup& sets, std::string_view key) {
  return sets.first_tile_of_set(general.read_int(key, -1));
}

std::optional<std::uint16_t> first_tile_of(const TilesetLookup& sets, std::optional<std::uint16_t> set) {
  return set ? sets.first_tile_of_set(*set) : std::nullopt;
}

// Folds "no set" and "set without a first tile" into the plain -1 that the tunnel fields use for
// absent.
std::int32_t tunnel_tile(const TilesetLookup& sets, std::optional<std::uint16_t> set) {
  const auto tile = first_tile_of(sets, set);
  return tile ? static_cast<std::int32_t>(*tile) : -1;
}

// Half-open test: first 100 with count 4 accepts 100 to 103. The sum is done in 32 bits, so a
// first tile near 65535 does not wrap. An empty first matches nothing.
bool in_range(std::optional<std::uint16_t> first, std::int32_t tile, std::int32_t count) {
  return first && tile >= static_cast<std::int32_t>(*first) && tile < static_cast<std::int32_t>(*first) + count;
}

// The comparison is strict because set numbers start at 0: set 71 exists once there are at least
// 72 sets.
std::optional<std::uint16_t> default_medians(const TilesetLookup& sets) {
  return sets.set_count() > kDefaultMediansSet ? sets.first_tile_of_set(kDefaultMediansSet) : std::nullopt;
}

// A set named by the key with at least `minimum` tiles.
bool names_set_of(const IniSection& general, const TilesetLookup& sets, std::string_view key, std::uint32_t minimum) {
  const std::int32_t set = general.read_int(key, -1);
  // Must come before the bounds access below, which indexes with this number directly.
  if (set < 0 || static_cast<std::size_t>(set) >= sets.set_count()) return false;
  return sets.bounds[static_cast<std::size_t>(set)].count >= minimum;
}

std::string field(std::string_view name, std::optional<std::uint16_t> value) {
  return value ? fmt::format("{}: Some({})", name, *value) : fmt::format("{}: None", name);
}

}  // namespace

bool TheaterCliffRanges::is_special_terrain_tile(std::int32_t tile, std::uint8_t sub_tile) const {
  if (in_range(cliff_set, tile, 40)) return true;
  struct Waterfall {
    std::optional<std::uint16_t> first;
    std::uint8_t open_a;
    std::uint8_t open_b;
  };
  // Each row gives the two sub tiles left open on the first and last tile of that waterfall's run
  // of four.
  const Waterfall waterfalls[] = {
      {waterfall_east, 0, 4}, {waterfall_west, 1, 3}, {waterfall_south, 0, 1}, {waterfall_north, 2, 3}};
  for (const Waterfall& fall : waterfalls) {
    if (!in_range(fall.first, tile, 4)) continue;
    const std::int32_t first = *fall.first;
    // With waterfall_east at 100, tiles 100 and 103 are the ends: sub tiles 0 and 4 there give
    // false and the others true, while tiles 101 and 102 give true for every sub tile.
    const bool end_tile = tile == first || tile == first + 3;
    // The first waterfall that holds the tile settles the answer, so an open sub tile gives false
    // even if a set tested further down would also contain the tile.
    return !(end_tile && (sub_tile == fall.open_a || sub_tile == fall.open_b));
  }
  return in_range(cliff_ramps, tile, 20) || in_range(water_caves, tile, 4) || in_range(bridge_set, tile, 16) ||
         in_range(wood_bridge_set, tile, 16) || in_range(destroyable_cliffs, tile, 2) ||
         in_range(water_cliffs, tile, 28);
}

// Follows the same cliff and waterfall steps as is_special_terrain_tile, but ends with the cliff
// ramps and leaves out caves, bridges, destroyable cliffs and water cliffs.
bool TheaterCliffRanges::is_on_bridge_ramp_tile(std::int32_t tile, std::int32_t sub_tile) const {
  const auto within = [tile](std::optional<std::uint16_t> first, std::int32_t count) {
    // An absent set still matches here: with count 40 it covers tiles -1 to 38, and an absent
    // waterfall covers -1 to 2. Using in_range instead would change the results for low tile ids.
    const std::int32_t start = first ? std::int32_t{*first} : -1;
    return tile >= start && tile < start + count;
  };
  if (within(cliff_set, 40)) return true;
  struct Waterfall {
    std::optional<std::uint16_t> first;
    std::int32_t open_a;
    std::int32_t open_b;
  };
  const Waterfall waterfalls[] = {
      {waterfall_east, 0, 4}, {waterfall_west, 1, 3}, {waterfall_south, 0, 1}, {waterfall_north, 2, 3}};
  for (const Waterfall& fall : waterfalls) {
    if (!within(fall.first, 4)) continue;
    // Repeats the -1 start of `within`, so that the end tiles of an absent waterfall are -1 and 2.
    const std::int32_t first = fall.first ? std::int32_t{*fall.first} : -1;
    const bool end_tile = tile == first || tile == first + 3;
    return !(end_tile && (sub_tile == fall.open_a || sub_tile == fall.open_b));
  }
  return within(cliff_ramps, 20);
}

std::string TheaterCliffRanges::debug() const {
  return fmt::format("TheaterCliffRanges {{ {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {} }}",
                     field("cliff_set", cliff_set), field("cliff_ramps", cliff_ramps),
                     field("water_cliffs", water_cliffs), field("destroyable_cliffs", destroyable_cliffs),
                     field("bridge_set", bridge_set), field("wood_bridge_set", wood_bridge_set),
                     field("water_caves", water_caves), field("waterfall_east", waterfall_east),
                     field("waterfall_west", waterfall_west), field("waterfall_north", waterfall_north),
                     field("waterfall_south", waterfall_south));
}

TheaterGeneralKeys read_general_keys(const IniSection* general, const TilesetLookup& sets, bool lunar, bool snow) {
  TheaterGeneralKeys keys;
  // Without a section the medians default is the one value filled in; the rest keeps its empty or
  // -1 initial state, and the theater flags play no part.
  if (general == nullptr) {
    keys.tile_keys.medians = default_medians(sets);
    return keys;
  }
  const IniSection& g = *general;
  keys.bridge_set = raw_set(g, "BridgeSet");
  keys.wood_bridge_set = raw_set(g, "WoodBridgeSet");
  keys.slope_set_pieces = raw_set(g, "SlopeSetPieces");
  keys.tunnels = tunnel_tile(sets, raw_set(g, "Tunnels"));
  keys.track_tunnels = tunnel_tile(sets, raw_set(g, "TrackTunnels"));
  keys.dirt_tunnels = tunnel_tile(sets, raw_set(g, "DirtTunnels"));
  keys.dirt_track_tunnels = tunnel_tile(sets, raw_set(g, "DirtTrackTunnels"));

  TheaterCliffRanges& ranges = keys.cliff_ranges;
  ranges.cliff_set = first_tile(g, sets, "CliffSet");
  ranges.cliff_ramps = first_tile(g, sets, "CliffRamps");
  ranges.water_cliffs = first_tile(g, sets, "WaterCliffs");
  ranges.destroyable_cliffs = first_tile(g, sets, "DestroyableCliffs");
  // Resolved from the raw number already stored in keys, so the range and the raw set number come
  // from the same reading.
  ranges.bridge_set = first_tile_of(sets, keys.bridge_set);
  ranges.wood_bridge_set = first_tile_of(sets, keys.wood_bridge_set);
  ranges.water_caves = first_tile(g, sets, "WaterCaves");
  ranges.waterfall_east = first_tile(g, sets, "WaterfallEast");
  ranges.waterfall_west = first_tile(g, sets, "WaterfallWest");
  ranges.waterfall_north = first_tile(g, sets, "WaterfallNorth");
  ranges.waterfall_south = first_tile(g, sets, "WaterfallSouth");

  ResolvedTileKeys& tiles = keys.tile_keys;
  tiles.clear = first_tile(g, sets, "ClearTile");
  tiles.ramp_base = first_tile(g, sets, "RampBase");
  tiles.ramp_smooth = first_tile(g, sets, "RampSmooth");
  tiles.slope_set_pieces = first_tile_of(sets, keys.slope_set_pieces);
  tiles.rough = first_tile(g, sets, "RoughTile");
  tiles.sand = first_tile(g, sets, "SandTile");
  tiles.green = first_tile(g, sets, "GreenTile");
  tiles.rough_lat = first_tile(g, sets, "ClearToRoughLat");
  tiles.sand_lat = first_tile(g, sets, "ClearToSandLat");
  tiles.green_lat = first_tile(g, sets, "ClearToGreenLat");
  tiles.pave_lat = first_tile(g, sets, "ClearToPaveLat");
  tiles.pave = first_tile(g, sets, "PaveTile");
  tiles.water_base = first_tile(g, sets, "WaterSet");
  tiles.shore = first_tile(g, sets, "ShorePieces");
  tiles.water_bridge = first_tile(g, sets, "WaterBridge");
  tiles.misc_pave = first_tile(g, sets, "MiscPaveTile");
  tiles.paved_roads = first_tile(g, sets, "PavedRoads");
  tiles.paved_road_ends = first_tile(g, sets, "PavedRoadEnds");
  // A written -1 counts as absent and takes the default. Other numbers go to the lookup with no
  // fallback to set 71.
  const std::int32_t medians = g.read_int("Medians", -1);
  tiles.medians = medians == -1 ? default_medians(sets) : sets.first_tile_of_set(medians);

  // Both forms of the bridge sets are cleared, the raw number and the first tile, so that they
  // stay in step. With cliff_set empty, is_on_bridge_ramp_tile goes on to use its -1 start for the
  // cliffs.
  if (lunar) {
    keys.bridge_set.reset();
    keys.wood_bridge_set.reset();
    ranges.bridge_set.reset();
    ranges.wood_bridge_set.reset();
    ranges.cliff_set.reset();
    ranges.water_cliffs.reset();
    tiles.water_base.reset();
    tiles.shore.reset();
    tiles.water_bridge.reset();
  }

  // All or nothing: one ice set with fewer than 64 tiles, or a missing shore set, leaves ice_sets
  // empty. The shore set is checked but not stored.
  if (snow && names_set_of(g, sets, "IceShoreSet", 1) && names_set_of(g, sets, "Ice1Set", 64) &&
      names_set_of(g, sets, "Ice2Set", 64) && names_set_of(g, sets, "Ice3Set", 64)) {
    // The dereferences rely on the checks above having shown that each set exists and has tiles.
    keys.ice_sets =
        std::array{*first_tile(g, sets, "Ice1Set"), *first_tile(g, sets, "Ice2Set"), *first_tile(g, sets, "Ice3Set")};
  }
  return keys;
}

}  // namespace map::theater_general
