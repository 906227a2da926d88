#pragma once

// The [General] keys of a theater INI that name specially treated tile sets
// (bridges, tunnels, cliffs, waterfalls, ice and the ground sets), each
// turned into the first tile of the set it names.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "map/tileset.h"
#include "rules/ini_parser/section.h"

namespace map::theater_general {

// First tiles of the eleven special sets.
struct TheaterCliffRanges {
  std::optional<std::uint16_t> cliff_set;
  std::optional<std::uint16_t> cliff_ramps;
  std::optional<std::uint16_t> water_cliffs;
  std::optional<std::uint16_t> destroyable_cliffs;
  std::optional<std::uint16_t> bridge_set;
  std::optional<std::uint16_t> wood_bridge_set;
  std::optional<std::uint16_t> water_caves;
  std::optional<std::uint16_t> waterfall_east;
  std::optional<std::uint16_t> waterfall_west;
  std::optional<std::uint16_t> waterfall_north;
  std::optional<std::uint16_t> waterfall_south;

  // Whether the random map generator must keep off the cell.
  bool is_special_terrain_tile(std::int32_t tile, std::uint8_t sub_tile) const;
  // The generator's ramp-tile test; an absent set counts as starting at -1.
  bool is_on_bridge_ramp_tile(std::int32_t tile, std::int32_t sub_tile) const;
  std::string debug() const;

  friend bool operator==(const TheaterCliffRanges&, const TheaterCliffRanges&) = default;
};

// First tiles of the nineteen ground sets.
struct ResolvedTileKeys {
  std::optional<std::uint16_t> clear;
  std::optional<std::uint16_t> ramp_base;
  std::optional<std::uint16_t> ramp_smooth;
  std::optional<std::uint16_t> slope_set_pieces;
  std::optional<std::uint16_t> rough;
  std::optional<std::uint16_t> sand;
  std::optional<std::uint16_t> green;
  std::optional<std::uint16_t> rough_lat;
  std::optional<std::uint16_t> sand_lat;
  std::optional<std::uint16_t> green_lat;
  std::optional<std::uint16_t> pave_lat;
  std::optional<std::uint16_t> pave;
  std::optional<std::uint16_t> water_base;
  std::optional<std::uint16_t> shore;
  std::optional<std::uint16_t> water_bridge;
  std::optional<std::uint16_t> misc_pave;
  std::optional<std::uint16_t> paved_roads;
  std::optional<std::uint16_t> paved_road_ends;
  std::optional<std::uint16_t> medians;

  friend bool operator==(const ResolvedTileKeys&, const ResolvedTileKeys&) = default;
};

// The set given to "Medians" when the key is absent and the theater has more sets.
inline constexpr std::uint16_t kDefaultMediansSet = 71;

// The ice sets the system's own ice pack lays out.
inline constexpr std::array<std::uint16_t, 3> kIcePackIceSets = {4096, 4160, 4224};

struct TheaterGeneralKeys {
  std::optional<std::uint16_t> bridge_set;  // raw set numbers
  std::optional<std::uint16_t> wood_bridge_set;
  std::optional<std::uint16_t> slope_set_pieces;
  std::int32_t tunnels = -1;  // first tiles; -1 when absent
  std::int32_t track_tunnels = -1;
  std::int32_t dirt_tunnels = -1;
  std::int32_t dirt_track_tunnels = -1;
  TheaterCliffRanges cliff_ranges;
  ResolvedTileKeys tile_keys;
  std::optional<std::array<std::uint16_t, 3>> ice_sets;  // "Ice1Set" to "Ice3Set", SNOW only

  friend bool operator==(const TheaterGeneralKeys&, const TheaterGeneralKeys&) = default;
};

// Reads the keys of the section (null when the INI has none). `lunar` and
// `snow` say which theater's removals and checks apply.
TheaterGeneralKeys read_general_keys(const rules::ini_parser::IniSection* general, const tileset::TilesetLookup& sets,
                                     bool lunar, bool snow);

}  // namespace map::theater_general
