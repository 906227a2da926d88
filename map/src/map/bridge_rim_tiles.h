#pragma once

// The end tiles of a theater's concrete high bridges, as its [General] keys
// name them: 1-based tile numbers inside the concrete bridge set; and the
// rim templates of its wood bridge set. Direction codes: 2 for a span along
// x (stamp direction 0), 4 for a span along y (stamp direction 6).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "map/resolved_terrain/terrain_cell.h"
#include "rules/ini_parser/section.h"

namespace map::bridge_rim_tiles {

struct HighBridgeRimTiles {
  std::int32_t base = -1;  // first tile of the concrete bridge set; -1: none
  std::array<std::int32_t, 2> top_left{-1, -1};
  std::array<std::int32_t, 2> bottom_right{-1, -1};
  std::array<std::int32_t, 2> top_right{-1, -1};
  std::array<std::int32_t, 2> bottom_left{-1, -1};
  std::array<std::int32_t, 2> middle{-1, -1};

  // Each key defaults to -1; a missing section gives -1 everywhere.
  static HighBridgeRimTiles read(std::int32_t base, const rules::ini_parser::IniSection* general);
  std::string debug() const;

  // The direction code of a run that starts on this tile cell: sub-tile 5
  // (middle 1) or 8 (top left) gives 2, 7 (middle 2) or 12 (top right) 4.
  std::optional<std::uint8_t> start_direction(std::int32_t tile, std::uint8_t sub_tile) const;
  // Whether a run of the direction code ends before this tile cell.
  bool is_end(std::int32_t tile, std::uint8_t sub_tile, std::uint8_t direction) const;

  friend bool operator==(const HighBridgeRimTiles&, const HighBridgeRimTiles&) = default;
};

// One wood bridge set tile whose template is a rim.
struct WoodBridgeRim {
  std::uint8_t direction = 2;                  // 2 or 4
  std::optional<std::uint8_t> anchor_subtile;  // where a bridge run starts
  std::uint8_t road_subtile = 0;               // the road cell leading onto the bridge

  friend bool operator==(const WoodBridgeRim&, const WoodBridgeRim&) = default;
};

struct WoodBridgeRimTiles {
  std::vector<std::pair<std::int32_t, WoodBridgeRim>> rims;  // by increasing tile

  // The first rim of the start cell's tile with this direction code: true
  // when it has an anchor sub-tile, the start cell stands on it and the cell
  // before shows the same tile on the road sub-tile.
  bool is_start(const resolved_terrain::terrain_cell::ResolvedTerrainCell& start,
                const resolved_terrain::terrain_cell::ResolvedTerrainCell& before, std::uint8_t direction) const;
  // The first rim of the cell's tile with this direction code: true when it
  // has no anchor sub-tile and the cell stands on its road sub-tile.
  bool is_end(const resolved_terrain::terrain_cell::ResolvedTerrainCell& after, std::uint8_t direction) const;

  friend bool operator==(const WoodBridgeRimTiles&, const WoodBridgeRimTiles&) = default;
};

}  // namespace map::bridge_rim_tiles
